/*
 * Feeds encoded pictures to the image decoders and checks pixels, sizes and refusals. The data
 * comes from the encoders in ImageEncoders.h, from run-length and GIF bytes written out here and
 * from one stored file. It goes through Image::DecodePng, which must tell the format from the
 * content, through DecodePngScaled or through ReadHeaderSize. Decoded pixels are 32-bit words
 * whose bytes in memory run R, G, B, A, which is how PixelAt and ExpectPicture read them. A
 * refused input must leave the output as it was, which Sentinel and ExpectSentinel make visible.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

#include "ImageEncoders.h"
#include "core/gfx/Canvas.h"
#include "core/gfx/ImageFormat.h"
#include "tests/support/TestFiles.h"

namespace {

using qv::gfx::Image;
namespace enc = qv::gfx::testing;

// Four bytes in memory order, so that PixelAt can copy a whole pixel word into it.
struct Rgba { uint8_t r, g, b, a; };

// 2 x 3, row by row; the last row holds a half-transparent red 200.
const std::vector<uint8_t> kPicture = {
    255, 0,   0,   255, 0,   255, 0,  255, //
    0,   0,   255, 255, 255, 255, 255, 255, //
    200, 10,  20,  128, 30,  60,  90, 255,
};

// The expected picture for formats stored without alpha: colours are kept, not blended, so (200,
// 10, 20, 128) becomes (200, 10, 20, 255).
std::vector<uint8_t> Opaque(std::vector<uint8_t> rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

// A fixed seed gives the same bytes on each run. Noise hardly compresses, so a file cut in half
// really lacks pixel data.
std::vector<uint8_t> Noise(int width, int height) {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    uint32_t state = 12345;
    for (auto& b : rgba) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // cycles.
        b = uint8_t(state >> 24);
    }
    return rgba;
}

Rgba PixelAt(const Image& image, int x, int y) {
    Rgba p;
    // x and y must lie within the image; nothing here checks them.
    std::memcpy(&p, &image.pixels[size_t(y) * size_t(image.width) + size_t(x)], 4);
    return p;
}

// An ASSERT in here ends this helper, not the calling test. The size check must precede the byte
// loop: 6 pixels make the 24 bytes that expected holds.
void ExpectPicture(const Image& image, const std::vector<uint8_t>& expected, int tolerance) {
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 3);
    ASSERT_EQ(image.pixels.size(), 6u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.pixels.data());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(int(bytes[i]), int(expected[i]), tolerance) << "byte " << i;
}

// Marks an image so that an untouched one is recognisable.
Image Sentinel() { return Image{7, 1, std::vector<uint32_t>(7, 0xDEADBEEFu)}; }

// Compares size as well as pixels, so a decoder that stored the header's size before failing is
// caught too.
void ExpectSentinel(const Image& image) {
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, std::vector<uint32_t>(7, 0xDEADBEEFu));
}

std::vector<uint8_t> Fixture(const char* name) {
    const std::string bytes = qv::test::ReadFile(std::string(QV_GFX_TEST_DATA "/") + name);
    return {bytes.begin(), bytes.end()};
}

// Run-length pictures with every kind of code. ImageMagick reads them with
// the colours checked below; where a stream skips pixels it shows palette
// entry 0, browsers and we show them transparent.
const std::vector<uint8_t> kRunLengthPalette = {10, 20, 30,  200, 0,   0, 0, 200, 0,
                                                0,  0,  200, 200, 200, 0, 0, 200, 200};

// 6 x 4, rows from the bottom: a run and an absolute block; a run, a jump
// right, a run; a jump to the next row; a run, end of line, end of picture.
const std::vector<uint8_t> kRle8Stream = {3, 1, 0, 3, 2, 3, 2, 0, 0, 0, //
                                          2, 2, 0, 2, 2, 0, 2, 3, 0, 0, //
                                          0, 2, 1, 1,                   //
                                          4, 2, 0, 0,                   //
                                          0, 1};

// 7 x 3, rows from the bottom: two runs of alternating indices; an absolute
// block of five with its padding byte, a jump right, a run of one; an
// absolute block of three, end of picture.
const std::vector<uint8_t> kRle4Stream = {5, 0x12, 2,    0x33, 0,    0,                            //
                                          0, 5,    0x01, 0x23, 0x40, 0, 0, 2, 1, 0, 1, 0x50, 0, 0, //
                                          0, 3,    0x32, 0x10, 0,    1};

// Passes four colours of three bytes, enough for a stream whose highest index is 3. topDown keeps
// the stream and changes the row order, so the first run lands in row 0 instead of row 3.
std::vector<uint8_t> Rle8(const std::vector<uint8_t>& stream, bool topDown = false) {
    return enc::WrapRunLengthBmp(
        8, 6, 4, std::vector<uint8_t>(kRunLengthPalette.begin(), kRunLengthPalette.begin() + 12), stream,
        topDown);
}

// Takes the full palette of six colours, as the 4-bit stream goes up to index 5. At 7 pixels a
// row, the last byte of a row is half used.
std::vector<uint8_t> Rle4(const std::vector<uint8_t>& stream) {
    return enc::WrapRunLengthBmp(4, 7, 3, kRunLengthPalette, stream);
}

// The smallest GIF: one red pixel.
const std::vector<uint8_t> kGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
                                   0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                   2, 2, 0x44, 0x01, 0, 0x3B};

} // namespace

TEST(ImageDecodeTest, DecodesEachFormatByContent) {
    // The tolerance is per byte: JPEG loses a little even at quality 100, while the other formats
    // must come back exactly.
    struct Case { const char* name; std::vector<uint8_t> bytes; std::vector<uint8_t> expected; int tolerance; };
    // With 2 pixels a row, 24-bit BMP rows take 6 bytes and are padded to 8. The three rows
    // differ, so a picture read upside down fails.
    const Case cases[] = {
        {"png", enc::EncodePng(kPicture, 2, 3), kPicture, 0},
        {"interlaced png", enc::EncodePng(kPicture, 2, 3, true), kPicture, 0},
        {"jpeg", enc::EncodeJpeg(kPicture, 2, 3, 100), Opaque(kPicture), 6},
        {"progressive jpeg", enc::EncodeJpeg(kPicture, 2, 3, 100, true), Opaque(kPicture), 6},
        {"webp", enc::EncodeWebpLossless(kPicture, 2, 3), kPicture, 0},
        {"bmp", enc::EncodeBmp(kPicture, 2, 3), kPicture, 0},
        {"24-bit bmp", enc::EncodeBmp(kPicture, 2, 3, 3), Opaque(kPicture), 0},
        // ImageMagick reads both as this same picture.
        {"top-down 24-bit bmp", enc::EncodeBmp(kPicture, 2, 3, 3, true), Opaque(kPicture), 0},
        {"top-down 32-bit bmp", enc::EncodeBmp(kPicture, 2, 3, 4, true), kPicture, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = Sentinel();
        ASSERT_TRUE(Image::DecodePng(c.bytes.data(), c.bytes.size(), image));
        ExpectPicture(image, c.expected, c.tolerance);
    }
}

TEST(ImageDecodeTest, EveryPngLayoutBecomesRgba8) {
    // Two pixels in each layout, and the RGBA they must become.
    const std::vector<uint8_t> palette{10, 20, 30, 200, 210, 220};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> expected;
    };
    // 16-bit samples are stored high byte first and keep that byte: 10, 1 becomes 10. In the 1-bit
    // case the top two bits of 0x40 are 0 and 1, so black and then white, widened to 0 and 255.
    // The transparent gray value {0, 10} matches the pixel 10 and sets its alpha to 0 without
    // touching its colour.
    const Case cases[] = {
        {"rgb", enc::EncodePngRaw({10, 20, 30, 200, 210, 220}, 2, 1, PNG_COLOR_TYPE_RGB, 8),
         {10, 20, 30, 255, 200, 210, 220, 255}},
        {"rgb 16-bit", enc::EncodePngRaw({10, 1, 20, 2, 30, 3, 200, 4, 210, 5, 220, 6}, 2, 1, PNG_COLOR_TYPE_RGB, 16),
         {10, 20, 30, 255, 200, 210, 220, 255}},
        {"gray", enc::EncodePngRaw({10, 200}, 2, 1, PNG_COLOR_TYPE_GRAY, 8), {10, 10, 10, 255, 200, 200, 200, 255}},
        {"gray with transparent value", enc::EncodePngRaw({10, 200}, 2, 1, PNG_COLOR_TYPE_GRAY, 8, {}, {0, 10}),
         {10, 10, 10, 0, 200, 200, 200, 255}},
        {"gray 1-bit", enc::EncodePngRaw({0x40}, 2, 1, PNG_COLOR_TYPE_GRAY, 1), {0, 0, 0, 255, 255, 255, 255, 255}},
        {"gray alpha", enc::EncodePngRaw({10, 128, 200, 255}, 2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8),
         {10, 10, 10, 128, 200, 200, 200, 255}},
        {"palette with alpha", enc::EncodePngRaw({0x10}, 2, 1, PNG_COLOR_TYPE_PALETTE, 4, palette, {255, 64}),
         {200, 210, 220, 64, 10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(Image::DecodePng(c.bytes.data(), c.bytes.size(), image));
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 1);
        ASSERT_EQ(image.pixels.size(), 2u);
        const auto* bytes = reinterpret_cast<const uint8_t*>(image.pixels.data());
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), c.expected);
    }
}

TEST(ImageDecodeTest, RunLengthBmpReadsAsImageMagickShowsIt) {
    // y counts from the top, while the streams start with the bottom row unless stored top row
    // first. The first run of kRle8Stream is thus checked at (0, 3) in one case and at (0, 0) in
    // the other.
    struct Pixel {
        int x, y;
        Rgba rgba;
    };
    // Not the same as index 0 drawn on purpose: in the rle4 case (0, 1) is an opaque (10, 20, 30),
    // while (5, 1), which was jumped over, is transparent.
    constexpr Rgba kSkipped{0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int width, height;
        std::vector<Pixel> pixels;
    };
    // In kRle8Stream the second row draws x 0 and 1, jumps 2 to the right and draws x 4 and 5. The
    // jump of (1, 1) from the start of the third row leads to x 1 of the top row, so the third row
    // stays empty. The stored file has 9 pixels a row padded to 12, so its runs pass the width by
    // 3 and must still be accepted.
    const Case cases[] = {
        // Written by ImageMagick, whose runs cover each row's padding too.
        {"rle8 by imagemagick",
         Fixture("rle8-imagemagick.bmp"),
         9,
         4,
         {{0, 0, {240, 210, 20, 255}},
          {2, 0, {200, 30, 40, 255}},
          {8, 0, {200, 30, 40, 255}},
          {4, 1, {10, 100, 200, 255}},
          {6, 2, {200, 30, 40, 255}},
          {8, 3, {40, 200, 60, 255}}}},
        {"rle8 with jumps and ends of line",
         Rle8(kRle8Stream),
         6,
         4,
         {{0, 3, {200, 0, 0, 255}},
          {3, 3, {0, 200, 0, 255}},
          {4, 3, {0, 0, 200, 255}},
          {5, 3, {0, 200, 0, 255}},
          {1, 2, {0, 200, 0, 255}},
          {2, 2, kSkipped},
          {4, 2, {0, 0, 200, 255}},
          {3, 1, kSkipped},
          {0, 0, kSkipped},
          {1, 0, {0, 200, 0, 255}},
          {4, 0, {0, 200, 0, 255}},
          {5, 0, kSkipped}}},
        {"rle8 stored top row first",
         Rle8(kRle8Stream, true),
         6,
         4,
         {{0, 0, {200, 0, 0, 255}},
          {5, 0, {0, 200, 0, 255}},
          {4, 1, {0, 0, 200, 255}},
          {1, 3, {0, 200, 0, 255}}}},
        {"rle4 with jumps and ends of line",
         Rle4(kRle4Stream),
         7,
         3,
         {{0, 2, {200, 0, 0, 255}},
          {1, 2, {0, 200, 0, 255}},
          {4, 2, {200, 0, 0, 255}},
          {6, 2, {0, 0, 200, 255}},
          {0, 1, {10, 20, 30, 255}},
          {4, 1, {200, 200, 0, 255}},
          {5, 1, kSkipped},
          {6, 1, {0, 200, 200, 255}},
          {0, 0, {0, 0, 200, 255}},
          {2, 0, {200, 0, 0, 255}},
          {3, 0, kSkipped},
          {6, 0, kSkipped}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = Sentinel();
        ASSERT_TRUE(Image::DecodePng(c.bytes.data(), c.bytes.size(), image));
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.pixels.size(), size_t(c.width) * size_t(c.height));
        for (const Pixel& p : c.pixels) {
            SCOPED_TRACE(testing::Message() << "pixel " << p.x << ", " << p.y);
            const Rgba got = PixelAt(image, p.x, p.y);
            EXPECT_EQ(got.r, p.rgba.r);
            EXPECT_EQ(got.g, p.rgba.g);
            EXPECT_EQ(got.b, p.rgba.b);
            EXPECT_EQ(got.a, p.rgba.a);
        }
    }
}

TEST(ImageDecodeTest, GrayAndCmykJpegBecomeRgba) {
    // Row 0 is gray 50 and row 1 is 200, so reading (0, 1) also shows that rows are not mixed up.
    const auto gray = enc::EncodeJpegComponents({50, 50, 50, 50, 200, 200, 200, 200}, 4, 2, 1);
    Image image;
    ASSERT_TRUE(Image::DecodePng(gray.data(), gray.size(), image));
    ASSERT_EQ(image.pixels.size(), 8u);
    Rgba p = PixelAt(image, 0, 1);
    EXPECT_NEAR(p.r, 200, 4);
    EXPECT_NEAR(p.b, 200, 4);
    EXPECT_EQ(p.a, 255);

    // Stored inverted, as Adobe writes it: full ink K keeps the other three.
    std::vector<uint8_t> cmyk;
    // A stored K of 255 leaves the colours undimmed: 220 * 255 / 255 is 220, and likewise 120 and
    // 20.
    for (int i = 0; i < 16; ++i) cmyk.insert(cmyk.end(), {220, 120, 20, 255});
    const auto jpeg = enc::EncodeJpegComponents(cmyk, 4, 4, -4);
    ASSERT_TRUE(Image::DecodePng(jpeg.data(), jpeg.size(), image));
    ASSERT_EQ(image.pixels.size(), 16u);
    p = PixelAt(image, 2, 2);
    EXPECT_NEAR(p.r, 220, 4);
    EXPECT_NEAR(p.g, 120, 4);
    EXPECT_NEAR(p.b, 20, 4);
    EXPECT_EQ(p.a, 255);
}

TEST(ImageDecodeTest, AnimatedWebpGivesFirstFrame) {
    std::vector<uint8_t> red, blue;
    // 12 pixels for 4 x 3, one solid colour per frame, so a pixel taken from the second frame
    // would show.
    for (int i = 0; i < 12; ++i) {
        red.insert(red.end(), {255, 0, 0, 255});
        blue.insert(blue.end(), {0, 0, 255, 255});
    }
    const auto webp = enc::EncodeAnimatedWebp(red, blue, 4, 3);
    Image image;
    ASSERT_TRUE(Image::DecodePng(webp.data(), webp.size(), image));
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 3);
    // Compares the picture with its own first pixel; together with the red check on one pixel
    // below, this shows the whole frame is red.
    EXPECT_EQ(image.pixels, std::vector<uint32_t>(12, image.pixels[0]));
    const Rgba p = PixelAt(image, 3, 2);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.b, 0);

    // A file cut in half is refused as a whole: kept must not receive part of a frame.
    const std::vector<uint8_t> cut(webp.begin(), webp.begin() + long(webp.size() / 2));
    Image kept = Sentinel();
    EXPECT_FALSE(Image::DecodePng(cut.data(), cut.size(), kept));
    ExpectSentinel(kept);
}

TEST(ImageDecodeTest, GifGivesFirstFrame) {
    Image image;
    ASSERT_TRUE(Image::DecodePng(kGif.data(), kGif.size(), image));
    ASSERT_EQ(image.pixels.size(), 1u);
    const Rgba p = PixelAt(image, 0, 0);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.a, 255);

    // The same red pixel on a 2 x 1 screen whose background index names blue:
    // what the frame leaves uncovered stays transparent.
    std::vector<uint8_t> wide = kGif;
    // Byte 6 is the low byte of the screen width, byte 11 the background index, and bytes 16 to 18
    // are colour 1, which becomes (0, 0, 255). The frame keeps its own width of 1, so the second
    // pixel is not covered.
    wide[6] = 2;
    wide[11] = 1;
    wide[16] = 0x00;
    wide[18] = 0xFF;
    ASSERT_TRUE(Image::DecodePng(wide.data(), wide.size(), image));
    ASSERT_EQ(image.pixels.size(), 2u);
    EXPECT_EQ(PixelAt(image, 0, 0).r, 255);
    EXPECT_EQ(image.pixels[1], 0u);
}

TEST(ImageDecodeTest, RefusesIncompleteOrForeignBytesAndKeepsOut) {
    const auto noise = Noise(64, 48);
    const auto png = enc::EncodePng(noise, 64, 48);
    const auto jpeg = enc::EncodeJpeg(noise, 64, 48, 90);
    const auto progressive = enc::EncodeJpeg(noise, 64, 48, 90, true);
    const auto webp = enc::EncodeWebpLossless(noise, 64, 48);
    const auto bmp = enc::EncodeBmp(noise, 64, 48);
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    const std::vector<uint8_t> icoHeader = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
    // stb_image reads the compression as a signed number and decodes a
    // negative one as uncompressed pixels.
    std::vector<uint8_t> bmpOddCompression(bmp.begin(), bmp.end() - 1);
    // The compression field is bytes 30 to 33, low byte first. Its upper half becomes 0xFFFE,
    // which is above 2^31 as an unsigned number and negative as a signed one.
    bmpOddCompression[32] = 0xFE;
    bmpOddCompression[33] = 0xFF;

    // The 1078 bytes kept by one case below are 14 + 40 + 256 * 4, both headers and a full
    // palette, with no pixel data after them.
    const auto magick = Fixture("rle8-imagemagick.bmp");
    std::vector<uint8_t> rle8JumpOutside = kRle8Stream;
    // The jump starts in row 2, counted from 0 at the bottom, and 2 + 5 = 7 is outside a picture
    // of 4 rows.
    rle8JumpOutside[23] = 5; // the jump to the next row goes past the top
    std::vector<uint8_t> rle4JumpRight = kRle4Stream;
    // The block of five leaves x at 5, and 5 + 3 = 8 is past a row of 7; the valid step of 1 leads
    // to x 6.
    rle4JumpRight[14] = 3; // the jump right goes past the row's end
    auto rle8HugePalette = Rle8(kRle8Stream);
    // The colour count sits at bytes 46 to 49, low byte first, so these two make 0x0101.
    rle8HugePalette[46] = 0x01; // 257 colours, more than 8 bits can name
    rle8HugePalette[47] = 0x01;
    auto rle8DataPastTheEnd = Rle8(kRle8Stream);
    // Bytes 10 to 13 say where the pixel data starts, low byte first. 0x10 in the second one means
    // 4096 or more, far beyond this short file.
    rle8DataPastTheEnd[11] = 0x10;

    struct Case { const char* name; std::vector<uint8_t> bytes; };
    // The last 12 bytes of a PNG are its end chunk and the last 2 of a JPEG its end marker, so
    // those two cases hold complete pixel data and must still be refused. The GIF cut at 39 bytes
    // ends after the length byte of its data block, before the data itself.
    const Case cases[] = {
        {"png cut in its data", {png.begin(), png.begin() + long(png.size() / 2)}},
        {"png without its end chunk", {png.begin(), png.end() - 12}},
        {"png signature only", {png.begin(), png.begin() + 8}},
        {"jpeg cut in its data", {jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)}},
        {"jpeg without its end marker", {jpeg.begin(), jpeg.end() - 2}},
        {"progressive jpeg cut", {progressive.begin(), progressive.begin() + long(progressive.size() / 2)}},
        {"webp cut", {webp.begin(), webp.begin() + long(webp.size() / 2)}},
        {"bmp cut", {bmp.begin(), bmp.end() - 1}},
        {"bmp cut, compression above 2^31", bmpOddCompression},
        {"top-down bmp cut",
         [] {
             auto b = enc::EncodeBmp(Noise(64, 48), 64, 48, 4, true);
             // One missing byte is enough: the last stored row, here the bottom one, is
             // incomplete.
             b.pop_back();
             return b;
         }()},
        {"rle8 by imagemagick inside its last end of line", {magick.begin(), magick.end() - 3}},
        {"rle8 cut in a run", {magick.begin(), magick.end() - 9}},
        {"rle8 cut after its header", {magick.begin(), magick.begin() + 1078}},
        {"rle4 cut in an absolute block",
         [] {
             auto b = Rle4(kRle4Stream);
             // The stream has 26 bytes; without the last 17 it ends after 0x01, the first of the
             // three data bytes in the block of five.
             b.resize(b.size() - 17);
             return b;
         }()},
        {"rle4 cut in a jump",
         [] {
             auto b = Rle4(kRle4Stream);
             // Leaves 14 bytes of the stream, up to the 0, 2 that announces a jump, without its
             // two distances.
             b.resize(b.size() - 12);
             return b;
         }()},
        {"rle8 jumps past the top", Rle8(rle8JumpOutside)},
        {"rle4 jumps past the row's end", Rle4(rle4JumpRight)},
        {"rle8 palette larger than its depth", rle8HugePalette},
        {"rle8 data past the file's end", rle8DataPastTheEnd},
        {"gif cut in its data", {kGif.begin(), kGif.begin() + 39}},
        {"garbage", garbage},
        {"ico is not decoded", icoHeader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = Sentinel();
        EXPECT_FALSE(Image::DecodePng(c.bytes.data(), c.bytes.size(), image));
        ExpectSentinel(image);
    }
    Image image = Sentinel();
    // An empty input and a null pointer with a nonzero size share one image, so a single check
    // afterwards covers both.
    EXPECT_FALSE(Image::DecodePng(png.data(), 0, image));
    EXPECT_FALSE(Image::DecodePng(nullptr, png.size(), image));
    ExpectSentinel(image);
}

TEST(ImageDecodeTest, RefusesPicturesAboveOneHundredMegapixels) {
    // A valid header claiming 20000 x 6000 pixels; the decoder must refuse
    // it before allocating anything.
    auto png = enc::EncodePng(kPicture, 2, 3);
    // PNG numbers are stored high byte first: 20000 becomes 0, 0, 0x4E, 0x20.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    // After 8 signature bytes, 4 length bytes and 4 type bytes, the width is at 16 and the height
    // at 20. 20000 * 6000 is 120 million pixels.
    put32(16, 20000);
    put32(20, 6000);
    // The header chunk's CRC covers type and data: bytes 12 to 29.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        // One bit of the reflected CRC-32 per turn. 0u - (crc & 1u) is all ones when the low bit
        // is set and 0 otherwise, so it switches the polynomial on or off without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The checksum is stored inverted, right after the 13 data bytes: 16 + 13 = 29.
    put32(29, ~crc);
    // A run-length BMP can claim any size in a few bytes.
    auto rle = enc::WrapRunLengthBmp(8, 20000, 6000, {1, 2, 3}, {0, 1});
    for (const auto* bytes : {&png, &rle}) {
        Image image = Sentinel();
        EXPECT_FALSE(Image::DecodePng(bytes->data(), bytes->size(), image));
        ExpectSentinel(image);
    }
}

TEST(ImageDecodeTest, ScaledPngAveragesWholeBoxesOneRowAtATime) {
    // 5 x 3: the left 2 x 2 box is half opaque red, half transparent; the
    // rest green. At most 6 pixels gives boxes of 2, cut short at the edges.
    const uint8_t R[4] = {200, 0, 0, 255}, T[4] = {0, 0, 0, 0}, G[4] = {0, 160, 0, 255};
    const uint8_t* rows[3][5] = {{R, T, G, G, G}, {T, R, G, G, G}, {G, G, G, G, G}};
    std::vector<uint8_t> rgba;
    for (const auto& row : rows)
        for (const uint8_t* px : row) rgba.insert(rgba.end(), px, px + 4);
    const auto png = enc::EncodePng(rgba, 5, 3);

    qv::gfx::ScaledImage scaled;
    // Unscaled, the picture has 15 pixels, more than 6. Boxes of 2 give 3 x 2 = 6, as 5 / 2 and 3
    // / 2 are rounded up.
    ASSERT_TRUE(qv::gfx::DecodePngScaled(png.data(), png.size(), 6, scaled));
    EXPECT_EQ(scaled.sourceWidth, 5);
    EXPECT_EQ(scaled.sourceHeight, 3);
    EXPECT_EQ(scaled.factor, 2);
    ASSERT_EQ(scaled.image.width, 3);
    ASSERT_EQ(scaled.image.height, 2);
    // Two of the four pixels are opaque, so alpha is 510 / 4 = 127.5, rounded to 128. Colour is
    // weighted by alpha and red stays 200; a plain mean would give 100.
    const Rgba left = PixelAt(scaled.image, 0, 0);
    EXPECT_EQ(left.r, 200) << "transparent pixels lend no colour";
    EXPECT_EQ(left.a, 128);
    EXPECT_EQ(PixelAt(scaled.image, 2, 1).g, 160) << "edge box of one pixel";

    // A limit equal to the pixel count needs no shrinking. scaled is used again, so its earlier
    // contents must be replaced.
    ASSERT_TRUE(qv::gfx::DecodePngScaled(png.data(), png.size(), 15, scaled));
    EXPECT_EQ(scaled.factor, 1);
    EXPECT_EQ(scaled.image.width, 5);

    qv::gfx::ScaledImage untouched;
    // An interlaced PNG spreads its pixels over seven passes, so boxes cannot be finished one row
    // after another; this decoder must refuse it although DecodePng reads it.
    const auto interlaced = enc::EncodePng(rgba, 5, 3, true);
    EXPECT_FALSE(qv::gfx::DecodePngScaled(interlaced.data(), interlaced.size(), 6, untouched));
    const auto bmp = enc::EncodeBmp(rgba, 5, 3);
    // BMP is refused here too, unlike in DecodePng: the scaled decoder takes PNG alone.
    EXPECT_FALSE(qv::gfx::DecodePngScaled(bmp.data(), bmp.size(), 6, untouched));
    EXPECT_EQ(untouched.image.width, 0);
}

TEST(ImageDecodeTest, HeaderSizeIsTheDecodedSizeWithoutDecoding) {
    // Width and height differ, so swapping them fails. 37 pixels of three bytes make 111, which
    // gives the 24-bit BMP a padding byte in each row.
    const auto rgba = Noise(37, 21);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"png", enc::EncodePng(rgba, 37, 21)},
        {"interlaced png", enc::EncodePng(rgba, 37, 21, true)},
        {"jpeg", enc::EncodeJpeg(rgba, 37, 21, 90)},
        {"progressive jpeg", enc::EncodeJpeg(rgba, 37, 21, 90, true)},
        {"lossless webp", enc::EncodeWebpLossless(rgba, 37, 21)},
        {"bmp", enc::EncodeBmp(rgba, 37, 21)},
        {"top-down bmp", enc::EncodeBmp(rgba, 37, 21, 3, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image decoded;
        ASSERT_TRUE(Image::DecodePng(c.bytes.data(), c.bytes.size(), decoded));
        uint32_t width = 0, height = 0;
        // A top-down BMP stores its height as a negative number; the size read must still be 21.
        ASSERT_TRUE(qv::gfx::ReadHeaderSize(c.bytes.data(), c.bytes.size(), width, height));
        EXPECT_EQ(width, uint32_t(decoded.width));
        EXPECT_EQ(height, uint32_t(decoded.height));
        // Cut inside its header, nothing is read.
        uint32_t untouched = 7;
        // 9 bytes stop short of the size fields: a PNG has them from byte 16, a BMP from byte 18.
        // One variable stands in for both outputs, so a write to either shows.
        EXPECT_FALSE(qv::gfx::ReadHeaderSize(c.bytes.data(), 9, untouched, untouched));
        EXPECT_EQ(untouched, 7u);
    }
    const uint8_t text[] = "not a picture at all, just words";
    uint32_t width = 0, height = 0;
    // With its closing zero the text has 33 bytes, more than the 24 that a PNG needs to state its
    // size, so length alone does not rule it out.
    EXPECT_FALSE(qv::gfx::ReadHeaderSize(text, sizeof text, width, height));
}
