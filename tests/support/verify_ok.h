#pragma once

#include <QTest>
#include <type_traits>

#include "result/result.h"

// Checks that a call gave its result (a corvane::BasicResult), failing the
// test with the reason it gives when not.
#define VERIFY_OK(expr)                                                                       \
    do {                                                                                      \
        const auto& verifiedResult = (expr);                                                  \
        QVERIFY2(verifiedResult,                                                              \
                 corvane::ResultReason<std::decay_t<decltype(verifiedResult.error())>>::text( \
                     verifiedResult.error())                                                  \
                     .c_str());                                                               \
    } while (false)
