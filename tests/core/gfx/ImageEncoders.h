#pragma once

#include <cstdint>
#include <vector>

// Encoders that make decoder fixtures in memory, straight from the
// reference libraries.
namespace qv::gfx::testing {

// rgba: width x height pixels, 4 bytes each, straight alpha.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int width, int height, bool interlaced = false);
// Any PNG layout: rows holds height rows of packed samples (16-bit samples
// big-endian); palette and trns are used by the colour types that take them.
std::vector<uint8_t> EncodePngRaw(const std::vector<uint8_t>& rows, int width, int height, int colorType, int bitDepth,
                                  const std::vector<uint8_t>& palette = {}, const std::vector<uint8_t>& trns = {});
// components 4 is RGBA with alpha dropped, 1 grayscale, -4 CMYK as given.
std::vector<uint8_t> EncodeJpegComponents(const std::vector<uint8_t>& samples, int width, int height, int components);
// Two frames: first, then second.
std::vector<uint8_t> EncodeAnimatedWebp(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                                        int width, int height);
// Drops alpha; 4:4:4 sampling so that small pictures keep their colours.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgba, int width, int height, int quality,
                                bool progressive = false);
std::vector<uint8_t> EncodeWebpLossless(const std::vector<uint8_t>& rgba, int width, int height);
// channels 4 writes 32 bits with alpha, 3 writes 24 bits and drops alpha;
// topDown stores the top row first, with the height as a negative number.
std::vector<uint8_t> EncodeBmp(const std::vector<uint8_t>& rgba, int width, int height, int channels = 4,
                               bool topDown = false);
// A BMP around an RLE8 (bits 8) or RLE4 (bits 4) stream as given; palette
// holds red, green, blue triples.
std::vector<uint8_t> WrapRunLengthBmp(int bits, int width, int height, const std::vector<uint8_t>& palette,
                                      const std::vector<uint8_t>& stream, bool topDown = false);

} // namespace qv::gfx::testing
