#pragma once

#include <QString>
#include <stdexcept>
#include <utility>
#include <variant>

namespace corvane {

// Why something could not be done: what a failed Result is made from.
struct Failure {
    QString error;
};

// Thrown by Result::value() on a failure, with its reason: a caller that
// takes the value without asking has a fault, which must not pass unnoticed.
class BadResultAccess : public std::runtime_error {
public:
    explicit BadResultAccess(const QString& error) : std::runtime_error(error.toStdString()) {}
};

// A value, or the reason there is none. The records' queries and stores give
// one back, so that an empty list (or a record not there) is never taken for
// a records file that could not be read. The interface is the part of
// std::expected<T, QString> the callers need (the project builds as C++20,
// which has no std::expected).
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty when it did not.
    QString error() const { return ok() ? QString() : std::get<1>(m_state); }
    // The same failure, to hand on as a result of another kind.
    Failure failure() const { return Failure{error()}; }

    // The value; only when ok() (else BadResultAccess).
    T& value() & { return std::get<0>(checked()); }
    const T& value() const& { return std::get<0>(checked()); }
    // Taken out of a result about to go: by value, so that a loop over
    // `*records.snapshots(0)` holds its own list.
    T value() && { return std::move(std::get<0>(checked())); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    // The value, or `fallback` for a caller to whom a failure means nothing found.
    T valueOr(T fallback) const& { return ok() ? value() : std::move(fallback); }
    T valueOr(T fallback) && { return ok() ? std::move(*this).value() : std::move(fallback); }

    // As std::expected compares: a value with a value, a failure with a failure.
    friend bool operator==(const Result& a, const T& b) { return a.ok() && a.value() == b; }
    friend bool operator==(const Result& a, const Result& b) {
        return a.ok() == b.ok() && (a.ok() ? a.value() == b.value() : a.error() == b.error());
    }

private:
    std::variant<T, QString>& checked() {
        if (!ok()) throw BadResultAccess(std::get<1>(m_state));
        return m_state;
    }
    const std::variant<T, QString>& checked() const {
        if (!ok()) throw BadResultAccess(std::get<1>(m_state));
        return m_state;
    }

    std::variant<T, QString> m_state;
};

// Done, or the reason it was not.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_error(std::move(failure.error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    QString error() const { return m_error; }
    Failure failure() const { return Failure{m_error}; }

private:
    QString m_error;
    bool m_failed = false;
};

}  // namespace corvane
