#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

// How a reason of type E reads in the exception a fault throws (see
// BadResultAccess); a module with reasons of another type adds its own.
template <typename E>
struct ResultReason;

template <>
struct ResultReason<std::string> {
    static std::string text(const std::string& reason) { return reason; }
};

// Why something could not be done: what a failed result is made from.
template <typename E>
struct BasicFailure {
    E error;
};

// Thrown by value() on a failure, with its reason: a caller that takes the
// value without asking has a fault, which must not pass unnoticed.
class BadResultAccess : public std::runtime_error {
  public:
    explicit BadResultAccess(const std::string& reason) : std::runtime_error(reason) {}
};

// A value, or the reason (of type E) there is none, so that an empty value is
// never taken for a failure. The interface is the part of std::expected<T, E>
// the callers need (the project builds as C++20, which has no std::expected).
template <typename T, typename E>
class [[nodiscard]] BasicResult {
  public:
    BasicResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    BasicResult(BasicFailure<E> failure)
        : m_state(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty when it did not.
    E error() const { return ok() ? E() : std::get<1>(m_state); }
    // The same failure, to hand on as a result of another kind.
    BasicFailure<E> failure() const { return BasicFailure<E>{error()}; }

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
    friend bool operator==(const BasicResult& a, const T& b) { return a.ok() && a.value() == b; }
    friend bool operator==(const BasicResult& a, const BasicResult& b) {
        return a.ok() == b.ok() && (a.ok() ? a.value() == b.value() : a.error() == b.error());
    }

  private:
    std::variant<T, E>& checked() {
        if (!ok()) throw BadResultAccess(ResultReason<E>::text(std::get<1>(m_state)));
        return m_state;
    }
    const std::variant<T, E>& checked() const {
        if (!ok()) throw BadResultAccess(ResultReason<E>::text(std::get<1>(m_state)));
        return m_state;
    }

    std::variant<T, E> m_state;
};

// Done, or the reason it was not.
template <typename E>
class [[nodiscard]] BasicResult<void, E> {
  public:
    BasicResult() = default;
    BasicResult(BasicFailure<E> failure) : m_error(std::move(failure.error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    E error() const { return m_error; }
    BasicFailure<E> failure() const { return BasicFailure<E>{m_error}; }

  private:
    E m_error{};
    bool m_failed = false;
};

// The core's results: their reasons are standard strings.
template <typename T>
using PlainResult = BasicResult<T, std::string>;
using PlainFailure = BasicFailure<std::string>;

}  // namespace corvane
