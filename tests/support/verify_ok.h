#pragma once

#include <QTest>

// Checks that a call gave its result (a corvane::Result), failing the test
// with the reason it gives when not.
#define VERIFY_OK(expr)                                                \
    do {                                                               \
        const auto& verifiedResult = (expr);                           \
        QVERIFY2(verifiedResult, qPrintable(verifiedResult.error()));  \
    } while (false)
