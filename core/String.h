#pragma once

#include <string>
#include <string_view>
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

// ASCII letters only: the bytes of multi-byte UTF-8 characters, and any
// letter of the process locale, stay as they are.
inline String AsciiLowered(std::string_view text) {
    String out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Without the spaces and tabs at either end.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace qv
