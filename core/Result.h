#pragma once

#include <utility>

#include "core/Error.h"

namespace qv {

// Both the value and the error are always constructed: a failure holds a
// default value, a success an empty error.
template <typename T, typename E = Error>
struct Result {
    bool ok = false;
    T value{};
    E error{};

    Result(const T& v) : ok(true), value(v) {}
    Result(T&& v) : ok(true), value(std::move(v)) {}
    Result(E&& e) : ok(false), error(std::move(e)) {}
};

template <typename E>
struct Result<void, E> {
    bool ok = true;
    E error{};

    Result() = default;
    Result(E&& e) : ok(false), error(std::move(e)) {}
};

} // namespace qv
