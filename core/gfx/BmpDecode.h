#pragma once

#include <cstddef>
#include <cstdint>

// The BMP reading that the designer's decoder and the slicing tool share:
// the headers, whose height is negative for a picture stored top row first,
// the completeness of uncompressed pixels, and run-length pictures, which
// stb_image cannot read. Free of any library so that the tool links it
// statically.
namespace qv::gfx {

struct BmpLayout {
    uint32_t width = 0;
    // Positive whichever way the rows are stored.
    uint32_t height = 0;
    bool topDown = false;
    uint32_t headerSize = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint64_t pixelOffset = 0;
};

// False for bytes that are no BMP, headers cut short and pictures without
// a pixel.
bool ReadBmpLayout(const uint8_t* data, size_t size, BmpLayout& layout);

// RLE8 or RLE4, which only DecodeRunLengthBmp reads.
bool IsRunLengthBmp(const BmpLayout& layout);

// stb_image fills rows that are missing with zeros; false when an
// uncompressed file ends before its last row. Layouts stb_image refuses
// anyway pass.
bool BmpPixelsComplete(const uint8_t* data, size_t size, const BmpLayout& layout);

// Decodes an RLE8 or RLE4 picture into width x height x 4 bytes of straight
// RGBA, top row first, which the caller sizes after checking the size
// against its limits. Pixels the stream skips are transparent, as browsers
// show them. False for a stream that ends before the picture does or that
// jumps outside it; rgba may then hold part of the picture.
bool DecodeRunLengthBmp(const uint8_t* data, size_t size, const BmpLayout& layout, uint8_t* rgba);

} // namespace qv::gfx
