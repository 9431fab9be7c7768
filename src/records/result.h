#pragma once

#include <QString>

#include "result/result.h"

namespace corvane {

template <>
struct ResultReason<QString> {
    static std::string text(const QString& reason) { return reason.toStdString(); }
};

// The records' results (and those of the parts above the core): their
// reasons are Qt strings, as the windows show them.
template <typename T>
using Result = BasicResult<T, QString>;
using Failure = BasicFailure<QString>;

}  // namespace corvane
