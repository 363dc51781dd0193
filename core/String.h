#pragma once

#include <string>
#include <utility>

namespace qv {

// The library's text type: UTF-8 bytes with exactly the interface of the
// standard string. It is a type of its own so that signatures say "text".
class String : public std::string {
public:
    using std::string::string;
    String() = default;
    String(const std::string& text) : std::string(text) {}
    String(std::string&& text) noexcept : std::string(std::move(text)) {}
};

} // namespace qv
