#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tessel {

// An operation that can fail returns its error text beside its result; no
// exception crosses a module boundary, a thread or the call bridge.
using Error = std::optional<std::string>;

template <class T>
struct Result {
    T value{};
    Error error;

    static Result ok(T v) { return Result{std::move(v), std::nullopt}; }
    static Result fail(std::string text) { return Result{T{}, std::move(text)}; }
    explicit operator bool() const { return !error.has_value(); }
};

}  // namespace tessel
