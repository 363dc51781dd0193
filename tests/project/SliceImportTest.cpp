/*
 * Tests the import of a sliced user interface image into a design. A manifest gives the image size
 * and the controls with their ranges, a slice report lists the cut images with their boxes, and
 * the controller joins them by name into children of the root node. A successful import replaces
 * the former children and drops the built widget tree, while a failed one must leave everything as
 * it was. Most tests write small files into a temporary folder; the larger case compares the
 * result with a stored tree.
 */
#include <cfloat>
#include <filesystem>

#include <gtest/gtest.h>

#include "project/DesignerController.h"
#include "tests/project/DesignerTestFolder.h"

namespace qv::designer {
namespace {

using testing::TestFolder;

// Goes before the image names of controls; the folder above its last element is used for
// background images.
constexpr const char* kShellPrefix = "UI Generation/Custom Ui Elements";

std::string Fixture(const std::string& name) {
    return testing::DataFile("slice-import/UI Generation/" + name);
}

// A design with a label and a built widget tree and a current view model, to
// show what an import changes and what a failed one keeps.
void PrepareDesign(DesignerController& controller) {
    controller.NewProject("Synth");
    QvuNode label;
    label.kind = QvuNode::Label;
    label.text = "Old";
    controller.Qvu().root.children.push_back(label);
    // Afterwards RootWidget is not null and the view model is not dirty, which is the state that
    // the failure test expects to find again.
    controller.BuildWidgetTree();
    controller.BuildViewModel();
}

TEST(SliceImportTest, FixtureGivesTheExpectedTree) {
    DesignerController controller;
    PrepareDesign(controller);
    // Set to show that an import replaces the children but does not move the root.
    controller.Qvu().root.x = 3;
    auto result = controller.ImportSliceManifest(Path(Fixture("Ui Elements/Synth.manifest.json")),
                                                 Path(Fixture("Ui Elements/Synth-slices/slice-report.json")),
                                                 kShellPrefix);
    ASSERT_TRUE(result.ok) << result.error.message;
    // The result is the number of nodes created, equal to the number of root children checked
    // below.
    EXPECT_EQ(result.value, 11u);
    EXPECT_EQ(controller.Qvu().root.ToJson().Dump(true), testing::ReadFile(testing::DataFile("slice-import-tree.json")));

    const QvuNode& root = controller.Qvu().root;
    EXPECT_EQ(root.x, 3.0f);
    ASSERT_EQ(root.children.size(), 11u);
    // Defaults are stored as a position within the range: (1000 - 20) / (20000 - 20) is about
    // 0.049.
    EXPECT_FLOAT_EQ(root.children[1].defaultValue, (1000.0f - 20.0f) / (20000.0f - 20.0f));
    EXPECT_EQ(root.children[3].defaultValue, 0.35f);
    EXPECT_EQ(root.children[8].x, 760.5f);
    // The old widget tree belongs to nodes that are gone, so it has to be built again, and the
    // view model is marked dirty for the same reason.
    EXPECT_EQ(controller.RootWidget(), nullptr);
    EXPECT_EQ(controller.BoundCount(), 0u);
    EXPECT_TRUE(controller.ViewModelDirty());
    // The parameter list holds a single entry after eleven nodes came in, so the import does not
    // create a parameter for each control.
    EXPECT_EQ(controller.Parameters().size(), 1u);
    EXPECT_EQ(controller.Project().description.name, "Synth");
}

TEST(SliceImportTest, ImportingTwiceGivesTheSecondAlone) {
    TestFolder folder;
    DesignerController controller;
    controller.NewProject("Synth");
    const Path manifest(folder.Write("UI Generation/Ui Elements/a.manifest.json", R"({"imageSize": [1072]})"));
    // The two reports differ only in the control and its file, so what is left in the tree tells
    // which import it came from.
    const Path first(folder.Write("out/one.json", R"([{"name": "a", "type": "knob", "file": "a.png", "box": [1, 2, 3, 4]}])"));
    const Path second(folder.Write("out/two.json", R"([{"name": "b", "type": "knob", "file": "b.png", "box": [1, 2, 3, 4]}])"));
    ASSERT_TRUE(controller.ImportSliceManifest(manifest, first, kShellPrefix).ok);
    auto result = controller.ImportSliceManifest(manifest, second, kShellPrefix);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, 1u);
    ASSERT_EQ(controller.Qvu().root.children.size(), 1u);
    EXPECT_EQ(controller.Qvu().root.children[0].text, "b");
    // Numbering starts at 0 again and does not go on from the first import.
    EXPECT_EQ(controller.Qvu().root.children[0].parameterIndex, 0);
    // An "imageSize" of one element keeps the former size.
    EXPECT_EQ(controller.Qvu().root.w, 400.0f);
}

TEST(SliceImportTest, AReportEntryTakesTheFirstControlOfItsName) {
    TestFolder folder;
    DesignerController controller;
    controller.NewProject("Synth");
    // The name x occurs twice with different types and one control has no name, so the match must
    // take the first x and pass over the nameless one.
    const Path manifest(folder.Write("UI Generation/Ui Elements/a.manifest.json",
                                     R"({"controls": [{"name": "x", "type": "knob"}, {"name": "x", "type": "slider"},
                                                      {"type": "button"}, {"name": "y", "type": "slider"}]})"));
    // Neither entry has a type, so the kinds below can only come from the manifest. The order is y
    // before x, and the children must follow the report.
    const Path report(folder.Write("out/report.json", R"([{"name": "y", "file": "y.png", "box": [1, 2, 3, 4]},
                                                          {"name": "x", "file": "x.png", "box": [1, 2, 3, 4]}])"));
    ASSERT_TRUE(controller.ImportSliceManifest(manifest, report, kShellPrefix).ok);
    const auto& children = controller.Qvu().root.children;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].kind, QvuNode::Slider);
    EXPECT_EQ(children[1].kind, QvuNode::Knob);
}

TEST(SliceImportTest, FailuresChangeNothing) {
    TestFolder folder;
    // The size of 10 differs from the 400 of a new project, so a size applied before a later
    // failure would show.
    const std::string manifest = folder.Write("UI Generation/Ui Elements/s.manifest.json", R"({"imageSize": [10, 10]})");
    const std::string report = folder.Write("out/slice-report.json", "[]");
    const std::string badJson = folder.Write("out/bad.json", "[1,]");
    const std::string object = folder.Write("out/object.json", R"({"controls": []})");
    // Only the path is formed and no file is written, so opening it must fail.
    const std::string missing = folder / "out/missing.json";
    struct Case { const char* name; std::string manifest; std::string report; const char* message; int32_t code; };
    // In [1,] the bracket at offset 3 stands where a value is due. The row with a broken manifest
    // and a missing report expects the open error, which proves that both files are read before
    // parsing starts.
    const Case kCases[] = {
        {"missing manifest", missing, report, "cannot open for read", 1},
        {"missing report", manifest, missing, "cannot open for read", 1},
        {"manifest not JSON", badJson, report, "invalid value at offset 3", 0},
        {"report not JSON", manifest, badJson, "invalid value at offset 3", 0},
        {"both files are read before either is parsed", badJson, missing, "cannot open for read", 1},
        {"report not an array", manifest, object, "slice-report must be a JSON array", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh design for each row keeps a change made by one failure from hiding or causing
        // another.
        DesignerController controller;
        PrepareDesign(controller);
        auto result = controller.ImportSliceManifest(Path(c.manifest), Path(c.report), kShellPrefix);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.message, c.message);
        EXPECT_EQ(result.error.code, c.code);
        // Children, size, widget tree and view model are all checked, since a failed import may
        // not have touched any of them.
        ASSERT_EQ(controller.Qvu().root.children.size(), 1u);
        EXPECT_EQ(controller.Qvu().root.children[0].text, "Old");
        EXPECT_EQ(controller.Qvu().root.w, 400.0f);
        EXPECT_NE(controller.RootWidget(), nullptr);
        EXPECT_FALSE(controller.ViewModelDirty());
    }
}

TEST(SliceImportTest, BackgroundOnlyOrNothing) {
    TestFolder folder;
    const Path report(folder.Write("out/slice-report.json", "[]"));
    const Path withBackground(folder.Write("a/Ui Elements/s.manifest.json", R"({"imageSize": [1072, 624]})"));
    // The background is looked for in the folder next to the manifest's own. The .gif has the
    // lower number but is not taken, so the .jpeg must win.
    folder.Write("a/Ui Backgrounds/Panel-bg-1.jpeg", "");
    folder.Write("a/Ui Backgrounds/Panel-bg-0.gif", "");
    // An array is accepted as a manifest and merely holds no size or controls, whereas the report
    // has to be an array.
    const Path withoutBackground(folder.Write("b/Ui Elements/s.manifest.json", "[]"));
    // Lacks the "-bg-" part that the chosen file above has, so it is not taken as a background.
    folder.Write("b/Ui Backgrounds/Panel.png", "");

    DesignerController controller;
    PrepareDesign(controller);
    auto result = controller.ImportSliceManifest(withBackground, report, kShellPrefix);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, 1u);
    ASSERT_EQ(controller.Qvu().root.children.size(), 1u);
    const QvuNode& background = controller.Qvu().root.children[0];
    EXPECT_EQ(background.kind, QvuNode::Image);
    // The stored path is built from the prefix and not from the real folder, which is called "a"
    // here.
    EXPECT_EQ(background.image, "UI Generation/Ui Backgrounds/Panel-bg-1.jpeg");
    EXPECT_EQ(background.w, 1072.0f);
    EXPECT_EQ(background.h, 624.0f);
    // The background is not tied to a parameter, hence -1, and it covers the full image size.
    EXPECT_EQ(background.parameterIndex, -1);

    // Restores the label and the widget tree, to show that an import that finds nothing still
    // succeeds and clears them.
    PrepareDesign(controller);
    result = controller.ImportSliceManifest(withoutBackground, report, kShellPrefix);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, 0u);
    EXPECT_TRUE(controller.Qvu().root.children.empty());
    EXPECT_EQ(controller.RootWidget(), nullptr);
    EXPECT_TRUE(controller.ViewModelDirty());
}

TEST(SliceImportTest, ImagePrefixes) {
    struct Case { const char* name; const char* prefix; const char* control; const char* background; };
    // Trailing separators are removed before the file name is joined on. A backslash also
    // separates, so the parent of the third prefix is found, but the control path keeps it as
    // written. An empty prefix has an empty parent, which leaves the slash at the front of the
    // background path.
    constexpr Case kCases[] = {
        {"shell prefix", "UI Generation/Custom Ui Elements", "UI Generation/Custom Ui Elements/gain.png",
         "UI Generation/Ui Backgrounds/Synth-bg-10.png"},
        {"trailing separators", "UI Generation/Custom Ui Elements//\\", "UI Generation/Custom Ui Elements/gain.png",
         "UI Generation/Ui Backgrounds/Synth-bg-10.png"},
        {"backslashes", "UI Generation\\Custom Ui Elements", "UI Generation\\Custom Ui Elements/gain.png",
         "UI Generation/Ui Backgrounds/Synth-bg-10.png"},
        {"empty", "", "gain.png", "/Ui Backgrounds/Synth-bg-10.png"},
    };
    TestFolder folder;
    const Path report(folder.Write("slice-report.json",
                                   R"([{"name": "gain", "type": "knob", "file": "gain.png", "box": [0, 0, 8, 8]}])"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DesignerController controller;
        controller.NewProject("Synth");
        auto result = controller.ImportSliceManifest(Path(Fixture("Ui Elements/Synth.manifest.json")), report, c.prefix);
        ASSERT_TRUE(result.ok);
        // The background comes first and the control after it. The background is found through the
        // fixture's manifest, the control comes from the report above.
        ASSERT_EQ(controller.Qvu().root.children.size(), 2u);
        EXPECT_EQ(controller.Qvu().root.children[0].image, c.background);
        EXPECT_EQ(controller.Qvu().root.children[1].image, c.control);
    }
}

TEST(SliceImportTest, FileMustBeABareName) {
    struct Case { const char* file; bool imported; };
    // A name with a slash or backslash, or one that is just "." or "..", is skipped; dots at the
    // start of a longer name do no harm. The backslashes are doubled twice, for C++ and for JSON,
    // so the importer sees a single one.
    constexpr Case kCases[] = {
        {"gain.png", true},      {"..gain.png", true},    {"../gain.png", false}, {"sub/gain.png", false},
        {"sub\\\\gain.png", false}, {"/etc/passwd", false}, {".", false},         {"..", false},
        {"C:\\\\gain.png", false},
    };
    TestFolder folder;
    const Path manifest(folder.Write("m/s.manifest.json", "{}"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const Path report(folder.Write("slice-report.json", std::string(R"([{"name": "gain", "type": "knob", "file": ")") +
                                                                c.file + R"(", "box": [0, 0, 8, 8]}])"));
        DesignerController controller;
        controller.NewProject("Synth");
        auto result = controller.ImportSliceManifest(manifest, report, kShellPrefix);
        // A refused name is not an error: the entry is left out and the import reports 0 nodes.
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.value, c.imported ? 1u : 0u);
        EXPECT_EQ(controller.Qvu().root.children.size(), c.imported ? 1u : 0u);
    }
}

TEST(SliceImportTest, DefaultsAreClampedAndNormalised) {
    struct Case { const char* name; const char* range; float minValue; float maxValue; float defaultValue; };
    // The default is clamped to the range and scaled to 0 to 1: 35 of 100 gives 0.35 and 150 gives
    // 1. Without a default, or when max is not above min, 0.5 is used, which also avoids a
    // division by zero. Values of the wrong kind count as absent and give the range 0 to 1.
    const Case kCases[] = {
        {"inside", R"("min": 0, "max": 100, "default": 35)", 0, 100, 0.35f},
        {"above", R"("min": 0, "max": 100, "default": 150)", 0, 100, 1},
        {"below", R"("min": 0, "max": 100, "default": -5)", 0, 100, 0},
        {"absent", R"("min": 0, "max": 100)", 0, 100, 0.5f},
        {"empty range", R"("min": 10, "max": 10, "default": 10)", 10, 10, 0.5f},
        {"reversed range", R"("min": 10, "max": 0, "default": 5)", 10, 0, 0.5f},
        {"wrong kinds", R"("min": "0", "max": null, "default": true)", 0, 1, 0.5f},
        {"infinite default", R"("min": -1, "max": 1, "default": 1e999)", -1, 1, 1},
    };
    TestFolder folder;
    const Path report(folder.Write("slice-report.json",
                                   R"([{"name": "k", "type": "knob", "file": "k.png", "box": [0, 0, 8, 8]}])"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The row's text is pasted in after the name. The control has no type of its own, so the
        // knob comes from the report.
        const Path manifest(folder.Write("m/s.manifest.json",
                                         std::string(R"({"controls": [{"name": "k", )") + c.range + "}]}"));
        DesignerController controller;
        controller.NewProject("Synth");
        ASSERT_TRUE(controller.ImportSliceManifest(manifest, report, kShellPrefix).ok);
        const QvuNode& knob = controller.Qvu().root.children.at(0);
        EXPECT_EQ(knob.minValue, c.minValue);
        EXPECT_EQ(knob.maxValue, c.maxValue);
        EXPECT_EQ(knob.defaultValue, c.defaultValue);
    }
}

TEST(SliceImportTest, HugeNumbersStayFiniteAndTheProjectReloads) {
    TestFolder folder;
    // 1e999 is too large for a double and 1e39 too large for a float; both have to end at FLT_MAX
    // with their sign kept. JSON has no notation for infinity, so such a value could not be saved
    // and read again.
    const Path manifest(folder.Write("UI Generation/Ui Elements/s.manifest.json", R"({
        "imageSize": [1e300, 1e999],
        "controls": [{"name": "k", "min": -1e999, "max": 1e39, "default": 1e308, "step": 1e999}]
    })"));
    const Path report(folder.Write("out/slice-report.json",
                                   R"([{"name": "k", "type": "slider", "file": "k.png", "box": [1e39, -1e39, 1e999, -1e999],
                                        "pivotRel": [1e40, 2]}])"));
    DesignerController controller;
    controller.NewProject("Synth");
    ASSERT_TRUE(controller.ImportSliceManifest(manifest, report, kShellPrefix).ok);
    const QvuNode& root = controller.Qvu().root;
    EXPECT_EQ(root.w, FLT_MAX);
    EXPECT_EQ(root.h, FLT_MAX);
    const QvuNode& slider = root.children.at(0);
    EXPECT_EQ(slider.x, FLT_MAX);
    EXPECT_EQ(slider.y, -FLT_MAX);
    EXPECT_EQ(slider.w, FLT_MAX);
    // A negative height is only limited in size and is not turned into 0.
    EXPECT_EQ(slider.h, -FLT_MAX);
    EXPECT_EQ(slider.minValue, -FLT_MAX);
    EXPECT_EQ(slider.maxValue, FLT_MAX);
    // The range is twice FLT_MAX wide, which overflows a float to infinity. The default, clamped
    // to the maximum, must still come out as exactly 1.
    EXPECT_EQ(slider.defaultValue, 1.0f);
    EXPECT_EQ(slider.stepValue, FLT_MAX);
    EXPECT_EQ(slider.pivotX, FLT_MAX);

    const Path project(folder / "Synth.qvproj");
    ASSERT_TRUE(controller.SaveProject(project).ok);
    // A second controller starts without the imported nodes, so the value checked below can only
    // come from the saved file.
    DesignerController reloaded;
    auto loaded = reloaded.LoadProject(project);
    ASSERT_TRUE(loaded.ok) << loaded.error.message;
    EXPECT_EQ(reloaded.Qvu().root.children.at(0).maxValue, FLT_MAX);
}

} // namespace
} // namespace qv::designer
