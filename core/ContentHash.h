#pragma once

#include <cstddef>
#include <cstdint>

#include "core/String.h"

namespace qv {

// A short fingerprint of a picture's pixels (64-bit FNV-1a over the width,
// the height and the 8-bit RGBA rows, as 16 lower-case hex digits), so a
// later reader can tell whether a file still shows what a tool wrote there,
// whichever encoder wrote it. Not a defence against a deliberate forgery.
inline String PixelHash(const uint8_t* rgba, int32_t width, int32_t height) {
    uint64_t hash = 14695981039346656037ull;
    const auto feed = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (int32_t value : {width, height})
        for (int shift = 0; shift < 32; shift += 8) feed(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    if (width > 0 && height > 0) {
        const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        for (size_t i = 0; i < size; ++i) feed(rgba[i]);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    String text(16, '0');
    for (int i = 15; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[hash & 0xF];
        hash >>= 4;
    }
    return text;
}

} // namespace qv
