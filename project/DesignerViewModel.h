#pragma once

#include <cstdint>
#include <vector>

#include "core/Json.h"
#include "core/String.h"
#include "project/QvuNode.h"

namespace qv::designer {

// One node of the interface tree, flattened: absolute position, parent id and
// depth, so that a view draws the panel in one loop.
struct ViewItem {
    int32_t id = 0;
    int32_t parentId = -1;
    int32_t kind = 0;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    uint32_t background = 0;
    uint32_t foreground = 0;
    float fontSize = 0;
    String text;
    int32_t parameterIndex = -1;
    int32_t depth = 0;

    Json ToJson() const;
};

struct DesignerViewModel {
    std::vector<ViewItem> items;
    float width = 0;
    float height = 0;
    int32_t boundCount = 0;

    static DesignerViewModel BuildFromQvu(const QvuTree& tree);
    void AddNode(const QvuNode& node, int parentId, unsigned depth, float parentX, float parentY,
                 unsigned& nextId);
    Json ToJson() const;
};

} // namespace qv::designer
