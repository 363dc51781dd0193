/*
 * Turns JSON text into a tree of Json values by recursive descent, in one pass over the input.
 * Json::Parse sets up a Parser and calls ParseValue, which picks a branch from the first
 * character; arrays and objects call back into ParseValue for what they hold. The parsing methods
 * share one cursor, pos, and leave it just past what they consumed, so the caller goes on from
 * there. The first failure throws an Error that carries the cursor's offset, and Json::Parse
 * catches it and returns it as the result.
 */
#include "core/Json.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <new>
#ifdef __APPLE__
#include <xlocale.h>
#endif
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {
namespace {

// Nested arrays and objects are parsed by recursion, so this bound keeps a deep document from
// exhausting the stack. A scalar counts as a level too: 256 nested arrays pass if the innermost is
// empty, but a number inside it would be level 257 and fails.
constexpr int kMaxDepth = 256;

// Settles only where the run of a number ends. Whether the run is well formed, as 1-2 is not, is
// decided in ParseNumber.
constexpr auto kNumberChars = [] {
    struct Table {
        bool is[256] = {};
    } t;
    for (char c : std::string_view("+-.0123456789Ee")) t.is[static_cast<unsigned char>(c)] = true;
    return t;
}();

bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The number text is written with '.' whatever the process locale, so it is
// read back in the C locale.
double StrtodInCLocale(const char* text, char** end) {
#ifdef _WIN32
    static const _locale_t locale = _create_locale(LC_ALL, "C");
    return _strtod_l(text, end, locale);
#else
    // The static is initialised once, even when several threads parse at the same time, and the
    // locale is kept for later calls.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, end, locale);
#endif
}

using Members = std::vector<std::pair<qv::String, Json>>;

// Finds an object's earlier member of the same key. Small objects are
// searched in order; a large one gets a hash index, so that a document with
// many thousands of keys is not read in quadratic time.
class KeyIndex {
public:
    Json* Find(Members& members, const qv::String& key) const {
        if (members.size() <= kLinearLimit) {
            for (auto& member : members) {
                if (member.first == key) return &member.second;
            }
            return nullptr;
        }
        // Different keys can share a hash, so the hash only narrows the search and the key itself
        // is compared.
        const auto range = byHash_.equal_range(Hash(key));
        for (auto it = range.first; it != range.second; ++it) {
            if (members[it->second].first == key) return &members[it->second].second;
        }
        return nullptr;
    }

    // Records the member just appended.
    void Added(const Members& members) {
        if (members.size() <= kLinearLimit) return;
        // The first append past the limit, the 33rd member, brings in the 32 before it; the last
        // member is added below, as on each later call. Find relies on a call after each append: a
        // member left out would be missed, and its key stored twice.
        if (byHash_.empty()) {
            for (size_t i = 0; i + 1 < members.size(); ++i) byHash_.emplace(Hash(members[i].first), i);
        }
        byHash_.emplace(Hash(members.back().first), members.size() - 1);
    }

private:
    static constexpr size_t kLinearLimit = 32;

    static size_t Hash(const qv::String& key) { return std::hash<std::string_view>()(key); }

    // Maps a key's hash to the member's position rather than its address, because the vector may
    // move its elements when it grows.
    std::unordered_multimap<size_t, size_t> byHash_;
};

class Parser {
public:
    Parser(std::string_view text, uint64_t maxValues) : input(text), valuesLeft(maxValues) {}

    // A view, so the caller's text must stay alive while the parser runs.
    std::string_view input;
    // Offset of the next byte to read. It does not pass input.size(), and the unsigned
    // subtractions input.size() - pos depend on that.
    uint64_t pos = 0;
    int32_t depth = 0;
    // How many more values may be started. The text {"a":[1,2]} uses four: the object, the array
    // and the two numbers; keys are not counted.
    uint64_t valuesLeft;

    [[noreturn]] void Fail(const char* message) const {
        qv::String text = message;
        text += " at offset ";
        text += std::to_string(pos);
        throw Error{std::move(text), 0};
    }

    void SkipWhitespace() {
        while (pos < input.size() && IsWhitespace(input[pos])) ++pos;
    }

    // Skips whitespace and fails when nothing follows.
    char PeekAfterWhitespace() {
        SkipWhitespace();
        if (pos >= input.size()) Fail("unexpected end of input");
        return input[pos];
    }

    // Errors travel as exceptions from here up to Json::Parse, which turns
    // the first one into the failed result.
    void ParseValue(Json& out) {
        // The caller must pass a newly made Json: null leaves kind as it is, false leaves
        // boolValue as it is, and strings, items and members are appended to what is there.
        if (++depth > kMaxDepth) Fail("maximum nesting depth exceeded");
        const char c = PeekAfterWhitespace();
        if (valuesLeft == 0) Fail("too many values");
        --valuesLeft;
        switch (c) {
        case '"':
            out.kind = Json::Kind::String;
            ParseString(out.stringValue);
            break;
        case '[':
            ParseArray(out);
            break;
        case '{':
            ParseObject(out);
            break;
        case 't':
        case 'f':
            if (Remains("true")) {
                out.kind = Json::Kind::Bool;
                out.boolValue = true;
                pos += 4;
            } else if (Remains("false")) {
                out.kind = Json::Kind::Bool;
                pos += 5;
            } else {
                Fail("invalid literal");
            }
            break;
        case 'n':
            if (!Remains("null")) Fail("invalid literal");
            pos += 4;
            break;
        default:
            // Whatever starts no other value is tried as a number. For a stray character, such as
            // the ']' in [1,], the run is empty and ParseNumber fails.
            out.kind = Json::Kind::Number;
            out.numberValue = ParseNumber();
            break;
        }
        --depth;
    }

    // Matches a prefix only: in truex the literal is accepted, and the x then fails in the caller,
    // which expects a separator, a closing bracket or the end.
    bool Remains(std::string_view word) const {
        return input.size() - pos >= word.size() && input.compare(pos, word.size(), word) == 0;
    }

    double ParseNumber() {
        const uint64_t start = pos;
        while (pos < input.size() && kNumberChars.is[static_cast<unsigned char>(input[pos])]) ++pos;
        if (pos == start) Fail("invalid value");
        const char* first = input.data() + start;
        const char* last = input.data() + pos;

        // Plain integers are by far the most common numbers; up to 19 digits
        // fit an unsigned 64-bit integer, whose conversion to double rounds
        // as the decimal conversion does.
        const char* digits = first;
        const bool negative = *digits == '-';
        if (negative || *digits == '+') ++digits;
        // Nineteen nines stay below 2^64, about 1.8e19, so the sum cannot wrap; twenty digits
        // could.
        if (digits < last && last - digits <= 19) {
            uint64_t whole = 0;
            const char* p = digits;
            while (p < last && *p >= '0' && *p <= '9') whole = whole * 10 + static_cast<uint64_t>(*p++ - '0');
            // Stopping short of the end means a point, an exponent or a misplaced sign, which is
            // left to the conversions below.
            if (p == last) {
                const double value = static_cast<double>(whole);
                // The sign is applied to the double, not the integer, so that -0 comes out as
                // negative zero.
                return negative ? -value : value;
            }
        }

        double value = 0.0;
        const auto r = std::from_chars(first, last, value);
        // Both tests are needed: from_chars stops without an error at the first character it
        // cannot use, so 1-2 yields 1 with ptr short of last.
        if (r.ec == std::errc() && r.ptr == last) return value;

        // The slow path gives what the C library's conversion gives: a
        // leading '+', overflow to infinity and underflow to zero included.
        const std::string run(first, last);
        char* end = nullptr;
        // strtod needs terminated text, which a view into the input does not promise, hence the
        // copy in run.
        value = StrtodInCLocale(run.c_str(), &end);
        if (end != run.c_str() + run.size()) Fail("invalid number");
        return value;
    }

    void ParseArray(Json& out) {
        out.kind = Json::Kind::Array;
        ++pos;
        if (PeekAfterWhitespace() == ']') {
            ++pos;
            return;
        }
        for (;;) {
            // The new element is filled in place. The recursion changes only what is inside that
            // element, so out.items does not grow meanwhile and the reference stays valid.
            ParseValue(out.items.emplace_back());
            const char c = PeekAfterWhitespace();
            ++pos;
            if (c == ',') continue;
            if (c == ']') return;
            // Steps back so that the reported offset is that of the unexpected character.
            --pos;
            Fail("expected ',' or ']'");
        }
    }

    void ParseObject(Json& out) {
        out.kind = Json::Kind::Object;
        ++pos;
        if (PeekAfterWhitespace() == '}') {
            ++pos;
            return;
        }
        KeyIndex index;
        qv::String key;
        for (;;) {
            if (PeekAfterWhitespace() != '"') Fail("expected object key string");
            // After a new member the key has been moved from, and ParseString appends, so it must
            // be emptied each round.
            key.clear();
            ParseString(key);
            if (PeekAfterWhitespace() != ':') Fail("expected ':'");
            ++pos;
            // A repeated key replaces the earlier value in its place.
            if (Json* earlier = index.Find(out.members, key)) {
                // Parsed apart from the earlier value: filling that one directly would append to
                // its old text, items or members and mix the two.
                Json value;
                ParseValue(value);
                *earlier = std::move(value);
            } else {
                ParseValue(out.members.emplace_back(std::move(key), Json()).second);
                index.Added(out.members);
            }
            const char c = PeekAfterWhitespace();
            ++pos;
            if (c == ',') continue;
            if (c == '}') return;
            --pos;
            Fail("expected ',' or '}'");
        }
    }

    // Expects pos on the opening quote and leaves it past the closing one. Stretches without
    // escapes are copied in one go: ab\ncd gives the run ab, a newline byte, then the run cd.
    void ParseString(qv::String& out) {
        ++pos;
        const char* data = input.data();
        const uint64_t size = input.size();
        for (;;) {
            const uint64_t runStart = pos;
            while (pos < size && data[pos] != '"' && data[pos] != '\\') ++pos;
            out.append(data + runStart, pos - runStart);
            if (pos >= size) Fail("unterminated string");
            const char c = data[pos++];
            if (c == '"') return;
            if (pos >= size) Fail("unterminated escape");
            const char letter = data[pos++];
            switch (letter) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\x08');
                break;
            case 'f':
                out.push_back('\x0C');
                break;
            case 'n':
                out.push_back('\x0A');
                break;
            case 'r':
                out.push_back('\x0D');
                break;
            case 't':
                out.push_back('\x09');
                break;
            case 'u':
                AppendUnicodeEscape(out);
                break;
            default:
                Fail("invalid escape");
            }
        }
    }

    static bool HexDigit(char h, uint32_t& digit) {
        if (h >= '0' && h <= '9') {
            digit = static_cast<uint32_t>(h - '0');
        } else if (h >= 'a' && h <= 'f') {
            digit = static_cast<uint32_t>(h - 'a' + 10);
        } else if (h >= 'A' && h <= 'F') {
            digit = static_cast<uint32_t>(h - 'A' + 10);
        } else {
            return false;
        }
        return true;
    }

    // The low half of a surrogate pair when a well-formed \u escape of one
    // stands at pos; nothing is consumed.
    bool PeekLowSurrogate(uint32_t& unit) const {
        if (input.size() - pos < 6 || input[pos] != '\\' || input[pos + 1] != 'u') return false;
        uint32_t value = 0;
        for (uint64_t i = pos + 2; i < pos + 6; ++i) {
            uint32_t digit = 0;
            if (!HexDigit(input[i], digit)) return false;
            value = value << 4 | digit;
        }
        if (value < 0xDC00 || value > 0xDFFF) return false;
        unit = value;
        return true;
    }

    // Writers that escape everything outside ASCII split a character above
    // U+FFFF into two escaped surrogate halves; a high half directly followed
    // by a low one is that one character. A lone half is kept as three bytes,
    // as it always was.
    void AppendUnicodeEscape(qv::String& out) {
        if (input.size() - pos < 4) Fail("bad \\u escape");
        uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t digit = 0;
            if (!HexDigit(input[pos++], digit)) Fail("bad hex in \\u escape");
            unit = unit << 4 | digit;
        }
        uint32_t low = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF && PeekLowSurrogate(low)) {
            pos += 6;
            const uint32_t code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
};

} // namespace

Result<Json, Error> Json::Parse(std::string_view text) {
    return Parse(text, std::numeric_limits<uint64_t>::max());
}

Result<Json, Error> Json::Parse(std::string_view text, uint64_t maxValues) {
    // Declared outside the try block so that pos can still be read for the out-of-memory message.
    Parser parser(text, maxValues);
    Json value;
    try {
        parser.SkipWhitespace();
        parser.ParseValue(value);
    } catch (Error& error) {
        return std::move(error);
    } catch (const std::bad_alloc&) {
        return Error{"out of memory at offset " + std::to_string(parser.pos), 0};
    }
    // Only whitespace may follow the single top-level value; in "1 2" the second number is
    // trailing data at offset 2.
    parser.SkipWhitespace();
    if (parser.pos < text.size()) {
        return Error{"unexpected trailing data at offset " + std::to_string(parser.pos), 0};
    }
    return value;
}

} // namespace qv
