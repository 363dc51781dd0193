// The slicing tool's output imported by the design controller, laid out as
// the designer lays out its asset library: the sheet and its manifest in
// "Ui Elements", the cuts and the report in "Custom Ui Elements".

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/gfx/Canvas.h"
#include "project/DesignerController.h"
#include "tests/tools/slice/ToolProcess.h"
#include "tests/support/TestFiles.h"

namespace qv::designer {
namespace {

constexpr const char* kShellPrefix = "UI Generation/Custom Ui Elements";

constexpr uint32_t kRed = 0xC02020FF;
constexpr uint32_t kGreen = 0x20C020FF;
constexpr uint32_t kBlue = 0x2020C0FF;
constexpr uint32_t kYellow = 0xC0C020FF;

// Rough boxes, as an assistant writes them from analyze's output: the tool
// snaps the first, second and fourth to their content plus the padding of 2.
constexpr const char* kManifest = R"({
    "source": "Synth-el-1.png",
    "imageSize": [200, 120],
    "padding": 2,
    "snapMargin": 4,
    "controls": [
        {"name": "cutoff", "type": "knob", "box": [10, 10, 40, 40], "pivot": [31, 29],
         "min": 20, "max": 20000, "default": 1000, "step": 1, "unit": "Hz"},
        {"name": "mix", "type": "fader", "box": [68, 8, 20, 94], "min": 0, "max": 100, "default": 35, "unit": "%"},
        {"name": "bypass", "type": "toggle", "box": [110, 20, 24, 12], "snap": false, "min": 5, "max": 9},
        {"name": "vu/left", "type": "meter", "box": [150, 10, 10, 60]}
    ]
})";

struct ExpectedNode {
    const char* text;
    int32_t kind;
    float x, y, w, h;
    const char* image;
    float pivotX, pivotY;
    int32_t parameterIndex;
    float minValue, maxValue, defaultValue, stepValue;
    const char* unit;
    uint32_t colour; // of the sheet at the pivot; 0 for no image of the tool
};

TEST(SliceToolImportTest, ImportedTreeMatchesWhatTheToolCut) {
    qv::test::TempFolder base;
    const std::string elements = base / "UI Generation/Ui Elements";
    const std::string custom = base / "UI Generation/Custom Ui Elements";
    std::filesystem::create_directories(elements);
    qv::slice::test::Sheet(200, 120)
        .Fill(12, 12, 36, 36, kRed)
        .Fill(70, 10, 16, 90, kGreen)
        .Fill(110, 20, 24, 12, kBlue)
        .Fill(150, 10, 10, 60, kYellow)
        .Save(elements + "/Synth-el-1.png");
    const std::string manifest = base.Write("UI Generation/Ui Elements/Synth-el-1.manifest.json", kManifest);
    base.Write("UI Generation/Ui Backgrounds/Synth-bg-1.png", "plate");
    base.Write("UI Generation/Ui Backgrounds/cover.png", "not a plate");

    const auto run = qv::slice::test::RunTool({"slice", elements + "/Synth-el-1.png", manifest, custom});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    DesignerController controller;
    controller.NewProject("Synth");
    auto imported = controller.ImportSliceManifest(Path(manifest), Path(custom + "/slice-report.json"), kShellPrefix);
    ASSERT_TRUE(imported.ok) << imported.error.message;
    EXPECT_EQ(imported.value, 5u);

    const QvuNode& root = controller.Qvu().root;
    EXPECT_EQ(root.kind, QvuNode::Panel);
    EXPECT_EQ(root.w, 200.0f);
    EXPECT_EQ(root.h, 120.0f);

    // Pivots without a manifest pivot are the content's centre (mix, vu/left)
    // or the manifest box's centre (bypass, not snapped), halves rounded away
    // from zero.
    const ExpectedNode expected[] = {
        {"background", QvuNode::Image, 0, 0, 200, 120, "UI Generation/Ui Backgrounds/Synth-bg-1.png", -1, -1, -1, 0,
         1, 0.5f, 0, "", 0},
        {"cutoff", QvuNode::Knob, 10, 10, 40, 40, "UI Generation/Custom Ui Elements/cutoff.png", 21, 19, 0, 20,
         20000, static_cast<float>(980.0 / 19980.0), 1, "Hz", kRed},
        {"mix", QvuNode::Slider, 68, 8, 20, 94, "UI Generation/Custom Ui Elements/mix.png", 10, 47, 1, 0, 100,
         static_cast<float>(0.35), 0, "%", kGreen},
        {"bypass", QvuNode::Button, 108, 18, 28, 16, "UI Generation/Custom Ui Elements/bypass.png", 14, 8, -1, 0, 1,
         0.5f, 0, "", kBlue},
        {"vu/left", QvuNode::Image, 148, 8, 14, 64, "UI Generation/Custom Ui Elements/vu_left.png", 7, 32, -1, 0, 1,
         0.5f, 0, "", kYellow},
    };
    ASSERT_EQ(root.children.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ExpectedNode& e = expected[i];
        const QvuNode& node = root.children[i];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(node.text, e.text);
        EXPECT_EQ(node.kind, e.kind);
        EXPECT_EQ(node.x, e.x);
        EXPECT_EQ(node.y, e.y);
        EXPECT_EQ(node.w, e.w);
        EXPECT_EQ(node.h, e.h);
        EXPECT_EQ(node.image, e.image);
        EXPECT_EQ(node.pivotX, e.pivotX);
        EXPECT_EQ(node.pivotY, e.pivotY);
        EXPECT_EQ(node.parameterIndex, e.parameterIndex);
        EXPECT_EQ(node.minValue, e.minValue);
        EXPECT_EQ(node.maxValue, e.maxValue);
        EXPECT_EQ(node.defaultValue, e.defaultValue);
        EXPECT_EQ(node.stepValue, e.stepValue);
        EXPECT_EQ(node.unit, e.unit);
        EXPECT_TRUE(node.children.empty());

        // The node's image, taken from the asset base, is the tool's cut: as
        // large as the node's box, with the control's colour at the pivot.
        const std::string file = base / node.image;
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
        if (e.colour == 0) continue;
        const std::string bytes = qv::test::ReadFile(file);
        qv::gfx::Image cut;
        ASSERT_TRUE(qv::gfx::Image::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cut));
        EXPECT_EQ(cut.width, static_cast<int32_t>(node.w));
        EXPECT_EQ(cut.height, static_cast<int32_t>(node.h));
        const uint32_t pixel = cut.pixels[static_cast<size_t>(node.pivotY) * cut.width + static_cast<size_t>(node.pivotX)];
        const auto* channel = reinterpret_cast<const uint8_t*>(&pixel);
        const uint32_t rgba = uint32_t(channel[0]) << 24 | uint32_t(channel[1]) << 16 | uint32_t(channel[2]) << 8 |
                              uint32_t(channel[3]);
        EXPECT_EQ(rgba, e.colour);
        // The padding around the content stays transparent.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&cut.pixels[0])[3], 0);
    }
}

} // namespace
} // namespace qv::designer
