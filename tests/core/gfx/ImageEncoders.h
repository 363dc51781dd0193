#pragma once

#include <cstdint>
#include <vector>

// Encoders that make decoder fixtures in memory, straight from the
// reference libraries.
namespace qv::gfx::testing {

// rgba: width x height pixels, 4 bytes each, straight alpha.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int width, int height, bool interlaced = false);
// Drops alpha; 4:4:4 sampling so that small pictures keep their colours.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgba, int width, int height, int quality,
                                bool progressive = false);
std::vector<uint8_t> EncodeWebpLossless(const std::vector<uint8_t>& rgba, int width, int height);
std::vector<uint8_t> EncodeBmp(const std::vector<uint8_t>& rgba, int width, int height);

} // namespace qv::gfx::testing
