/*
 * Pins down how a DesignerController keeps its project, QVU tree, built widgets, parameters, view
 * model and range findings in step. NewProject, SetQvu and a successful load replace the tree,
 * drop the built widgets and mark the view model stale, while edits through the mutable Qvu()
 * leave widgets and view model as they are. A table runs single actions from one common design;
 * the tests around it cover bundle ids, the starter knob, project files written and read back, and
 * failures that must leave memory and disk unchanged.
 */
#include "project/DesignerController.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "project/ExportValidation.h"
#include "tests/project/DesignerTestFolder.h"

namespace qv::designer {
namespace {

using testing::TestFolder;

// The geometry is fixed because the tests using it look at kinds, counts and bindings, not at
// layout. A parameterIndex of -1 leaves the node unbound, as for a label.
QvuNode Child(int32_t kind, int32_t parameterIndex, const char* text) {
    QvuNode node;
    node.kind = kind;
    node.x = 10;
    node.y = 10;
    node.w = 50;
    node.h = 50;
    node.parameterIndex = parameterIndex;
    node.text = text;
    return node;
}

// Sets just the root's size and children; its kind stays the default. The default 640 x 480
// differs from the 400 x 300 of a new project, so a width check tells which tree is in place.
QvuTree TreeWith(std::initializer_list<QvuNode> children, float w = 640, float h = 480) {
    QvuTree tree;
    tree.root.w = w;
    tree.root.h = h;
    tree.root.children = children;
    return tree;
}

// A project file written by another controller: name "Saved", two children.
std::string WriteSavedProject(const TestFolder& folder) {
    DesignerController other;
    other.NewProject("Saved");
    other.SetQvu(TreeWith({Child(QvuNode::Slider, 0, "Mix"), Child(QvuNode::Label, -1, "Title")}));
    const std::string path = folder / "saved.qvproj";
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not compile
    // in a function that returns a string.
    EXPECT_TRUE(other.SaveProject(Path(path)).ok);
    return path;
}

TEST(DesignerControllerTest, ConstructionAndNewProject) {
    DesignerController controller;
    // Before NewProject the root has no size, yet one parameter already exists at its middle value
    // and the view model counts as stale.
    EXPECT_EQ(controller.Qvu().root.w, 0.0f);
    EXPECT_TRUE(controller.ViewModelDirty());
    ASSERT_EQ(controller.Parameters().size(), 1u);
    EXPECT_EQ(controller.Parameters()[0]->GetNormalized(), 0.5f);

    controller.NewProject("Untitled");
    const auto& description = controller.Project().description;
    EXPECT_EQ(description.name, "Untitled");
    EXPECT_EQ(description.vendor, "Quorvel");
    EXPECT_EQ(description.bundleId, "com.quorvel.untitled");
    EXPECT_EQ(description.uniqueId, "QvPl");
    const QvuNode& root = controller.Qvu().root;
    EXPECT_EQ(root.kind, QvuNode::Panel);
    EXPECT_EQ(root.w, 400.0f);
    EXPECT_EQ(root.h, 300.0f);
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(controller.RootWidget(), nullptr);
}

TEST(DesignerControllerTest, NewProjectDerivesABundleIdTheExportAccepts) {
    struct Case { const char* name; const char* bundleId; };
    // Letters are lowered, and a run of other characters becomes one hyphen, dropped at either
    // end: "My  Synth!" gives my-synth, and the dot in "Pad v1.2" gives v1-2. The two UTF-8 bytes
    // that open the last name count as such characters, so the id starts at "rger". A name with
    // nothing usable falls back to "plugin".
    constexpr Case kCases[] = {
        {"Tape Echo", "com.quorvel.tape-echo"},
        {"My  Synth!", "com.quorvel.my-synth"},
        {"Pad v1.2", "com.quorvel.pad-v1-2"},
        {" -Lead- ", "com.quorvel.lead"},
        {"", "com.quorvel.plugin"},
        {"!!!", "com.quorvel.plugin"},
        {"\xC3\x84rger-2", "com.quorvel.rger-2"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DesignerController controller;
        controller.NewProject(c.name);
        const auto& description = controller.Project().description;
        EXPECT_EQ(description.name, c.name);
        EXPECT_EQ(description.bundleId, c.bundleId);
        const auto issues = qv::plugin::ValidateExport(description).issues;
        // Counts these two findings alone, so that others reported for a fresh description do not
        // fail a test about bundle ids.
        for (const auto issue : {qv::plugin::ExportIssue::BadBundleId, qv::plugin::ExportIssue::MissingBundleId})
            EXPECT_EQ(std::count(issues.begin(), issues.end(), issue), 0);
    }
}

// Every row starts from the same design: project "Before", a bound button and
// a label, a built widget tree (bound 1) and a current view model.
TEST(DesignerControllerTest, StateTransitions) {
    // The fields after act are the state expected once it has run; widgetTree says whether a built
    // root widget exists.
    struct Row {
        const char* name;
        std::function<void(DesignerController&, const TestFolder&)> act;
        const char* projectName;
        size_t rootChildren;
        float rootWidth;
        bool widgetTree;
        uint32_t boundCount;
        size_t parameters;
        bool viewModelDirty;
    };
    const Row kRows[] = {
        {"new project", [](DesignerController& c, const TestFolder&) { c.NewProject("Fresh"); },
         "Fresh", 0, 400, false, 0, 1, true},
        {"load",
         [](DesignerController& c, const TestFolder& f) {
             EXPECT_TRUE(c.LoadProject(Path(WriteSavedProject(f))).ok);
         },
         "Saved", 2, 640, false, 0, 1, true},
        {"failed load: missing file",
         [](DesignerController& c, const TestFolder& f) {
             // A load that fails must change nothing, so this row and the next two expect the
             // starting state in full, including the built widgets and the clean view model.
             auto result = c.LoadProject(Path(f / "missing.qvproj"));
             EXPECT_EQ(result.error.message, "cannot open for read");
         },
         "Before", 2, 640, true, 1, 1, false},
        {"failed load: bad tree after a good project",
         [](DesignerController& c, const TestFolder& f) {
             // The description is valid and the fault lies in the tree, an array instead of an
             // object. The name staying "Before" shows that the project half is not taken over
             // until the tree has parsed too.
             const std::string path = f.Write("bad.qvproj", R"({"description": {"name": "Other"}, "qvu": []})");
             auto result = c.LoadProject(Path(path));
             EXPECT_EQ(result.error.message, "QVU node must be a JSON object");
         },
         "Before", 2, 640, true, 1, 1, false},
        {"failed load: bad child",
         [](DesignerController& c, const TestFolder& f) {
             const std::string path = f.Write("child.qvproj", R"({"qvu": {"children": [1]}})");
             EXPECT_FALSE(c.LoadProject(Path(path)).ok);
         },
         "Before", 2, 640, true, 1, 1, false},
        {"save",
         [](DesignerController& c, const TestFolder& f) { EXPECT_TRUE(c.SaveProject(Path(f / "x.qvproj")).ok); },
         "Before", 2, 640, true, 1, 1, false},
        {"set tree",
         [](DesignerController& c, const TestFolder&) {
             // The knobs use indices 0 to 2, yet the parameter count stays 1: setting a tree does
             // not grow the parameters, building the widgets does.
             c.SetQvu(TreeWith({Child(QvuNode::Knob, 0, "A"), Child(QvuNode::Knob, 1, "B"),
                                Child(QvuNode::Knob, 2, "C")}, 800, 600));
         },
         "Before", 3, 800, false, 0, 1, true},
        {"set own tree", [](DesignerController& c, const TestFolder&) { c.SetQvu(c.Qvu()); },
         "Before", 2, 640, false, 0, 1, true},
        {"starter parameter added",
         [](DesignerController& c, const TestFolder&) { EXPECT_TRUE(c.EnsureStarterParameter()); },
         "Before", 3, 640, false, 0, 1, true},
        {"starter parameter not needed",
         [](DesignerController& c, const TestFolder&) {
             // The slider sits one level down and is unbound, and still makes the starter
             // unnecessary, so the search descends into children and goes by kind, not by index.
             // Nothing is appended, hence the widgets and view model stay.
             c.Qvu().root.children[1].children.push_back(Child(QvuNode::Slider, -1, "Deep"));
             EXPECT_FALSE(c.EnsureStarterParameter());
         },
         "Before", 2, 640, true, 1, 1, false},
        {"widget tree grows parameters",
         [](DesignerController& c, const TestFolder&) {
             // Index 2 needs three parameters, so the build grows the list from 1 to 3 although
             // index 1 is unused. Two nodes are bound, the button and this knob. The view model
             // stays clean because the push was an edit in place.
             c.Qvu().root.children.push_back(Child(QvuNode::Knob, 2, "Third"));
             c.BuildWidgetTree();
         },
         "Before", 3, 640, true, 2, 3, false},
        {"parameters survive a new project",
         [](DesignerController& c, const TestFolder&) {
             // Growing to three parameters first makes the difference visible: NewProject resets
             // the bindings to 0 but keeps the three parameters.
             c.Qvu().root.children.push_back(Child(QvuNode::Knob, 2, "Third"));
             c.BuildWidgetTree();
             c.NewProject("Fresh");
         },
         "Fresh", 0, 400, false, 0, 3, true},
        {"view model rebuilt",
         [](DesignerController& c, const TestFolder&) {
             // Setting the tree drops the widgets and marks the view model stale; the rebuild
             // clears the mark but does not bring the widgets back.
             c.SetQvu(c.Qvu());
             c.BuildViewModel();
         },
         "Before", 2, 640, false, 0, 1, false},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // A fresh folder and controller for each row keep the rows independent of their order.
        TestFolder folder;
        DesignerController c;
        c.NewProject("Before");
        c.SetQvu(TreeWith({Child(QvuNode::Button, 0, "Bypass"), Child(QvuNode::Label, -1, "Title")}));
        // Both builds must follow SetQvu, which would discard the widgets and mark the view model
        // stale again. Without them the rows could not tell a kept state from a dropped one.
        c.BuildWidgetTree();
        c.BuildViewModel();

        row.act(c, folder);

        EXPECT_EQ(c.Project().description.name, row.projectName);
        EXPECT_EQ(c.Qvu().root.children.size(), row.rootChildren);
        EXPECT_EQ(c.Qvu().root.w, row.rootWidth);
        EXPECT_EQ(c.RootWidget() != nullptr, row.widgetTree);
        EXPECT_EQ(c.BoundCount(), row.boundCount);
        EXPECT_EQ(c.Parameters().size(), row.parameters);
        EXPECT_EQ(c.ViewModelDirty(), row.viewModelDirty);
    }
}

TEST(DesignerControllerTest, StarterKnobIsAppendedOnce) {
    DesignerController controller;
    controller.NewProject("Untitled");
    ASSERT_TRUE(controller.EnsureStarterParameter());
    ASSERT_EQ(controller.Qvu().root.children.size(), 1u);
    // This reference points into the children vector, so it is last used before the calls below
    // that may change the tree.
    const QvuNode& knob = controller.Qvu().root.children[0];
    EXPECT_EQ(knob.kind, QvuNode::Knob);
    EXPECT_EQ(knob.x, 24.0f);
    EXPECT_EQ(knob.y, 24.0f);
    EXPECT_EQ(knob.w, 64.0f);
    EXPECT_EQ(knob.h, 64.0f);
    EXPECT_EQ(knob.text, "Gain");
    EXPECT_EQ(knob.parameterIndex, 0);
    EXPECT_EQ(knob.defaultValue, 0.5f);
    EXPECT_FALSE(controller.EnsureStarterParameter());
    EXPECT_EQ(controller.Qvu().root.children.size(), 1u);

    // A root that is itself a knob counts.
    QvuTree knobRoot;
    knobRoot.root.kind = QvuNode::Knob;
    controller.SetQvu(knobRoot);
    EXPECT_FALSE(controller.EnsureStarterParameter());
}

TEST(DesignerControllerTest, SaveThenLoadGivesBackProjectAndTree) {
    TestFolder folder;
    const Path path(folder / "Synth.qvproj");
    DesignerController saved;
    saved.NewProject("Synth");
    // The largest unsigned 32-bit value: a signed int or a float anywhere on the way through JSON
    // would change it.
    saved.Project().description.aaxProductId = 4294967295u;
    saved.Project().build.projectFolder = "/tmp/out";
    // The knob sits inside a panel and has several fields set away from their usual values, so the
    // round trip covers nesting and optional fields as well.
    QvuNode knob = Child(QvuNode::Knob, 3, "Cutoff");
    knob.maxValue = 100;
    knob.unit = "Hz";
    knob.image = "UI Generation/Custom Ui Elements/cutoff.png";
    knob.pivotX = 12;
    QvuNode group = Child(QvuNode::Panel, -1, "");
    group.children.push_back(knob);
    saved.SetQvu(TreeWith({group, Child(QvuNode::Label, -1, "Title")}, 1072, 624));
    ASSERT_TRUE(saved.SaveProject(path).ok);

    const std::string text = testing::ReadFile(path.Text());
    // The line break and four spaces match a key at the top level of the indented document, not
    // one of the same name deeper down.
    const size_t version = text.find("\n    \"version\"");
    const size_t description = text.find("\n    \"description\"");
    const size_t build = text.find("\n    \"build\"");
    const size_t qvu = text.find("\n    \"qvu\"");
    // Checking the last key is enough: a missing earlier key gives npos, the largest size_t, which
    // cannot be less than the next position, so the chain below fails.
    ASSERT_NE(qvu, std::string::npos);
    EXPECT_LT(version, description);
    EXPECT_LT(description, build);
    EXPECT_LT(build, qvu);

    DesignerController loaded;
    ASSERT_TRUE(loaded.LoadProject(path).ok);
    // Comparing the written JSON covers each field that gets saved without listing them here.
    EXPECT_EQ(loaded.Project().ToJson().Dump(true), saved.Project().ToJson().Dump(true));
    EXPECT_EQ(loaded.Qvu().root.ToJson().Dump(true), saved.Qvu().root.ToJson().Dump(true));
    EXPECT_EQ(loaded.Project().description.aaxProductId, 4294967295u);

    // Saving again replaces the file's whole content.
    loaded.NewProject("Other");
    // The second design has no children and so gives a shorter document; a tail left over from the
    // first would spoil the load that follows.
    ASSERT_TRUE(loaded.SaveProject(path).ok);
    DesignerController again;
    ASSERT_TRUE(again.LoadProject(path).ok);
    EXPECT_EQ(again.Project().description.name, "Other");
    EXPECT_TRUE(again.Qvu().root.children.empty());
}

TEST(DesignerControllerTest, LoadWithoutTreeGivesDefaultRootAndKeepsZeroWidth) {
    TestFolder folder;
    DesignerController controller;
    ASSERT_TRUE(controller.LoadProject(Path(folder.Write("plain.qvproj", R"({"version": 1})"))).ok);
    EXPECT_EQ(controller.Qvu().root.w, 400.0f);
    EXPECT_EQ(controller.Qvu().root.h, 300.0f);

    // The default size stands in for a missing tree, not for a zero: a width of 0 given in the
    // file is kept.
    ASSERT_TRUE(controller.LoadProject(Path(folder.Write("zero.qvproj", R"({"qvu": {"kind": "knob", "w": 0}})"))).ok);
    EXPECT_EQ(controller.Qvu().root.w, 0.0f);
    EXPECT_EQ(controller.Qvu().root.kind, QvuNode::Knob);
}

TEST(DesignerControllerTest, FailedSaveReturnsTheErrorAndKeepsWhatWasThere) {
    TestFolder folder;
    DesignerController controller;
    controller.NewProject("Synth");

    // A folder where the project file should go cannot be replaced.
    const std::string target = folder / "Synth.qvproj";
    std::filesystem::create_directories(target);
    // The file inside gives the check something to read, so a save that cleared or replaced the
    // folder would be noticed.
    folder.Write("Synth.qvproj/keep.txt", "kept");
    auto result = controller.SaveProject(Path(target));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.message.empty());
    EXPECT_EQ(testing::ReadFile(folder / "Synth.qvproj/keep.txt"), "kept");

    // Saving does not create missing parent folders; it fails and leaves none behind.
    EXPECT_FALSE(controller.SaveProject(Path(folder / "missing/Synth.qvproj")).ok);
    EXPECT_FALSE(std::filesystem::exists(folder.Root() / "missing"));
}

TEST(DesignerControllerTest, FailedSaveKeepsThePreviousFile) {
    TestFolder folder;
    const Path path(folder / "Synth.qvproj");
    DesignerController controller;
    controller.NewProject("Old");
    ASSERT_TRUE(controller.SaveProject(path).ok);
    const std::string previous = testing::ReadFile(path.Text());

    // A file-size limit below the document makes the write fail, as a full disk would.
    controller.NewProject("New");
    Result<void> saved;
    // 64 bytes is less than the project document needs, so the failure comes during writing, after
    // the file could be opened.
    qv::test::WithFileSizeLimit(64, [&] { saved = controller.SaveProject(path); });

    ASSERT_FALSE(saved.ok);
    EXPECT_EQ(saved.error.message, "write error");
    EXPECT_EQ(saved.error.code, 3);
    EXPECT_EQ(testing::ReadFile(path.Text()), previous);
    // One entry means the failed attempt left no partial or temporary file beside the old project.
    EXPECT_EQ(folder.EntryCount(), 1u);
}

// Edits in place do not mark the view model stale, so it is built only when
// an operation of the controller changed the tree.
TEST(DesignerControllerTest, ViewModelIsRebuiltOnlyWhenStale) {
    DesignerController controller;
    controller.NewProject("Synth");
    EXPECT_EQ(controller.BuildViewModel().width, 400.0f);
    // A root without children gives one item, for the root itself, and each child adds another.
    // This build also clears the stale mark, which the next step relies on.
    ASSERT_EQ(controller.BuildViewModel().items.size(), 1u);
    // The new child stays out of the view model until SetQvu, here given the controller's own
    // tree, marks it stale: the count goes from 1 to 2.
    controller.Qvu().root.children.push_back(QvuNode{});
    EXPECT_EQ(controller.BuildViewModel().items.size(), 1u);
    controller.SetQvu(controller.Qvu());
    EXPECT_EQ(controller.BuildViewModel().items.size(), 2u);
}

// The range findings follow every way the tree changes and are worked out
// again only then.
TEST(DesignerControllerTest, RangeFindingsAreWorkedOutOncePerChange) {
    QvuNode inverted = Child(QvuNode::Knob, 0, "Time");
    // A minimum of 5 above a maximum of 1 is an inverted range, which the check reports.
    inverted.minValue = 5;
    inverted.maxValue = 1;
    const std::vector<plugin::ExportIssue> bad{plugin::ExportIssue::BadParameterRange};
    DesignerController controller;
    controller.NewProject("Synth");
    EXPECT_TRUE(controller.ParameterRangeIssues().empty());
    // Taken after the first query, so the later counts are relative and do not depend on how many
    // checks the setup needed.
    const uint64_t checks = controller.RangeChecks();
    EXPECT_TRUE(controller.ParameterRangeIssues().empty());
    // Reads through the const overload, since the mutable Qvu() hands out a tree that may be
    // edited and so makes the findings stale.
    EXPECT_EQ(std::as_const(controller).Qvu().root.children.size(), 0u);
    EXPECT_EQ(controller.RangeChecks(), checks) << "nothing changed";

    controller.SetQvu(TreeWith({inverted}));
    EXPECT_EQ(controller.ParameterRangeIssues(), bad);
    controller.Qvu().root.children[0].maxValue = 9;
    EXPECT_TRUE(controller.ParameterRangeIssues().empty()) << "an edit in place";
    controller.Qvu().root.children.clear();
    ASSERT_TRUE(controller.EnsureStarterParameter());
    controller.ParameterRangeIssues();
    // Three queries after three rounds of change: the new tree, the edit in place, and the
    // clearing together with the starter knob. The last round changes the tree twice but costs one
    // check, because the work waits until the findings are asked for.
    EXPECT_EQ(controller.RangeChecks(), checks + 3);
    controller.NewProject("Again");
    controller.ParameterRangeIssues();
    EXPECT_EQ(controller.RangeChecks(), checks + 4);
}

} // namespace
} // namespace qv::designer
