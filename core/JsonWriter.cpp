#include "core/Json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qv {

void Json::Set(qv::String key, Json value) {
    for (auto& member : members) {
        if (member.first == key) {
            member.second = std::move(value);
            return;
        }
    }
    members.emplace_back(std::move(key), std::move(value));
}

void Json::PushBack(Json value) {
    items.push_back(std::move(value));
}

const Json* Json::Find(const qv::String& key) const {
    for (const auto& member : members) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

namespace {

// Bytes that need no escape map to 0; the others to their short escape
// letter, or 'u' for the \u00XX form.
constexpr auto kEscapes = [] {
    struct Table {
        char letter[256] = {};
    } t;
    for (int b = 0; b < 0x20; ++b) t.letter[b] = 'u';
    t.letter[0x08] = 'b';
    t.letter[0x09] = 't';
    t.letter[0x0A] = 'n';
    t.letter[0x0C] = 'f';
    t.letter[0x0D] = 'r';
    t.letter[0x22] = '"';
    t.letter[0x5C] = '\\';
    return t;
}();

void AppendEscaped(qv::String& out, const qv::String& text) {
    out.push_back('"');
    const char* data = text.data();
    const size_t size = text.size();
    size_t runStart = 0;
    for (size_t i = 0; i < size; ++i) {
        const char letter = kEscapes.letter[static_cast<unsigned char>(data[i])];
        if (letter == 0) continue;
        out.append(data + runStart, i - runStart);
        runStart = i + 1;
        if (letter == 'u') {
            static constexpr char kHex[] = "0123456789abcdef";
            const auto b = static_cast<unsigned char>(data[i]);
            const char escape[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
            out.append(escape, 6);
        } else {
            const char escape[2] = {'\\', letter};
            out.append(escape, 2);
        }
    }
    out.append(data + runStart, size - runStart);
    out.push_back('"');
}

void AppendNumber(qv::String& out, double number) {
    // A non-finite number has no JSON form; null keeps the output readable
    // by the parser.
    if (!std::isfinite(number)) {
        out.append("null", 4);
        return;
    }
    char buffer[32];
    std::to_chars_result r;
    if (number == std::floor(number) && std::fabs(number) < 1e15) {
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
    } else {
        // to_chars with a precision is printf's "%.17g" in the C locale.
        r = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 17);
    }
    out.append(buffer, static_cast<size_t>(r.ptr - buffer));
}

void AppendIndent(qv::String& out, int indent) {
    out.push_back('\n');
    out.append(static_cast<size_t>(indent) * 4, ' ');
}

void DumpTo(const Json& value, qv::String& out, bool pretty, int indent) {
    switch (value.kind) {
    case Json::Kind::Null:
        out.append("null", 4);
        return;
    case Json::Kind::Bool:
        if (value.boolValue) {
            out.append("true", 4);
        } else {
            out.append("false", 5);
        }
        return;
    case Json::Kind::Number:
        AppendNumber(out, value.numberValue);
        return;
    case Json::Kind::String:
        AppendEscaped(out, value.stringValue);
        return;
    case Json::Kind::Array: {
        out.push_back('[');
        const size_t count = value.items.size();
        for (size_t i = 0; i < count; ++i) {
            if (pretty) AppendIndent(out, indent + 1);
            DumpTo(value.items[i], out, pretty, indent + 1);
            if (i + 1 < count) out.push_back(',');
        }
        if (pretty && count > 0) AppendIndent(out, indent);
        out.push_back(']');
        return;
    }
    case Json::Kind::Object: {
        out.push_back('{');
        const size_t count = value.members.size();
        for (size_t i = 0; i < count; ++i) {
            if (pretty) AppendIndent(out, indent + 1);
            AppendEscaped(out, value.members[i].first);
            if (pretty) {
                out.append(": ", 2);
            } else {
                out.push_back(':');
            }
            DumpTo(value.members[i].second, out, pretty, indent + 1);
            if (i + 1 < count) out.push_back(',');
        }
        if (pretty && count > 0) AppendIndent(out, indent);
        out.push_back('}');
        return;
    }
    }
}

} // namespace

qv::String Json::Dump(bool pretty) const {
    qv::String out;
    DumpTo(*this, out, pretty, 0);
    return out;
}

} // namespace qv
