/*
 * Encodes bytes as Base64 text, three bytes to four characters, and pads a remainder of one or two
 * bytes.
 */
#include "ai/Base64.h"

namespace qv::ai {

String EncodeBase64(const uint8_t* data, size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    String out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 3 <= size because size - 3 would wrap for an unsigned size below 3. The bytes
    // of "Man" give indexes 19, 22, 5 and 46, so "TWFu".
    for (; i + 3 <= size; i += 3) {
        const uint32_t triple = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += kAlphabet[triple >> 18 & 63];
        out += kAlphabet[triple >> 12 & 63];
        out += kAlphabet[triple >> 6 & 63];
        out += kAlphabet[triple & 63];
    }
    const size_t rest = size - i;
    // One byte fills two characters: "M" becomes "TQ==".
    if (rest == 1) {
        const uint32_t triple = uint32_t(data[i]) << 16;
        out += kAlphabet[triple >> 18 & 63];
        out += kAlphabet[triple >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t triple = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8;
        out += kAlphabet[triple >> 18 & 63];
        out += kAlphabet[triple >> 12 & 63];
        out += kAlphabet[triple >> 6 & 63];
        out += '=';
    }
    return out;
}

} // namespace qv::ai
