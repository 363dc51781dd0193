#pragma once

#include <cstdint>
#include <vector>

#include "core/Json.h"
#include "core/Result.h"
#include "core/String.h"

namespace qv {

// One node of a plug-in panel. The box is in pixels relative to the parent
// node; colours are ARGB.
struct QvuNode {
    int32_t kind = 0;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    uint32_t background = 0xFF202020u;
    uint32_t foreground = 0xFFFFFFFFu;
    float fontSize = 12;
    String text;
    int32_t parameterIndex = -1;
    float minValue = 0;
    float maxValue = 1;
    float defaultValue = 0.5f;
    float stepValue = 0;
    String unit;
    String image;
    float pivotX = -1;
    float pivotY = -1;
    std::vector<QvuNode> children;

    enum Kind : int32_t { Panel = 0, Label = 1, Slider = 2, Button = 3, Knob = 4, Image = 5 };

    bool operator==(const QvuNode&) const = default;

    Json ToJson() const;
    static Result<QvuNode> FromJson(const Json& json);
    // The capitalised kind name of the view model and the asset manifest:
    // "Panel", "Label", "Slider", "Button", "Knob"; an image node and any
    // unknown kind read as "Panel" there.
    static const char* DisplayKindName(int32_t kind);
};

struct QvuTree {
    QvuNode root;

    static Result<QvuTree> FromJson(const Json& json);
    unsigned CountNodes() const;
    static void CountNodesImpl(const QvuNode& node, unsigned& count);
};

} // namespace qv
