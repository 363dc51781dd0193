// A generated interface tree travels from the variation history into the
// project file, as when the user picks a variation and saves the project.

#include <string>

#include <gtest/gtest.h>

#include "ai/DefaultHeuristicDecomposer.h"
#include "ai/GenerationSession.h"
#include "project/DesignerController.h"
#include "tests/ai/TestDoubles.h"
#include "tests/support/TestFiles.h"

namespace {

// Compares two trees node by node with exact equality, numbers included. The path grows with the
// depth, so a mismatch in the fourth child of the root is reported under "history/3".
void ExpectSameNode(const qv::QvuNode& actual, const qv::QvuNode& expected, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.w, expected.w);
    EXPECT_EQ(actual.h, expected.h);
    EXPECT_EQ(actual.background, expected.background);
    EXPECT_EQ(actual.foreground, expected.foreground);
    EXPECT_EQ(actual.fontSize, expected.fontSize);
    EXPECT_EQ(actual.text, expected.text);
    EXPECT_EQ(actual.parameterIndex, expected.parameterIndex);
    EXPECT_EQ(actual.minValue, expected.minValue);
    EXPECT_EQ(actual.maxValue, expected.maxValue);
    EXPECT_EQ(actual.defaultValue, expected.defaultValue);
    EXPECT_EQ(actual.stepValue, expected.stepValue);
    EXPECT_EQ(actual.unit, expected.unit);
    EXPECT_EQ(actual.image, expected.image);
    EXPECT_EQ(actual.pivotX, expected.pivotX);
    EXPECT_EQ(actual.pivotY, expected.pivotY);
    // This has to stop the function when the counts differ, since the loop below indexes both
    // lists by the same position.
    ASSERT_EQ(actual.children.size(), expected.children.size());
    for (size_t i = 0; i < actual.children.size(); ++i)
        ExpectSameNode(actual.children[i], expected.children[i], where + "/" + std::to_string(i));
}

TEST(HistoryProjectRoundTripTest, GeneratedTreeSurvivesHistoryAndProjectFile) {
    // The shell's set-up: 16 knobs laid out in its blank 3:2 frame, 360 wide.
    qv::ai::testing::CountingProvider provider;
    qv::ai::testing::ScriptedDecoder frame;
    qv::ai::DefaultHeuristicDecomposer decomposer;
    qv::ai::AiPipeline pipeline{provider, decomposer, qv::ai::DecomposeHint{16, true}};
    pipeline.imageDecoder = frame.Function();
    qv::ai::GenerationSession session{pipeline};
    // The requested 1536 by 1024 has the same 3:2 shape as the decoder's 360 by 240 image, but
    // only the decoded image's size comes from the double.
    auto id = session.Generate("warm analog synth panel", "", 1536, 1024, "", {}, 3);
    ASSERT_TRUE(id.ok) << id.error.message;
    // A copy of the tree serves as the reference for both later comparisons, apart from the
    // session that made it.
    const qv::QvuTree generated = session.Find(id.value)->tree;
    // The root and its 16 knobs make 17 nodes. The last knob, at index 15, is bound to parameter
    // 15, as both count from zero.
    ASSERT_EQ(generated.CountNodes(), 17u);
    EXPECT_EQ(generated.root.children[15].kind, qv::QvuNode::Knob);
    EXPECT_EQ(generated.root.children[15].parameterIndex, 15);

    qv::test::TempFolder folder;
    const qv::Path history(folder / "Synth.aigen");
    ASSERT_TRUE(session.Save(history).ok);
    // A second session does the loading, so the tree can only have come from the file.
    qv::ai::GenerationSession reloaded{pipeline};
    auto loaded = reloaded.Load(history);
    ASSERT_TRUE(loaded.ok) << loaded.error.message;
    ASSERT_EQ(reloaded.Variations().size(), 1u);
    ExpectSameNode(reloaded.Variations()[0].tree.root, generated.root, "history");

    qv::designer::DesignerController controller;
    controller.NewProject("Synth");
    controller.SetQvu(reloaded.Variations()[0].tree);
    // False is expected here: with the generated tree set, the controller has no starter parameter
    // to add.
    EXPECT_FALSE(controller.EnsureStarterParameter());
    const qv::Path projectFile(folder / "Synth.qvproj");
    ASSERT_TRUE(controller.SaveProject(projectFile).ok);
    // As with the history, a fresh controller makes sure the tree is read from disk.
    qv::designer::DesignerController reopened;
    auto opened = reopened.LoadProject(projectFile);
    ASSERT_TRUE(opened.ok) << opened.error.message;
    ExpectSameNode(reopened.Qvu().root, generated.root, "project");

    // The same JSON form sits in both files.
    auto historyText = qv::Json::Parse(qv::test::ReadFile(folder / "Synth.aigen"));
    auto projectText = qv::Json::Parse(qv::test::ReadFile(folder / "Synth.qvproj"));
    // Both parses must have succeeded before their values are searched below.
    ASSERT_TRUE(historyText.ok && projectText.ok);
    EXPECT_EQ(historyText.value.Find("variations")->items[0].Find("qvu")->Dump(true),
              projectText.value.Find("qvu")->Dump(true));
}

} // namespace
