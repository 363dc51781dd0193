/*
 * Recognises an image by its leading signature and reads its width and height straight from header
 * bytes, decoding no pixels. DetectImageFormat picks the format, and ReadHeaderSize switches on
 * that result to a fixed-offset read or to the JPEG and WebP helpers. Each read is preceded by a
 * check against the buffer's size, and bytes are assembled one at a time, so neither alignment nor
 * the host's byte order matters. The caller's width and height are written only once a non-zero
 * size has been found.
 */
#include "core/gfx/ImageFormat.h"

#include <climits>
#include <cstring>

namespace qv::gfx {
namespace {

// The length test comes first, so memcmp never reads beyond the buffer; a short buffer is simply
// no match.
bool HasAt(const uint8_t* data, size_t size, size_t at, const void* magic, size_t length) {
    return size >= at + length && std::memcmp(data + at, magic, length) == 0;
}

uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
uint32_t Little16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Little24(const uint8_t* p) { return uint32_t(p[2]) << 16 | Little16(p); }
// Takes the upper three bytes through Little24 and adds the lowest: 0C 00 00 00 gives 12.
uint32_t Little32(const uint8_t* p) { return Little24(p + 1) << 8 | p[0]; }

// The first frame header's size: markers are walked by their lengths up to
// a start-of-frame (C0 to CF, except the DHT C4, JPG C8 and DAC CC tables).
bool JpegSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    size_t at = 2;
    // Four bytes must remain: two for the marker and two for the length read below.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return false;
        const uint8_t marker = data[at + 1];
        // A marker may be preceded by extra FF fill bytes, so step one byte and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone with no length field; reading one would take the following
        // marker for a length.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t length = Big16(data + at + 2);
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // The frame header holds marker (2), length (2), precision (1), height (2) and width
            // (2): 9 bytes from the marker, 7 of them counted by the length. Height comes before
            // width.
            if (at + 9 > size || length < 7) return false;
            height = Big16(data + at + 5);
            width = Big16(data + at + 7);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

bool WebpSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    if (HasAt(data, size, 12, "VP8X", 4) && size >= 30) {
        // The canvas sides are stored minus one in 24 bits: 7F 07 00 is 1919, so the width is
        // 1920.
        width = Little24(data + 24) + 1;
        height = Little24(data + 27) + 1;
        return true;
    }
    if (HasAt(data, size, 12, "VP8L", 4) && size >= 25 && data[20] == 0x2F) {
        const uint32_t bits = Little32(data + 21);
        // Two 14-bit fields, each stored minus one, are packed from the lowest bit up, so a side
        // ranges from 1 to 16384.
        width = (bits & 0x3FFF) + 1;
        height = ((bits >> 14) & 0x3FFF) + 1;
        return true;
    }
    static constexpr uint8_t kKeyFrame[3] = {0x9D, 0x01, 0x2A};
    if (HasAt(data, size, 12, "VP8 ", 4) && HasAt(data, size, 23, kKeyFrame, 3) && size >= 30) {
        // The top two bits of each field are a scaling hint, not part of the size, and are masked
        // off.
        width = Little16(data + 26) & 0x3FFF;
        height = Little16(data + 28) & 0x3FFF;
        return true;
    }
    return false;
}

} // namespace

bool ReadHeaderSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    uint32_t w = 0;
    uint32_t h = 0;
    bool read = false;
    switch (DetectImageFormat(data, size)) {
    case ImageFormat::Png:
        // The 8-byte signature and the 4-byte chunk length put the chunk type at 12, with width at
        // 16 and height at 20, ending at 24.
        read = HasAt(data, size, 12, "IHDR", 4) && size >= 24;
        if (read) {
            w = Big32(data + 16);
            h = Big32(data + 20);
        }
        break;
    case ImageFormat::Jpeg: read = JpegSize(data, size, w, h); break;
    case ImageFormat::Webp: read = WebpSize(data, size, w, h); break;
    case ImageFormat::Gif:
        read = size >= 10;
        if (read) {
            w = Little16(data + 6);
            h = Little16(data + 8);
        }
        break;
    case ImageFormat::Bmp:
        // Core headers (12 bytes) hold 16-bit sides; the later ones signed
        // 32-bit sides, a negative height for rows stored top down.
        if (size >= 26 && Little32(data + 14) == 12) {
            w = Little16(data + 18);
            h = Little16(data + 20);
            read = true;
        } else if (size >= 26) {
            const auto signedHeight = static_cast<int32_t>(Little32(data + 22));
            const auto signedWidth = static_cast<int32_t>(Little32(data + 18));
            // INT32_MIN has no positive counterpart in 32 bits, so negating it below would
            // overflow; a height of -480 becomes 480.
            read = signedWidth > 0 && signedHeight != 0 && signedHeight != INT32_MIN;
            if (read) {
                w = uint32_t(signedWidth);
                h = uint32_t(signedHeight < 0 ? -signedHeight : signedHeight);
            }
        }
        break;
    case ImageFormat::Unknown: break;
    }
    if (!read || w == 0 || h == 0) return false;
    width = w;
    height = h;
    return true;
}

ImageFormat DetectImageFormat(const uint8_t* data, size_t size) {
    static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr uint8_t kJpeg[3] = {0xFF, 0xD8, 0xFF};
    // This also protects ReadHeaderSize, which reads nothing when the format is Unknown.
    if (data == nullptr) return ImageFormat::Unknown;
    if (HasAt(data, size, 0, kPng, sizeof kPng)) return ImageFormat::Png;
    if (HasAt(data, size, 0, kJpeg, sizeof kJpeg)) return ImageFormat::Jpeg;
    // RIFF is a container shared with other formats, so the form type at offset 8 must match as
    // well.
    if (HasAt(data, size, 0, "RIFF", 4) && HasAt(data, size, 8, "WEBP", 4)) return ImageFormat::Webp;
    if (HasAt(data, size, 0, "GIF87a", 6) || HasAt(data, size, 0, "GIF89a", 6)) return ImageFormat::Gif;
    if (HasAt(data, size, 0, "BM", 2)) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

} // namespace qv::gfx
