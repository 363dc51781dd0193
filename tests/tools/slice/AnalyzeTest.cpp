/*
 * Runs the built slicing tool's analyze command on small pictures and checks its exit status, its
 * two output streams and the overlay picture it writes beside the input. Status 0 means success, 1
 * a file that cannot be loaded or saved, 2 a malformed command. A test typically paints a Sheet,
 * saves it in a temporary folder and passes the path to RunTool; component counts then come from
 * standard error and boxes from the JSON on standard output.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "tests/core/gfx/ImageEncoders.h"
#include "tests/tools/slice/ToolProcess.h"
#include "tools/slice/Image.h"

namespace qv::slice::test {
namespace {

constexpr char kUsage[] = "usage:\n"
                          "  qv_ui_slice analyze <elements.png> [mergeDist] [alphaThresh]\n"
                          "  qv_ui_slice slice <elements.png> <manifest.json> <outDir>\n";

// The first whole line of `text` that holds `needle`, without its line feed.
std::string Line(const std::string& text, const std::string& needle) {
    // A missing needle gives an empty string, which a test below uses to show that a line was not
    // printed.
    const size_t at = text.find(needle);
    if (at == std::string::npos) return {};
    const size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    // On a last line without a line feed, npos minus start still covers the rest, so substr runs
    // to the end.
    return text.substr(start, text.find('\n', at) - start);
}

// The first "box" of a pretty document, its four numbers joined by commas.
std::string FirstBox(const std::string& json) {
    const size_t start = json.find("\"box\": [");
    if (start == std::string::npos) return {};
    std::string numbers;
    // Dropping blanks and line feeds leaves text such as 0,0,35,10. The loop has no length test,
    // so the document must close the bracket.
    for (size_t i = json.find('[', start) + 1; json[i] != ']'; ++i)
        if (json[i] != ' ' && json[i] != '\n') numbers += json[i];
    return numbers;
}

TEST(SliceCommandLineTest, UsageForEveryMalformedCommand) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    // No test creates the named files: status 2 instead of a load error shows that the arguments
    // are judged first.
    const Case cases[] = {
        {"no arguments", {}},
        {"analyze alone", {"analyze"}},
        {"slice with two arguments", {"slice", "a.png", "m.json"}},
        {"capital S", {"Slice", "a.png", "m.json", "out"}},
        {"unknown word", {"cut", "a.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, kUsage);
        EXPECT_EQ(run.out, "");
    }
}

TEST(SliceCommandLineTest, NumbersAreReadLikeStrtol) {
    TempDir dir;
    // A faint pixel that only a threshold below 10 marks, far from a square.
    Sheet(80, 80).Pixel(0, 0, 0xFFFFFF0A).Fill(60, 60, 10, 10).Save(dir / "sheet.png");
    struct Case {
        const char* name;
        std::vector<std::string> numbers;
        const char* before;
        const char* after;
    };
    // The component count reveals the threshold, the second line the merge distance. Alpha 10 does
    // not pass the default threshold, leaving the square alone; def reads as 0 and marks both; -3
    // lets even alpha 0 pass, so the whole sheet is one component. 0x40 stops at the x and gives
    // 0, and 99999999999 is held at the largest 32-bit value.
    const Case cases[] = {
        {"defaults", {}, "components: 1 (before merge)", "components: 1 (after merge 16)"},
        {"zero distance", {"0"}, "components: 1 (before merge)", "components: 1 (after merge 0)"},
        {"words read as zero", {"abc", "def"}, "components: 2 (before merge)", "components: 2 (after merge 0)"},
        {"blanks, sign and trailing text", {" +12xyz"}, "components: 1 (before merge)", "components: 1 (after merge 12)"},
        {"hexadecimal prefix", {"0x40"}, "components: 1 (before merge)", "components: 1 (after merge 0)"},
        {"negative", {"-5", "-3"}, "components: 1 (before merge)", "components: 1 (after merge -5)"},
        {"beyond 32 bits", {"99999999999", "16"}, "components: 1 (before merge)",
         "components: 1 (after merge 2147483647)"},
        {"extra arguments ignored", {"4", "16", "extra"}, "components: 1 (before merge)",
         "components: 1 (after merge 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"analyze", dir / "sheet.png"};
        args.insert(args.end(), c.numbers.begin(), c.numbers.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Line(run.err, "(before merge)"), c.before);
        EXPECT_EQ(Line(run.err, "(after merge"), c.after);
    }
}

TEST(SliceAnalyzeTest, SmallSheetLinesAndJson) {
    TempDir dir;
    // Alpha 0x82 is 130, so the single pixel counts above 128 but not above 200. That makes 100 +
    // 16 + 2 + 1 = 119 of 1200 pixels, or 9.9%, and then 118, or 9.8%.
    Sheet(40, 30)
        .Fill(2, 3, 10, 10)
        .Fill(30, 3, 4, 4)
        .Fill(0, 20, 2, 1)
        .Pixel(20, 25, 0xFFFFFF82)
        .Save(dir / "sheet.png");
    const ToolRun run = RunTool({"analyze", dir / "sheet.png", "0"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "alpha>16: 9.9%\n"
                       "alpha>64: 9.9%\n"
                       "alpha>128: 9.9%\n"
                       "alpha>200: 9.8%\n"
                       "alpha>250: 9.8%\n"
                       "components: 4 (before merge)\n"
                       "components: 4 (after merge 0)\n"
                       "overlay: " +
                           (dir / "sheet_analyze.png") + "\n");
    // Centroids round halves away from zero: 6.5 gives 7 and 0.5 gives 1.
    EXPECT_EQ(run.out, R"([
    {
        "box": [
            2,
            3,
            10,
            10
        ],
        "pixels": 100,
        "centroid": [
            7,
            8
        ]
    },
    {
        "box": [
            30,
            3,
            4,
            4
        ],
        "pixels": 16,
        "centroid": [
            32,
            5
        ]
    },
    {
        "box": [
            0,
            20,
            2,
            1
        ],
        "pixels": 2,
        "centroid": [
            1,
            20
        ]
    },
    {
        "box": [
            20,
            25,
            1,
            1
        ],
        "pixels": 1,
        "centroid": [
            20,
            25
        ]
    }
]
)");
}

TEST(SliceAnalyzeTest, MergeDistanceAndConnectivity) {
    struct Case {
        const char* name;
        std::vector<std::array<int32_t, 4>> rects;
        std::vector<std::string> numbers;
        const char* after;
        const char* firstBox;
    };
    // Distance runs from the last column of one rectangle to the first of the next: 25 - 9 = 16.
    // The results fit a reach of half the merge distance, rounded down, on each side, where the
    // two must overlap: at 16, columns 9 and 25 both reach 17, while 9 and 26 reach 17 and 18 and
    // stay apart. At 0 and 1 the reach is 0, and a shared corner does not connect. Boxes measure
    // the painted pixels, without the reach.
    const Case cases[] = {
        {"16 apart merge at 16", {{0, 0, 10, 10}, {25, 0, 10, 10}}, {"16"}, "components: 1 (after merge 16)",
         "0,0,35,10"},
        {"17 apart stay apart at 16", {{0, 0, 10, 10}, {26, 0, 10, 10}}, {"16"}, "components: 2 (after merge 16)",
         "0,0,10,10"},
        {"17 halves to 8 as well", {{0, 0, 10, 10}, {26, 0, 10, 10}}, {"17"}, "components: 2 (after merge 17)",
         "0,0,10,10"},
        {"17 apart merge at 18", {{0, 0, 10, 10}, {26, 0, 10, 10}}, {"18"}, "components: 1 (after merge 18)",
         "0,0,36,10"},
        {"corner touch at 0", {{0, 0, 1, 1}, {1, 1, 1, 1}}, {"0"}, "components: 2 (after merge 0)", "0,0,1,1"},
        {"corner touch at 1", {{0, 0, 1, 1}, {1, 1, 1, 1}}, {"1"}, "components: 2 (after merge 1)", "0,0,1,1"},
        {"corner touch at 2", {{0, 0, 1, 1}, {1, 1, 1, 1}}, {"2"}, "components: 1 (after merge 2)", "0,0,2,2"},
        {"chain of three", {{0, 0, 10, 10}, {25, 0, 10, 10}, {50, 0, 10, 10}}, {"16"},
         "components: 1 (after merge 16)", "0,0,60,10"},
        {"negative threshold takes the whole image", {{5, 5, 2, 2}}, {"0", "-1"}, "components: 1 (after merge 0)",
         "0,0,64,20"},
    };
    // In the chain the outer rectangles are 41 apart and join only through the middle one.
    // Threshold -1 lets alpha 0 pass, so that box is the full 64 by 20 sheet.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Sheet sheet(64, 20);
        for (const auto& r : c.rects) sheet.Fill(r[0], r[1], r[2], r[3]);
        sheet.Save(dir / "sheet.png");
        std::vector<std::string> args{"analyze", dir / "sheet.png"};
        args.insert(args.end(), c.numbers.begin(), c.numbers.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Line(run.err, "(after merge"), c.after);
        EXPECT_EQ(FirstBox(run.out), c.firstBox);
    }
}

TEST(SliceAnalyzeTest, TransparentSheet) {
    TempDir dir;
    Sheet sheet(16, 8);
    sheet.Save(dir / "empty.png");
    const ToolRun run = RunTool({"analyze", dir / "empty.png"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "[]\n");
    EXPECT_EQ(run.err, "alpha>16: 0.0%\nalpha>64: 0.0%\nalpha>128: 0.0%\nalpha>200: 0.0%\nalpha>250: 0.0%\n"
                       "components: 0 (before merge)\ncomponents: 0 (after merge 16)\noverlay: " +
                           (dir / "empty_analyze.png") + "\n");
    Image overview;
    ASSERT_TRUE(LoadPng((dir / "empty_analyze.png").c_str(), overview));
    // With nothing to frame, the overlay is still written and equals the input in every byte.
    EXPECT_EQ(overview.rgba, sheet.image.rgba);
}

// Tells the overlay's opaque pure red marks from the sheet: '#' is a mark, a space is full
// transparency, '.' is other content. Sheets checked with it must not be painted in that red.
char Shade(const Image& image, int32_t x, int32_t y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    if (p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255) return '#';
    return p[3] == 0 ? ' ' : '.';
}

TEST(SliceAnalyzeTest, OverviewFramesAndDigits) {
    TempDir dir;
    Sheet(24, 24).Fill(0, 0, 20, 20).Save(dir / "one.png");
    ASSERT_EQ(RunTool({"analyze", dir / "one.png"}).status, 0);
    Image overview;
    ASSERT_TRUE(LoadPng((dir / "one_analyze.png").c_str(), overview));
    // The top-left corner: a two-pixel frame, then the digit 1 at scale 2.
    const char* expected[] = {
        "##########", "##########", "##..##....", "##..##....", "######....", "######....", "##..##....",
        "##..##....", "##..##....", "##..##....", "########..", "########..", "##........", "##........",
    };
    // The glyph is three cells by five, so 6 by 10 pixels at scale 2, and starts at (2, 2) just
    // inside the frame.
    for (int32_t y = 0; y < 14; ++y) {
        std::string row;
        for (int32_t x = 0; x < 10; ++x) row += Shade(overview, x, y);
        EXPECT_EQ(row, expected[y]) << "row " << y;
    }
    // The square ends at column 19, so its right edge covers 18 and 19: the frame lies inside the
    // box, and (21, 21) beyond it stays transparent.
    EXPECT_EQ(Shade(overview, 18, 10), '#');
    EXPECT_EQ(Shade(overview, 17, 10), '.');
    EXPECT_EQ(Shade(overview, 10, 19), '#');
    EXPECT_EQ(Shade(overview, 21, 21), ' ');
}

TEST(SliceAnalyzeTest, TwoDigitNumbersAdvanceEightPixels) {
    TempDir dir;
    Sheet sheet(480, 24);
    // Each square starts 21 columns after the last column of the one before, beyond the default
    // merge distance of 16, so twelve components remain. The last one starts at 11 * 40 = 440.
    for (int32_t i = 0; i < 12; ++i) sheet.Fill(i * 40, 0, 20, 20);
    sheet.Save(dir / "row.png");
    ASSERT_EQ(RunTool({"analyze", dir / "row.png"}).status, 0);
    Image overview;
    ASSERT_TRUE(LoadPng((dir / "row_analyze.png").c_str(), overview));
    // Number 12 at x 440: the 1 has its stem at 444, the 2 its full top row from 450.
    EXPECT_EQ(Shade(overview, 442, 2), '.');
    // The first digit starts at 442, after the frame, with its stem in the middle cell, 444 and
    // 445. The second starts eight pixels on, and its top row fills three cells, 450 to 455.
    EXPECT_EQ(Shade(overview, 444, 2), '#');
    for (int32_t x = 450; x < 456; ++x) EXPECT_EQ(Shade(overview, x, 2), '#') << x;
    EXPECT_EQ(Shade(overview, 456, 2), '.');
}

TEST(SliceAnalyzeTest, OverviewNameCutsOnlyTheFileExtension) {
    TempDir dir;
    std::filesystem::create_directories(dir.Root() / "v1.2");
    // The name has no extension but its folder has a dot, so cutting at the last dot of the whole
    // path would give v1.
    Sheet(8, 8).Fill(2, 2, 3, 3).Save(dir / "v1.2/sheet");
    const ToolRun run = RunTool({"analyze", dir / "v1.2/sheet"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Line(run.err, "overlay: "), "overlay: " + (dir / "v1.2/sheet_analyze.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "v1.2/sheet_analyze.png"));

    Sheet(8, 8).Save(dir / "v1.2/sheet.old.png");
    EXPECT_EQ(Line(RunTool({"analyze", dir / "v1.2/sheet.old.png"}).err, "overlay: "),
              "overlay: " + (dir / "v1.2/sheet.old_analyze.png"));
}

TEST(SliceAnalyzeTest, OverviewThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    Sheet(8, 8).Fill(2, 2, 3, 3).Save(dir / "sheet.png");
    // A folder that already holds the overlay's name makes the save fail whatever the user's
    // permissions.
    std::filesystem::create_directory(dir / "sheet_analyze.png");
    const ToolRun run = RunTool({"analyze", dir / "sheet.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Line(run.err, "overlay: "), "");
    EXPECT_EQ(Line(run.err, "error: "), "error: cannot save " + (dir / "sheet_analyze.png"));
    // The JSON still reaches standard output when the overlay fails; 9 is the 3 by 3 square.
    EXPECT_NE(run.out.find("\"pixels\": 9"), std::string::npos);
}

TEST(SliceAnalyzeTest, LoadsEveryFormatAsRgba) {
    TempDir dir;
    const std::vector<uint8_t> grey(64, 128);
    ASSERT_TRUE(stbi_write_jpg((dir / "grey.jpg").c_str(), 8, 8, 1, grey.data(), 90));
    // Pairs of grey and alpha, hence the stride of 8 for four pixels. Of alphas 0, 100, 150 and
    // 255, three exceed 64, two exceed 128 and one exceeds 200.
    const uint8_t greyAlpha[] = {50, 0, 50, 100, 50, 150, 50, 255};
    ASSERT_TRUE(stbi_write_png((dir / "ga.png").c_str(), 4, 1, 2, greyAlpha, 8));

    // A comment may hold any bytes, a table marker among them.
    const std::string jpegBytes = ReadFile(dir / "grey.jpg");
    // The length 0x0014 is 20: its own two bytes, the two of the false marker and 16 of filling. A
    // loader that searched for ff c4 instead of stepping over segments would read the filling as a
    // table. The explicit size 4 keeps the zero byte.
    const std::string comment = std::string("\xff\xfe\x00\x14", 4) + "\xff\xc4" + std::string(16, '\x11');
    WriteFile(dir / "comment.jpg", jpegBytes.substr(0, 2) + comment + jpegBytes.substr(2));

    for (const char* name : {"grey.jpg", "comment.jpg"}) {
        SCOPED_TRACE(name);
        const ToolRun jpeg = RunTool({"analyze", dir / name});
        EXPECT_EQ(jpeg.status, 0);
        EXPECT_EQ(Line(jpeg.err, "alpha>250"), "alpha>250: 100.0%");
        EXPECT_NE(jpeg.out.find("\"pixels\": 64"), std::string::npos);
    }

    // An empty data chunk ahead of the data is valid and changes nothing.
    const std::string gaBytes = ReadFile(dir / "ga.png");
    // A whole chunk: zero length, type and checksum. It goes in at byte 33, behind the 8-byte
    // signature and the 25-byte header chunk.
    const std::string emptyData("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);
    WriteFile(dir / "ga-empty-data.png", gaBytes.substr(0, 33) + emptyData + gaBytes.substr(33));

    for (const char* name : {"ga.png", "ga-empty-data.png"}) {
        SCOPED_TRACE(name);
        const ToolRun ga = RunTool({"analyze", dir / name});
        EXPECT_EQ(ga.status, 0);
        EXPECT_EQ(ga.err.substr(0, ga.err.find("components")),
                  "alpha>16: 75.0%\nalpha>64: 75.0%\nalpha>128: 50.0%\nalpha>200: 25.0%\nalpha>250: 25.0%\n");
    }
}

TEST(SliceAnalyzeTest, LoadsTopDownAndRunLengthBmp) {
    namespace enc = qv::gfx::testing;
    auto save = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
    };
    TempDir dir;
    // Red, green; blue, half-transparent white.
    const std::vector<uint8_t> picture = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    save(dir / "top-down.bmp", enc::EncodeBmp(picture, 2, 2, 4, true));
    // 4 x 2, rows from the bottom: a red run and end of line; a jump right
    // past the first pixel and a run longer than the rest of the row.
    const std::vector<uint8_t> rle =
        enc::WrapRunLengthBmp(8, 4, 2, {10, 20, 30, 200, 0, 0}, {4, 1, 0, 0, 0, 2, 1, 0, 9, 0, 0, 1});
    // The codes in turn: 4,1 paints the bottom row in colour 1; 0,0 ends it; 0,2,1,0 moves one
    // pixel right; 9,0 asks for nine pixels of colour 0 where three fit; 0,1 ends the picture.
    save(dir / "rle8.bmp", rle);

    Image topDown;
    ASSERT_TRUE(LoadPng((dir / "top-down.bmp").c_str(), topDown));
    ASSERT_EQ(topDown.width, 2);
    ASSERT_EQ(topDown.height, 2);
    EXPECT_EQ(topDown.rgba, picture);

    Image runLength;
    ASSERT_TRUE(LoadPng((dir / "rle8.bmp").c_str(), runLength));
    ASSERT_EQ(runLength.width, 4);
    ASSERT_EQ(runLength.height, 2);
    // The pixel jumped over stays transparent. Byte 16 begins the second row, four pixels of four
    // bytes further on.
    EXPECT_EQ(std::vector<uint8_t>(runLength.rgba.begin(), runLength.rgba.begin() + 8),
              (std::vector<uint8_t>{0, 0, 0, 0, 10, 20, 30, 255}));
    EXPECT_EQ(std::vector<uint8_t>(runLength.rgba.begin() + 16, runLength.rgba.begin() + 20),
              (std::vector<uint8_t>{200, 0, 0, 255}));
    const ToolRun run = RunTool({"analyze", dir / "rle8.bmp"});
    EXPECT_EQ(run.status, 0);
    // Four red pixels and the three that fit in the top row make 7.
    EXPECT_NE(run.out.find("\"pixels\": 7"), std::string::npos) << run.out;

    // Cut short, both are refused rather than filled in.
    save(dir / "rle8-cut.bmp", {rle.begin(), rle.end() - 4});
    const auto full = enc::EncodeBmp(picture, 2, 2, 4, true);
    save(dir / "top-down-cut.bmp", {full.begin(), full.end() - 1});
    for (const char* name : {"rle8-cut.bmp", "top-down-cut.bmp"}) {
        SCOPED_TRACE(name);
        Image kept;
        EXPECT_FALSE(LoadPng((dir / name).c_str(), kept));
        EXPECT_EQ(kept.width, 0);
        const ToolRun cut = RunTool({"analyze", dir / name});
        EXPECT_EQ(cut.status, 1);
        EXPECT_EQ(cut.err, "error: cannot load " + (dir / name) + "\n");
    }
}

TEST(SliceAnalyzeTest, UnreadableImagesWriteNothing) {
    TempDir dir;
    WriteFile(dir / "zero.png", "");
    Sheet(64, 64).Fill(0, 0, 64, 64, 0x123456FF).Save(dir / "full.png");
    const std::string png = ReadFile(dir / "full.png");
    WriteFile(dir / "truncated.png", png.substr(0, png.size() / 2));
    // A Huffman table of 272 codes, more than a table can hold, ahead of an
    // otherwise valid picture.
    const std::vector<uint8_t> grey(64, 128);
    ASSERT_TRUE(stbi_write_jpg((dir / "grey.jpg").c_str(), 8, 8, 1, grey.data(), 90));
    const std::string jpeg = ReadFile(dir / "grey.jpg");
    std::filesystem::remove(dir / "grey.jpg");
    // Length 0x0123 is 291: two length bytes, one table id, 16 counts and 272 values. Each count
    // is 0x11, or 17, and 16 * 17 = 272, so the segment agrees with itself and only the number of
    // codes is out of bounds.
    std::string table("\xff\xc4\x01\x23\x00", 5);
    table += std::string(16, '\x11') + std::string(272, '\x01');
    WriteFile(dir / "table.jpg", jpeg.substr(0, 2) + table + jpeg.substr(2));

    for (const char* name : {"missing.png", "zero.png", "truncated.png", "table.jpg"}) {
        SCOPED_TRACE(name);
        // Counted once the inputs exist, so an equal count after the run means that no overlay was
        // left behind.
        const auto before = dir.EntryCount();
        const ToolRun run = RunTool({"analyze", dir / name});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "error: cannot load " + (dir / name) + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(dir.EntryCount(), before);
    }
}

} // namespace
} // namespace qv::slice::test
