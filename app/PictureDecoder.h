#pragma once

#include <cstdint>
#include <vector>

#include <QImage>

namespace qv::designer {

// Every picture the shell shows is decoded here, by the core decoder with its
// size limits, so a damaged or huge file is refused instead of making Qt's
// reader allocate without bound. Returns a null image when refused.
QImage DecodePicture(const std::vector<uint8_t>& bytes);

// A PNG of the picture (RGB, or RGBA when it has an alpha channel) written
// for speed over size. Empty when it cannot be encoded.
std::vector<uint8_t> EncodePicture(const QImage& picture);

} // namespace qv::designer
