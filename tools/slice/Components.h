#pragma once

#include <cstdint>
#include <vector>

namespace qv::slice {

// One opaque region; all four bounds are inclusive.
struct Comp {
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t maxX = 0;
    int32_t maxY = 0;
    int32_t pixels = 0;
    double sumX = 0;
    double sumY = 0;
};

// The 4-connected fill from `seed` over the cells that `isFree` accepts. A
// cell is claimed when it is pushed, so no cell is pushed twice; `count` sees
// each cell of the region once, as it is popped. The stack is the caller's so
// that its storage is reused from one region to the next.
template <typename IsFree, typename Claim, typename Count>
void Fill4(int32_t seed, int32_t width, int32_t height, std::vector<int32_t>& stack, IsFree isFree, Claim claim,
           Count count) {
    claim(seed);
    stack.push_back(seed);
    while (!stack.empty()) {
        const int32_t p = stack.back();
        stack.pop_back();
        const int32_t y = p / width;
        const int32_t x = p - y * width;
        if (x > 0 && isFree(p - 1)) {
            claim(p - 1);
            stack.push_back(p - 1);
        }
        if (x + 1 < width && isFree(p + 1)) {
            claim(p + 1);
            stack.push_back(p + 1);
        }
        if (y > 0 && isFree(p - width)) {
            claim(p - width);
            stack.push_back(p - width);
        }
        if (y + 1 < height && isFree(p + width)) {
            claim(p + width);
            stack.push_back(p + width);
        }
        count(x, y);
    }
}

// Consumes `marks` (1 for a marked pixel not yet visited, else 0; visiting
// clears it) and returns the regions in the order of discovery.
std::vector<Comp> FindComponents(std::vector<uint8_t>& marks, int32_t width, int32_t height);

// Merges close components to a fixpoint by rescanning all pairs after every
// merge. Cubic in the number of components; kept as the reference.
void MergeReference(std::vector<Comp>& comps, int32_t mergeDist);

// The same partition as MergeReference, with the survivors in the same order,
// found through a spatial grid.
void MergeFast(std::vector<Comp>& comps, int32_t mergeDist);

// Top edge first, then left edge.
void SortComponents(std::vector<Comp>& comps);

} // namespace qv::slice
