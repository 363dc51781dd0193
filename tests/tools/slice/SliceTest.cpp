/*
 * Runs the tool's slice mode as a whole and checks what a user would see: exit status, error text,
 * printed lines, the report and the pictures. Most tests draw a small sheet, write a manifest
 * beside it, run the tool and compare the outcome with literal text. They go from how a box
 * becomes a crop to malformed manifests, extreme numbers and output paths that cannot be written.
 * A failed control stops neither the others nor the report, while a sheet or manifest that cannot
 * be read ends the run before the output folder is made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/tools/slice/ToolProcess.h"
#include "tools/slice/Image.h"

namespace qv::slice::test {
namespace {

namespace fs = std::filesystem;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains from is not
    // replaced again. from must not be empty: an empty string is found at every position and the
    // loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

Image Load(const std::string& path) {
    Image image;
    // ASSERT_TRUE needs a function returning void, so a failure here is only recorded and the
    // caller goes on with the image as the loader left it.
    EXPECT_TRUE(LoadPng(path.c_str(), image)) << path;
    return image;
}

// The controls cover the overrides in turn: a fractional box with its own snapMargin, an unsnapped
// box with a slash in its name, a given pivot, and a control without a name, which comes out as
// control.
constexpr char kGoldenManifest[] = R"({
    "source": "sheet.png",
    "imageSize": [80, 60],
    "padding": 3,
    "snapMargin": 4,
    "controls": [
        {"name": "knob", "type": "knob", "box": [38.9, 6.2, 14.7, 14.5], "snapMargin": 2, "min": 0, "max": 10},
        {"name": "Main/Fader", "type": "fader", "box": [10, 10, 20, 20], "snap": false, "padding": 6},
        {"name": "button", "type": "button", "box": [60, 40, 4, 2], "snap": false, "padding": 0,
         "pivot": [62.5, 41]},
        {"type": "image", "box": [0, 50, 6, 6]}
    ]
})";

void MakeGoldenSheet(const std::string& path) {
    Sheet(80, 60).Fill(40, 8, 10, 10).Fill(15, 12, 10, 16).Fill(60, 40, 3, 1).Fill(2, 52, 3, 3).Save(path);
}

TEST(SliceModeTest, GoldenReportAndLines) {
    TempDir dir;
    MakeGoldenSheet(dir / "sheet.png");
    WriteFile(dir / "sheet.manifest.json", kGoldenManifest);
    const std::string out = dir / "out/nested";
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "sheet.manifest.json", out, "ignored"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // printf rounds exact halves to even (15.5 and 2.5), the report away from zero.
    EXPECT_EQ(run.out, "knob               box=[37,5,16,16] pivotRel=[8,8] cov=0.39\n"
                       "Main/Fader         box=[4,4,32,32] pivotRel=[16,16] cov=0.16\n"
                       "button             box=[60,40,4,2] pivotRel=[2,1] cov=0.38\n"
                       "control            box=[0,49,8,9] pivotRel=[3,4] cov=0.12\n"
                       "done: 4 controls, 0 failures, report=" +
                           out + "/slice-report.json\n");
    EXPECT_EQ(ReadFile(out + "/slice-report.json"), ReadFile(QV_SLICE_TEST_DATA "/slice-report.json"));

    const Image sheet = Load(dir / "sheet.png");
    const Image fader = Load(out + "/Main_Fader.png");
    ASSERT_EQ(fader.width, 32);
    ASSERT_EQ(fader.height, 32);
    for (int32_t row = 0; row < 32; ++row) {
        // The unsnapped box 10, 10, 20, 20 grows by 6 on each side, so row 0 of the picture is row
        // 4 of the sheet from column 4.
        const auto from = sheet.rgba.begin() + ((4 + row) * 80 + 4) * 4;
        EXPECT_TRUE(std::equal(from, from + 32 * 4, fader.rgba.begin() + row * 32 * 4)) << "row " << row;
    }
    EXPECT_EQ(Load(out + "/knob.png").width, 16);
    EXPECT_EQ(Load(out + "/button.png").height, 2);
    EXPECT_EQ(Load(out + "/control.png").height, 9);
}

TEST(SliceModeTest, EmptyControlsWriteAnEmptyReport) {
    TempDir dir;
    MakeGoldenSheet(dir / "sheet.png");
    WriteFile(dir / "m.json", R"({"controls": []})");
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", dir / "out"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "done: 0 controls, 0 failures, report=" + (dir / "out") + "/slice-report.json\n");
    EXPECT_EQ(ReadFile(dir / "out/slice-report.json"), "[]");
}

TEST(SliceModeTest, WarningsAndFailedControls) {
    TempDir dir;
    Sheet(100, 40).Fill(10, 10, 10, 10).Fill(30, 10, 10, 10).Save(dir / "sheet.png");
    WriteFile(dir / "m.json", R"({"controls": [
        {"name": "pair", "box": [10, 10, 10, 10]},
        {"name": "empty", "box": [60, 5, 10, 10], "snapMargin": 0},
        {"name": "far", "box": [500, 500, 10, 10]},
        {"name": "farNoSnap", "box": [500, 500, 10, 10], "snap": false}
    ]})");
    const std::string out = dir / "out";
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", out});
    EXPECT_EQ(run.status, 1);
    // farNoSnap fails without a warning, because with snap off no alpha is looked for.
    EXPECT_EQ(run.err, "warn pair: snap region contains 2 components - box may include neighbours (try "
                       "snapMargin:0 or snap:false)\n"
                       "warn empty: no alpha in box, using manifest box\n"
                       "warn far: no alpha in box, using manifest box\n"
                       "error: cannot save " +
                           out + "/far.png\nerror: cannot save " + out + "/farNoSnap.png\n");
    // pair takes in both squares, columns 10 to 39, and the default padding of 6 makes it 42 wide;
    // 200 of 924 pixels are filled. empty finds no alpha and keeps its manifest box without
    // padding. The two boxes off the sheet get no line but count as failures.
    EXPECT_EQ(run.out, "pair               box=[4,4,42,22] pivotRel=[20,10] cov=0.22\n"
                       "empty              box=[60,5,10,10] pivotRel=[4,4] cov=0.00\n"
                       "done: 2 controls, 2 failures, report=" +
                           out + "/slice-report.json\n");
    EXPECT_FALSE(fs::exists(out + "/far.png"));
    EXPECT_FALSE(fs::exists(out + "/farNoSnap.png"));
}

TEST(SliceModeTest, ZeroMarginCropsOnlyWhatTheBoxHolds) {
    TempDir dir;
    Sheet(40, 40).Fill(10, 10, 10, 10).Save(dir / "sheet.png");
    // Two controls of one name: the later image replaces the earlier, both are reported.
    WriteFile(dir / "m.json", R"({"padding": 2, "controls": [
        {"box": [10, 10, 5, 10], "snapMargin": 0}, {"box": [0, 0, 3, 3], "snap": false, "padding": 0}]})");
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", dir / "out"});
    EXPECT_EQ(run.status, 0);
    // The box holds 5 x 10 of the block, and the padding of 2 makes that 9 x 14 at 8, 8. Coverage
    // is taken over the padded crop, which holds two more columns of the block: 7 * 10 / 126 =
    // 0.56.
    EXPECT_EQ(run.out, "control            box=[8,8,9,14] pivotRel=[4,6] cov=0.56\n"
                       "control            box=[0,0,3,3] pivotRel=[1,1] cov=0.00\n"
                       "done: 2 controls, 0 failures, report=" +
                           (dir / "out") + "/slice-report.json\n");
    EXPECT_EQ(Load(dir / "out/control.png").width, 3);
}

TEST(SliceModeTest, HostileInput) {
    struct Case {
        const char* name;
        const char* manifest; // null: no manifest file
        const char* err;      // {sheet}, {manifest} and {out} stand for the paths
        int status;
        // A manifest rejected as a whole must leave no folder; a bad control is met later, when
        // the folder already exists.
        bool folderMade;
    };
    // Box entries that are not numbers count as 0, so the last two cases differ only in padding:
    // the default gives a crop at the sheet's corner, while 0 gives an empty one that cannot be
    // saved. The box from -1e10 with size 1e10 ends near 0, and only its padding stretches it over
    // the sheet.
    const Case cases[] = {
        {"manifest missing", nullptr, "error: cannot open {manifest}\n", 1, false},
        {"manifest not JSON", "{controls: []}", "error: manifest parse failed\n", 1, false},
        {"empty manifest", "", "error: manifest parse failed\n", 1, false},
        {"text after the document", R"({"controls": []} x)", "error: manifest parse failed\n", 1, false},
        {"root is an array", R"([{"box": [20, 20, 4, 4]}])", "error: manifest has no controls array\n", 1, false},
        {"controls missing", R"({"padding": 2})", "error: manifest has no controls array\n", 1, false},
        {"controls not an array", R"({"controls": {}})", "error: manifest has no controls array\n", 1, false},
        {"box not an array", R"({"controls": [{"name": "k", "box": "20,20,4,4"}]})", "skip k: bad box\n", 1, true},
        {"box of three", R"({"controls": [{"name": "k", "box": [20, 20, 4]}]})", "skip k: bad box\n", 1, true},
        {"huge box", R"({"controls": [{"name": "k", "box": [1e300, 1e300, 1e300, 1e300]}]})",
         "warn k: no alpha in box, using manifest box\nerror: cannot save {out}/k.png\n", 1, true},
        {"infinite box", R"({"controls": [{"name": "k", "box": [1e999, -1e999, 1e999, 1e999]}]})",
         "warn k: no alpha in box, using manifest box\nerror: cannot save {out}/k.png\n", 1, true},
        {"margin and padding at the limits",
         R"({"controls": [{"name": "k", "box": [20, 20, 4, 4], "snapMargin": 1e12, "padding": -1e12}]})",
         "error: cannot save {out}/k.png\n", 1, true},
        {"lowest box with largest size and padding",
         R"({"controls": [{"name": "k", "box": [-1e10, -1e10, 1e10, 1e10], "snap": false, "padding": 1e10}]})", "",
         0, true},
        {"negative box", R"({"controls": [{"name": "k", "box": [-50, -50, -10, -10]}]})",
         "warn k: no alpha in box, using manifest box\nerror: cannot save {out}/k.png\n", 1, true},
        {"box of no numbers", R"({"controls": [{"name": "k", "box": ["a", null, true, {}], "snap": false}]})",
         "", 0, true},
        {"empty box of no numbers",
         R"({"controls": [{"name": "k", "box": ["a", null, true, {}], "snap": false, "padding": 0}]})",
         "error: cannot save {out}/k.png\n", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Sheet(32, 32).Fill(20, 20, 4, 4).Save(dir / "sheet.png");
        if (c.manifest) WriteFile(dir / "m.json", c.manifest);
        const std::string out = dir / "out";
        const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", out});
        const std::string err =
            Replace(Replace(Replace(c.err, "{sheet}", dir / "sheet.png"), "{manifest}", dir / "m.json"), "{out}", out);
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(fs::exists(out), c.folderMade);
        if (c.folderMade) EXPECT_NE(run.out.find("done: "), std::string::npos);
        else EXPECT_EQ(run.out, "");
    }
}

TEST(SliceModeTest, SaturatedPivotStaysAValidNumber) {
    TempDir dir;
    Sheet(32, 32).Fill(20, 20, 4, 4).Save(dir / "sheet.png");
    WriteFile(dir / "m.json", R"({"controls": [{"name": "k", "box": [20, 20, 4, 4], "pivot": [1e300, -1e999]}]})");
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", dir / "out"});
    EXPECT_EQ(run.status, 0);
    // The pivot is held to the 32-bit range and then taken relative to the crop's corner at 14:
    // 2147483647 - 14 = 2147483633 and -2147483648 - 14 = -2147483662. The second is below the
    // 32-bit minimum, so the subtraction needs a wider type.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "k                  box=[14,14,16,16] pivotRel=[2147483633,-2147483662] cov=0.06");
    // JSON has no infinity, so the report has to carry the limited values as plain integers.
    EXPECT_NE(ReadFile(dir / "out/slice-report.json").find("2147483633,\n            -2147483662\n"),
              std::string::npos);
}

TEST(SliceModeTest, UnloadableSheetAndUncreatableFolder) {
    TempDir dir;
    WriteFile(dir / "zero.png", "");
    WriteFile(dir / "m.json", R"({"controls": [{"name": "k", "box": [20, 20, 4, 4]}]})");
    const ToolRun bad = RunTool({"slice", dir / "zero.png", dir / "m.json", dir / "out"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "error: cannot load " + (dir / "zero.png") + "\n");
    EXPECT_FALSE(fs::exists(dir / "out"));

    Sheet(32, 32).Fill(20, 20, 4, 4).Save(dir / "sheet.png");
    // A regular file in the path makes creating the folder impossible. The run goes on regardless,
    // so the picture and the report fail one after the other, which makes 2 failures.
    WriteFile(dir / "file", "a file where a folder must go");
    const std::string out = dir / "file/sub";
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "error: cannot save " + out + "/k.png\nerror: cannot save " + out + "/slice-report.json\n");
    EXPECT_EQ(run.out, "done: 0 controls, 2 failures, report=" + out + "/slice-report.json\n");
}

TEST(SliceModeTest, WritesThatFailAreReported) {
    TempDir dir;
    Sheet(32, 32).Fill(2, 2, 4, 4).Fill(20, 20, 4, 4).Save(dir / "sheet.png");
    WriteFile(dir / "m.json", R"({"snapMargin": 0, "controls": [
        {"name": "a", "box": [2, 2, 4, 4]}, {"name": "b", "box": [20, 20, 4, 4]}]})");
    const std::string out = dir / "out";
    // Folders standing under the output names cannot be replaced by files. a fails, b is still
    // cut, and the failed report is itself counted, hence 1 control and 2 failures.
    fs::create_directories(out + "/a.png");
    fs::create_directories(out + "/slice-report.json");
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "error: cannot save " + out + "/a.png\nerror: cannot save " + out + "/slice-report.json\n");
    EXPECT_EQ(run.out, "b                  box=[14,14,16,16] pivotRel=[8,8] cov=0.06\n"
                       "done: 1 controls, 2 failures, report=" +
                           out + "/slice-report.json\n");
    EXPECT_TRUE(fs::is_directory(out + "/a.png"));
}

// The word struct is needed because a function stat has the same name. If the call fails the
// result is all zeros, so the path must be known to exist.
struct stat DeviceOf(const char* path) {
    struct stat info {};
    ::stat(path, &info);
    return info;
}

TEST(SliceModeTest, OutputLinksLeadingOutOfTheFolderAreReplaced) {
    TempDir dir;
    Sheet(32, 32).Fill(20, 20, 4, 4).Save(dir / "sheet.png");
    WriteFile(dir / "m.json", R"({"controls": [{"name": "k", "box": [20, 20, 4, 4]}]})");
    const std::string out = dir / "out";
    fs::create_directories(out);
    WriteFile(dir / "private", "mine");
    // A shared folder's links: one to a file of the user's, one dangling.
    fs::create_symlink("../private", out + "/k.png");
    fs::create_symlink("../home/.bash_aliases", out + "/slice-report.json");
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "private"), "mine");
    EXPECT_FALSE(fs::exists(dir / "home"));
    for (const char* name : {"/k.png", "/slice-report.json"}) {
        SCOPED_TRACE(name);
        // symlink_status looks at the entry itself; status would follow a link and accept one that
        // leads to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + name)));
    }
    EXPECT_EQ(Load(out + "/k.png").width, 16);
}

TEST(SliceModeTest, ShortWritesAreFailuresAndLeaveNoFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    Sheet(32, 32).Fill(20, 20, 4, 4).Save(dir / "sheet.png");
    WriteFile(dir / "m.json", R"({"controls": [{"name": "k", "box": [20, 20, 4, 4]}]})");
    const std::string out = dir / "out";
    fs::create_directories(out);
    // The device accepts the open and fails the write, as a full disk does.
    // The devices stand in the folder itself: a link out of it is not
    // followed. The report replaces what stands under its name.
    const struct stat device = DeviceOf("/dev/full");
    // mknod usually needs privileges, and without them the whole test is skipped, the size limit
    // part below included.
    for (const char* name : {"/k.png", "/slice-report.json"})
        if (::mknod((out + name).c_str(), S_IFCHR | 0666, device.st_rdev) != 0)
            GTEST_SKIP() << "cannot make a device";
    const ToolRun run = RunTool({"slice", dir / "sheet.png", dir / "m.json", out});
    EXPECT_EQ(run.status, 1);
    // The picture is written into the device and fails, while the report takes the device's place
    // as a new file. Its array is empty because k was not saved.
    EXPECT_EQ(run.err, "error: cannot save " + out + "/k.png\n");
    EXPECT_EQ(run.out, "done: 0 controls, 1 failures, report=" + out + "/slice-report.json\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/slice-report.json")));
    EXPECT_EQ(ReadFile(out + "/slice-report.json"), "[]");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // A report cut short by a full disk leaves nothing under its name, and
    // no part of it: the designer may import it at any moment.
    const std::string name(160, 'k');
    WriteFile(dir / "long.json", R"({"controls": [{"name": ")" + name + R"(", "box": [20, 20, 4, 4]}]})");
    const std::string full = dir / "full";
    fs::create_directories(full);
    ToolRun cut;
    qv::test::WithFileSizeLimit(300, [&] { cut = RunTool({"slice", dir / "sheet.png", dir / "long.json", full}); });
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "error: cannot save " + full + "/slice-report.json\n");
    std::vector<std::string> left;
    // Listing the whole folder also finds a partial file left under another name, such as a
    // temporary one.
    for (const auto& entry : fs::directory_iterator(full)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{name + ".png"});
}

} // namespace
} // namespace qv::slice::test
