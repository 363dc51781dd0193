/*
 * Builds a panel the size of the image and fills it row by row with equal cells, one control in
 * each, until the clamped control count is reached. Parameter indexes run from 0 in the same
 * order, so none repeats.
 */
#include "ai/DefaultHeuristicDecomposer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv::ai {

namespace {

// A design binds no parameter at or above 4096, so no panel shows more live
// controls; the bound also keeps any count from asking for gigabytes.
constexpr int64_t kMaxControls = 4096;

} // namespace

qv::Result<qv::QvuTree> DefaultHeuristicDecomposer::Decompose(const qv::gfx::Image& image,
                                                              const DecomposeHint& hint) {
    if (image.width < 1 || image.height < 1) return qv::Error{"cannot decompose an invalid image", 0};

    // A count of zero or less still gives one control.
    const int64_t n = std::clamp<int64_t>(hint.controlCount, 1, kMaxControls);
    // Columns are the square root rounded up, rows the quotient rounded up: 5 controls get 3
    // columns and 2 rows, with the last cell left empty.
    const int64_t cols =
        std::max<int64_t>(static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(n)))), 1);
    const int64_t rows = std::max<int64_t>((n + cols - 1) / cols, 1);

    const float width = static_cast<float>(image.width);
    const float height = static_cast<float>(image.height);
    const float cellW = width / static_cast<float>(cols);
    const float cellH = height / static_cast<float>(rows);
    // Taken from the shorter cell side, so the gap is the same both ways: a 300 by 200 image with
    // 5 controls has cells of 100 by 100, a margin of 15 and controls of 70 by 70.
    const float margin = std::min(cellW, cellH) * 0.15f;

    qv::QvuTree tree;
    tree.root.kind = qv::QvuNode::Panel;
    tree.root.x = 0;
    tree.root.y = 0;
    tree.root.w = width;
    tree.root.h = height;
    tree.root.children.reserve(static_cast<size_t>(n));

    for (int64_t i = 0; i < n; ++i) {
        const int64_t row = i / cols;
        const int64_t col = i % cols;
        qv::QvuNode control;
        control.kind = hint.preferKnobs ? qv::QvuNode::Knob : qv::QvuNode::Slider;
        control.x = static_cast<float>(col) * cellW + margin;
        control.y = static_cast<float>(row) * cellH + margin;
        control.w = cellW - 2 * margin;
        control.h = cellH - 2 * margin;
        control.parameterIndex = static_cast<int32_t>(i);
        control.minValue = 0;
        control.maxValue = 100;
        tree.root.children.push_back(std::move(control));
    }
    return tree;
}

} // namespace qv::ai
