/*
 * Implements the member operations on Json and turns a value tree back into text. Dump starts
 * DumpTo at indent 0, and DumpTo switches on kind and recurses through arrays and objects,
 * appending to one shared string. Strings and keys go through AppendEscaped. Numbers go through
 * AppendNumber, which tries a plain integer first, then an exact 128-bit routine, and last
 * std::to_chars.
 */
#include "core/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qv {

// Replaces in place, so a key set again keeps its position in the output. It does not touch kind:
// on a value not made with Json::Object() the members are stored but Dump does not write them.
void Json::Set(qv::String key, Json value) {
    for (auto& member : members) {
        if (member.first == key) {
            member.second = std::move(value);
            return;
        }
    }
    members.emplace_back(std::move(key), std::move(value));
}

// Leaves kind alone as well, so the value should come from Json::Array().
void Json::PushBack(Json value) {
    items.push_back(std::move(value));
}

// The pointer leads into members, so a later Set that adds a key may invalidate it.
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
    // This loop must come first: the assignments after it replace the 'u' of the five control
    // characters that have a short form.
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
        // Copies the pending stretch of plain bytes before the escape, then starts the next
        // stretch after it. The append below the loop writes the last one, or the whole text when
        // nothing needed escaping.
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

#ifdef __SIZEOF_INT128__
// Holds 10^0 to 10^22. A mantissa below 2^53 times 10^22 stays below 2^127, so the product in
// FormatCommonFraction cannot overflow.
constexpr auto kPowersOfTen = [] {
    struct Table {
        unsigned __int128 value[23] = {};
    } t;
    unsigned __int128 p = 1;
    for (auto& v : t.value) {
        v = p;
        p *= 10;
    }
    return t;
}();

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// "%.17g" for the common fractions, 1e-4 <= |number| < 2^52, computed
// exactly in 128-bit integers: the 17 digits are number * 10^k rounded half
// to even, as the C library rounds. Returns the length written, or 0 when
// the number lies outside that range and the general path must run.
size_t FormatCommonFraction(double number, char* out) {
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    // Zero and subnormals lack the implicit leading bit that is added to the mantissa below.
    if (biased == 0) return 0;
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = 1075 - biased; // number = mantissa / 2^shift
    if (shift <= 0) return 0;
    // A lower bound of the decimal exponent, from the binary one.
    const int log2 = 52 - shift;
    // 78913 / 2^18 approximates log10(2). Both branches round down, and the final -1 puts the
    // estimate below the true exponent. So the first k is too large, and the loop lowers it until
    // the result has 17 digits. For 0.5, log2 is -1, the estimate -2 and k 18.
    const int estimate = (log2 >= 0 ? (log2 * 78913) >> 18 : -((-log2 * 78913 + (1 << 18) - 1) >> 18)) - 1;
    int k = 16 - estimate;
    if (k < 0 || k > 22) return 0;
    uint64_t digits = 0;
    for (;;) {
        const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfTen.value[k];
        unsigned __int128 q = scaled >> shift;
        const unsigned __int128 rest = scaled - (q << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
        // The limit is 10^17. For 0.5, k = 18 gives 5 * 10^17, which is too long; k = 17 gives 5 *
        // 10^16, which fits. A value rounded up to exactly 10^17 also takes another step.
        if (q < 100000000000000000ULL) {
            digits = static_cast<uint64_t>(q);
            break;
        }
        if (--k < 0) return 0;
    }
    const int exponent = 16 - k;
    // Below 1e-4 the %g format switches to exponent notation, which this function does not write.
    if (exponent < -4) return 0;

    char text[18];
    for (int i = 15; i >= 1; i -= 2) {
        const auto pair = static_cast<size_t>(digits % 100) * 2;
        digits /= 100;
        text[i] = kDigitPairs[pair];
        text[i + 1] = kDigitPairs[pair + 1];
    }
    text[0] = static_cast<char>('0' + digits);
    // Trailing zeros are dropped as %g does. They stay in text, so an integer part that reaches
    // past last is still copied in full.
    int last = 16;
    while (last > 0 && text[last] == '0') --last;

    char* o = out;
    if (bits >> 63) *o++ = '-';
    if (exponent >= 0) {
        std::memcpy(o, text, static_cast<size_t>(exponent) + 1);
        o += exponent + 1;
        if (last > exponent) {
            *o++ = '.';
            std::memcpy(o, text + exponent + 1, static_cast<size_t>(last - exponent));
            o += last - exponent;
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        // With exponent -1 no zero is added and 0.5 comes out as such; with exponent -2 one zero
        // follows the point.
        for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
        std::memcpy(o, text, static_cast<size_t>(last) + 1);
        o += last + 1;
    }
    return static_cast<size_t>(o - out);
}
#else
size_t FormatCommonFraction(double, char*) {
    return 0;
}
#endif

void AppendNumber(qv::String& out, double number) {
    // A non-finite number has no JSON form; null keeps the output readable
    // by the parser.
    if (!std::isfinite(number)) {
        out.append("null", 4);
        return;
    }
    char buffer[40];
    // The bound keeps the cast to long long defined. Whole numbers below it are written without a
    // point or exponent.
    if (std::fabs(number) < 1e15) {
        const auto whole = static_cast<long long>(number);
        if (static_cast<double>(whole) == number) {
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, whole);
            out.append(buffer, static_cast<size_t>(r.ptr - buffer));
            return;
        }
        if (const size_t length = FormatCommonFraction(number, buffer)) {
            out.append(buffer, length);
            return;
        }
    }
    // to_chars with a precision is printf's "%.17g" in the C locale.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 17);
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
        // With no elements the line break is left out, so an empty array is [] in pretty form too.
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
