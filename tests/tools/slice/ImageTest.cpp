/*
 * Checks the pictures the slicing tool writes and reads, partly by calling WritePng and LoadPng
 * directly and partly by running the whole tool on files in a temporary folder. Picture supplies
 * repeatable pixels, and the written files are read back without the tool's own loader, so a
 * mistake made alike in its writer and loader still shows. The last test goes the other way and
 * feeds the tool headers with forged sizes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "tests/tools/slice/ToolProcess.h"
#include "tools/slice/Image.h"

namespace qv::slice::test {
namespace {

// Decodes with libpng's simplified reading rather than the tool's own loader.
std::vector<uint8_t> DecodeStrictly(const std::string& bytes, int32_t& width, int32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    // Set on success only, so a caller that starts from zeros sees a failed decode as a wrong
    // size.
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    return pixels;
}

// Every chunk's checksum and the compressed stream's own, which decoders may
// pass over.
bool ChecksumsHold(const std::string& png, int32_t width, int32_t height) {
    auto be32 = [&](size_t at) {
        // char may be signed, and without the step through uint8_t a byte of 0x80 or more would
        // fill the higher bits with ones.
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    std::string stream;
    // The first chunk follows the 8-byte signature. A chunk is 4 bytes of length, 4 of type, the
    // data and 4 of checksum, 12 + length in all, and the checksum covers type and data but not
    // the length.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(at);
        if (at + 12 + length > png.size()) return false;
        const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        if (crc32(0, typed, length + 4) != be32(at + 8 + length)) return false;
        // The compressed stream may be split between IDAT chunks at any byte, so it is joined
        // before inflating.
        if (png.compare(at + 4, 4, "IDAT") == 0) stream.append(png, at + 8, length);
        at += 12 + length;
    }
    // Each row of 8-bit RGBA has one filter byte before its pixels: a 3 x 5 picture inflates to 5
    // * (3 * 4 + 1) = 65 bytes.
    std::vector<uint8_t> filtered(static_cast<size_t>(height) * (static_cast<size_t>(width) * 4 + 1));
    uLongf size = static_cast<uLongf>(filtered.size());
    // uncompress gives Z_OK only for a complete stream whose Adler-32 matches and which fits the
    // buffer; the size comparison then catches one that ends too early.
    return uncompress(filtered.data(), &size, reinterpret_cast<const Bytef*>(stream.data()),
                      static_cast<uLong>(stream.size())) == Z_OK &&
           size == filtered.size();
}

// Noise over every byte value, with transparent runs and flat colour between,
// as on a sheet of controls.
std::vector<uint8_t> Picture(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        const size_t pixel = i / 4;
        const size_t column = pixel % static_cast<size_t>(w);
        // In every 97 columns, 0 to 29 are zero, 30 to 49 hold the bytes 0x40 to 0x43, and the
        // rest draw a random byte for each channel, alpha included.
        if (column % 97 < 30) rgba[i] = 0;
        else if (column % 97 < 50) rgba[i] = static_cast<uint8_t>(0x40 + i % 4);
        else rgba[i] = static_cast<uint8_t>(random());
    }
    return rgba;
}

TEST(SliceImageTest, WrittenPngsDecodeToTheSamePixels) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
    };
    // The large rows are compressed in several bands on several threads.
    constexpr Case kCases[] = {
        {"one pixel", 1, 1},
        {"odd width", 3, 5},
        {"one row", 3001, 1},
        {"two bands", 700, 800},
        {"many bands", 2000, 1100},
        {"one column", 1, 3000},
    };
    TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = Picture(c.width, c.height, static_cast<uint32_t>(c.width * 31 + c.height));
        const std::string path = dir / "picture.png";
        ASSERT_TRUE(WritePng(path, pixels.data(), c.width, c.height));

        int32_t w = 0;
        int32_t h = 0;
        const std::vector<uint8_t> decoded = DecodeStrictly(ReadFile(path), w, h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        EXPECT_TRUE(decoded == pixels);
        EXPECT_TRUE(ChecksumsHold(ReadFile(path), w, h));

        Image loaded;
        ASSERT_TRUE(LoadPng(path.c_str(), loaded));
        EXPECT_EQ(loaded.width, c.width);
        EXPECT_TRUE(loaded.rgba == pixels);
    }
}

TEST(SliceImageTest, OverviewAndSlicesHoldTheSheetsPixels) {
    TempDir dir;
    // Wide enough that the overview is written in several bands.
    constexpr int32_t kW = 1500;
    constexpr int32_t kH = 900;
    Sheet sheet(kW, kH);
    sheet.image.rgba = Picture(kW, kH, 7);
    sheet.Save(dir / "sheet.png");
    std::string manifest = R"({"snap": false, "padding": 0, "controls": [)";
    constexpr int32_t kCount = 24;
    // The boxes step by less than their size, so neighbours overlap. The last, i = 23, starts at
    // 1403, 690 and ends at 1493, 760, inside the 1500 x 900 sheet; a 25th would pass the right
    // edge.
    for (int32_t i = 0; i < kCount; ++i)
        manifest += (i ? "," : "") + std::string(R"({"name": "c)") + std::to_string(i) + R"(", "box": [)" +
                    std::to_string(i * 61) + "," + std::to_string(i * 30) + ",90,70]}";
    manifest += "]}";
    WriteFile(dir / "m.json", manifest);
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", dir / "out"});
    ASSERT_EQ(run.status, 0) << run.err;

    for (int32_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        int32_t w = 0;
        int32_t h = 0;
        const std::vector<uint8_t> cut = DecodeStrictly(ReadFile(dir / ("out/c" + std::to_string(i) + ".png")), w, h);
        ASSERT_EQ(w, 90);
        ASSERT_EQ(h, 70);
        for (int32_t row = 0; row < h; ++row) {
            const auto from = sheet.image.rgba.begin() + ((i * 30 + row) * kW + i * 61) * 4;
            ASSERT_TRUE(std::equal(from, from + w * 4, cut.begin() + row * w * 4)) << "row " << row;
        }
    }

    // With no region drawn on it, the overview is the sheet itself.
    Sheet blank(kW, kH);
    // Only colour is copied. Alpha stays as a new sheet has it, so no region forms, and the
    // overview must keep colour even under transparent pixels.
    for (size_t i = 0; i < blank.image.rgba.size(); ++i)
        if (i % 4 != 3) blank.image.rgba[i] = sheet.image.rgba[i];
    blank.Save(dir / "blank.png");
    ASSERT_EQ(RunTool({"analyze", dir / "blank.png"}).status, 0);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_TRUE(DecodeStrictly(ReadFile(dir / "blank_analyze.png"), w, h) == blank.image.rgba);
    EXPECT_TRUE(ChecksumsHold(ReadFile(dir / "blank_analyze.png"), kW, kH));
}

TEST(SliceImageTest, ControlsCutTogetherReportInManifestOrderAndTheLastOfANameWins) {
    TempDir dir;
    Sheet(600, 400).Fill(0, 0, 600, 400, 0x336699FF).Save(dir / "sheet.png");
    // Controls 0 to 39 take turns at two names; each box has its own size.
    std::string manifest = R"({"snap": false, "padding": 0, "controls": [)";
    std::string lines;
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = i % 2 ? "odd" : "even";
        const int w = 200 + i;
        manifest += (i ? "," : "") + std::string(R"({"name": ")") + name + R"(", "box": [0, 0, )" +
                    std::to_string(w) + ", 300]}";
        char line[96];
        // The sheet is filled, so coverage is full, and the pivot is the middle of the box: width
        // 200 gives 99.5 and 202 gives 100.5, both printed as 100 because halves go to even.
        std::snprintf(line, sizeof line, "%-18s box=[0,0,%d,300] pivotRel=[%.0f,%.0f] cov=1.00\n", name.c_str(), w,
                      (w - 1) / 2.0, 299 / 2.0);
        lines += line;
    }
    manifest += "]}";
    WriteFile(dir / "m.json", manifest);
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", dir / "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("done:")), lines);
    int32_t w = 0;
    int32_t h = 0;
    // The width tells which control wrote the file: 38 is the last even one, 238 wide, and 39 the
    // last odd one, 239 wide.
    EXPECT_FALSE(DecodeStrictly(ReadFile(dir / "out/even.png"), w, h).empty());
    EXPECT_EQ(w, 200 + kCount - 2);
    EXPECT_FALSE(DecodeStrictly(ReadFile(dir / "out/odd.png"), w, h).empty());
    EXPECT_EQ(w, 200 + kCount - 1);
}

TEST(SliceImageTest, PicturesAboveTheSizeLimitNameIt) {
    TempDir dir;
    Sheet(8, 8).Fill(0, 0, 8, 8, 0x123456FF).Save(dir / "small.png");
    // Width and height lie at bytes 16 to 23, after the signature and the chunk's length and type.
    // The header's checksum after them stays the small picture's, and the size message is expected
    // all the same.
    const std::string png = ReadFile(dir / "small.png");
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // An IHDR that claims the size, ahead of the small picture's data; the
    // loader must refuse it before allocating anything of that size.
    auto claiming = [&](uint32_t w, uint32_t h) { return png.substr(0, 16) + be32(w) + be32(h) + png.substr(24); };
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    // The limit is 16384 * 16384 pixels, so the second case is one row over it. The third has few
    // pixels but a side of 2^24 + 1, and the first has a product that no longer fits 32 bits.
    const Case kCases[] = {
        {"pixels.png", claiming(100000, 100000), "100000 x 100000 pixels, more than the limit of 268435456 pixels"},
        {"just-over.png", claiming(16384, 16385), "16384 x 16385 pixels, more than the limit of 268435456 pixels"},
        {"side.png", claiming(16777217, 1), "16777217 x 1 pixels, more than the limit of 16777216 pixels a side"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.bytes);
        // m.json is never written: the picture must be refused before the manifest is opened. The
        // unchanged entry count shows that neither an overview nor an output folder is left
        // behind.
        const auto before = dir.EntryCount();
        for (const char* mode : {"analyze", "slice"}) {
            SCOPED_TRACE(mode);
            const ToolRun run = std::string(mode) == "analyze"
                                    ? RunTool({mode, dir / c.name})
                                    : RunTool({mode, dir / c.name, dir / "m.json", dir / "out"});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "error: cannot load " + (dir / c.name) + ": " + c.why + "\n");
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(dir.EntryCount(), before);
        }
    }
}

} // namespace
} // namespace qv::slice::test
