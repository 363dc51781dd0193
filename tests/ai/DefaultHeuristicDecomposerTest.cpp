/*
 * Checks the decomposer that fills an image's area with a grid of controls, using only the image's
 * size and the hint. One table pins the layout by the first, second and last box, another lists
 * sizes that must be refused, and the final test compares two runs of the same decomposer to show
 * that neither the pixels nor an earlier call change the result.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "ai/DefaultHeuristicDecomposer.h"

namespace {

// Leaves the pixels empty, which is enough because the layout depends on the size alone.
qv::gfx::Image Frame(int32_t width, int32_t height) {
    qv::gfx::Image image;
    image.width = width;
    image.height = height;
    return image;
}

struct Box {
    float x, y, w, h;
};

TEST(DefaultHeuristicDecomposerTest, LaysARowMajorGrid) {
    struct Case {
        const char* name;
        int32_t controlCount;
        bool preferKnobs;
        size_t expectedCount;
        Box first, second, last;
    };
    // The boxes fit an inset of 15 percent of the shorter cell side. For 5 controls the cells are
    // 120 x 120, the inset is 18 and the box 84 wide; the fifth lies in the second column and row,
    // at 120 + 18 = 138. Counts below 1 act as 1.
    const Case cases[] = {
        {"16 knobs: cells of 90 x 60", 16, true, 16, {9, 9, 72, 42}, {99, 9, 72, 42}, {279, 189, 72, 42}},
        {"16 sliders", 16, false, 16, {9, 9, 72, 42}, {99, 9, 72, 42}, {279, 189, 72, 42}},
        {"5: 3 columns and 2 rows", 5, true, 5, {18, 18, 84, 84}, {138, 18, 84, 84}, {138, 138, 84, 84}},
        {"0 gives one control", 0, true, 1, {36, 36, 288, 168}, {36, 36, 288, 168}, {36, 36, 288, 168}},
        {"-3 gives one control", -3, true, 1, {36, 36, 288, 168}, {36, 36, 288, 168}, {36, 36, 288, 168}},
        {"1 control", 1, false, 1, {36, 36, 288, 168}, {36, 36, 288, 168}, {36, 36, 288, 168}},
        {"4096 controls: 64 x 64 cells of 5.625 x 3.75", 4096, true, 4096, {0.5625f, 0.5625f, 4.5f, 2.625f},
         {6.1875f, 0.5625f, 4.5f, 2.625f}, {354.9375f, 236.8125f, 4.5f, 2.625f}},
        {"4097 is bounded to 4096", 4097, true, 4096, {0.5625f, 0.5625f, 4.5f, 2.625f},
         {6.1875f, 0.5625f, 4.5f, 2.625f}, {354.9375f, 236.8125f, 4.5f, 2.625f}},
        {"2^31 - 1 is bounded to 4096", INT32_MAX, true, 4096, {0.5625f, 0.5625f, 4.5f, 2.625f},
         {6.1875f, 0.5625f, 4.5f, 2.625f}, {354.9375f, 236.8125f, 4.5f, 2.625f}},
    };
    qv::ai::DefaultHeuristicDecomposer decomposer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = decomposer.Decompose(Frame(360, 240), {c.controlCount, c.preferKnobs});
        ASSERT_TRUE(result.ok) << result.error.message;
        const qv::QvuNode& root = result.value.root;
        // Kinds are compared as numbers: 0 is Panel, and further down 4 is Knob and 2 is Slider.
        EXPECT_EQ(root.kind, 0);
        EXPECT_EQ(root.parameterIndex, -1);
        EXPECT_FLOAT_EQ(root.x, 0);
        EXPECT_FLOAT_EQ(root.y, 0);
        EXPECT_FLOAT_EQ(root.w, 360);
        EXPECT_FLOAT_EQ(root.h, 240);
        ASSERT_EQ(root.children.size(), c.expectedCount);
        for (size_t i = 0; i < root.children.size(); ++i) {
            const qv::QvuNode& control = root.children[i];
            EXPECT_EQ(control.kind, c.preferKnobs ? 4 : 2);
            // The index equals the grid position, so no two siblings share one, as the pipeline
            // requires.
            EXPECT_EQ(control.parameterIndex, static_cast<int32_t>(i));
            EXPECT_FLOAT_EQ(control.minValue, 0);
            EXPECT_FLOAT_EQ(control.maxValue, 100);
            EXPECT_FLOAT_EQ(control.defaultValue, 0.5f);
            EXPECT_FLOAT_EQ(control.stepValue, 0);
            EXPECT_TRUE(control.text.empty());
            EXPECT_TRUE(control.children.empty());
        }
        auto expectBox = [](const qv::QvuNode& node, const Box& box) {
            EXPECT_FLOAT_EQ(node.x, box.x);
            EXPECT_FLOAT_EQ(node.y, box.y);
            EXPECT_FLOAT_EQ(node.w, box.w);
            EXPECT_FLOAT_EQ(node.h, box.h);
        };
        expectBox(root.children.front(), c.first);
        // With a single control there is no second child, so the first is checked again.
        expectBox(root.children[root.children.size() > 1 ? 1 : 0], c.second);
        expectBox(root.children.back(), c.last);
    }
}

TEST(DefaultHeuristicDecomposerTest, RejectsImagesWithoutArea) {
    struct Case {
        const char* name;
        int32_t width, height;
    };
    const Case cases[] = {{"zero width", 0, 240}, {"zero height", 360, 0}, {"negative size", -4, 240}};
    qv::ai::DefaultHeuristicDecomposer decomposer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = decomposer.Decompose(Frame(c.width, c.height), {16, true});
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error.message, "cannot decompose an invalid image");
        EXPECT_EQ(result.error.code, 0);
        EXPECT_TRUE(result.value.root.children.empty());
    }
    // The smallest size with an area passes, even though 16 controls leave cells a quarter of a
    // pixel wide.
    EXPECT_TRUE(decomposer.Decompose(Frame(1, 1), {16, true}).ok);
}

TEST(DefaultHeuristicDecomposerTest, IgnoresPixelsAndKeepsNoState) {
    qv::ai::DefaultHeuristicDecomposer decomposer;
    qv::gfx::Image painted = Frame(360, 240);
    painted.pixels.assign(360 * 240, 0xFF0000FFu);
    auto first = decomposer.Decompose(Frame(360, 240), {3, true});
    // Same decomposer, size and hint as the call before; only the pixels differ.
    auto second = decomposer.Decompose(painted, {3, true});
    ASSERT_TRUE(first.ok && second.ok);
    // ToJson writes box values as whole numbers, but nothing is lost here: cells of 180 x 120 with
    // an inset of 18 give whole boxes.
    EXPECT_EQ(first.value.root.ToJson().Dump(false), second.value.root.ToJson().Dump(false));
    // 3 controls: 2 columns, 2 rows, the last row partly empty.
    ASSERT_EQ(first.value.root.children.size(), 3u);
    // The third control starts the second row: the same x as the first, and a y of 138 against 18.
    EXPECT_FLOAT_EQ(first.value.root.children[2].x, first.value.root.children[0].x);
    EXPECT_GT(first.value.root.children[2].y, first.value.root.children[0].y);
}

} // namespace
