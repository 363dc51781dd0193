/*
 * Holds MergeFast to the results of MergeReference: both get a copy of the same components and the
 * same mergeDist, work in place, and must agree in every field once SortComponents has put the
 * lists in order. One test does this on random sheets, the other on two regions that share a
 * corner.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tools/slice/Components.h"

namespace qv::slice {
namespace {

std::vector<Comp> RandomComponents(std::mt19937& rng, int count, int extent) {
    std::uniform_int_distribution<int> position(0, extent - 1);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> smallSize(1, 6);
    // The range is valid only from an extent of 32 up; the test's smallest, 64, gives 8 to 16.
    std::uniform_int_distribution<int> largeSize(8, extent / 4);
    std::vector<Comp> comps;
    for (int i = 0; i < count; ++i) {
        // Mostly specks and small parts, some large boxes that nest others.
        const int k = kind(rng);
        const int w = k < 8 ? smallSize(rng) : largeSize(rng);
        const int h = k < 8 ? smallSize(rng) : largeSize(rng);
        Comp c;
        c.minX = position(rng);
        c.minY = position(rng);
        // The far corner is inclusive, so a width of 1 gives maxX equal to minX.
        c.maxX = c.minX + w - 1;
        c.maxY = c.minY + h - 1;
        c.pixels = 1 + (w * h) / 2;
        // Whole numbers far below 2^53 add without rounding in any order, which lets ExpectSame
        // compare the sums exactly.
        c.sumX = static_cast<double>(c.minX) * c.pixels;
        c.sumY = static_cast<double>(c.maxY) * c.pixels;
        comps.push_back(c);
    }
    return comps;
}

void ExpectSame(const std::vector<Comp>& a, const std::vector<Comp>& b) {
    // A size mismatch ends this function before b is indexed past its end.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].minX, b[i].minX);
        EXPECT_EQ(a[i].minY, b[i].minY);
        EXPECT_EQ(a[i].maxX, b[i].maxX);
        EXPECT_EQ(a[i].maxY, b[i].maxY);
        EXPECT_EQ(a[i].pixels, b[i].pixels);
        EXPECT_EQ(a[i].sumX, b[i].sumX);
        EXPECT_EQ(a[i].sumY, b[i].sumY);
    }
}

TEST(SliceMergeTest, FastMergeMatchesTheReferenceOnRandomSheets) {
    std::mt19937 rng(20261219);
    const int32_t distances[] = {INT32_MIN, -200, -7, -4, -2, -1, 0, 1, 2, 3, 8, 16, 17, 40, 1000};
    std::uniform_int_distribution<int> count(100, 400);
    std::uniform_int_distribution<int> extent(64, 1200);
    int merged = 0;
    for (int trial = 0; trial < 60; ++trial) {
        // 60 trials over 15 distances use each one four times.
        const int32_t mergeDist = distances[trial % std::size(distances)];
        SCOPED_TRACE(testing::Message() << "trial " << trial << " mergeDist " << mergeDist);
        std::vector<Comp> reference = RandomComponents(rng, count(rng), extent(rng));
        std::vector<Comp> fast = reference;
        MergeReference(reference, mergeDist);
        MergeFast(fast, mergeDist);
        // Every sheet starts with at least 100 components, so a smaller count proves that some
        // were joined.
        merged += fast.size() < 100;
        SortComponents(reference);
        SortComponents(fast);
        ExpectSame(reference, fast);
    }
    // The trials must include sheets where chains collapse.
    EXPECT_GT(merged, 5);
}

TEST(SliceMergeTest, CornerTiesKeepTheOrderOfDiscovery) {
    // Equal corners survive only at mergeDist -2 or less; both merges keep
    // the earlier region first.
    std::vector<Comp> comps(3);
    comps[0] = {5, 5, 5, 5, 1, 5, 5};
    comps[1] = {5, 5, 9, 9, 25, 175, 175};
    // Last in the input but first by corner, so the sort has to move it ahead of the tied pair
    // without swapping them.
    comps[2] = {0, 0, 0, 0, 1, 0, 0};
    std::vector<Comp> fast = comps;
    MergeReference(comps, -4);
    MergeFast(fast, -4);
    SortComponents(comps);
    SortComponents(fast);
    ExpectSame(comps, fast);
    ASSERT_EQ(fast.size(), 3u);
    EXPECT_EQ(fast[1].pixels, 1);
    EXPECT_EQ(fast[2].pixels, 25);
}

} // namespace
} // namespace qv::slice
