/*
 * Turns a tree of panel nodes into JSON and back, and counts its nodes. ToJson and FromJson both
 * recurse through the children, and they must agree on keys, kind words and defaults, because
 * several fields are left out of the JSON while they hold their default. Reading is lenient about
 * scalar fields, which keep their default when missing or of the wrong type, but strict about
 * structure: a node must be an object and its children an array.
 */
#include "project/QvuNode.h"

#include <utility>

#include "core/NumberConversion.h"

namespace qv {
namespace {

// Must give the words that KindFromName accepts. A number outside the enum, say 9, is written as
// "panel" and so comes back as 0.
const char* KindName(int32_t kind) {
    switch (kind) {
    case QvuNode::Label: return "label";
    case QvuNode::Slider: return "slider";
    case QvuNode::Button: return "button";
    case QvuNode::Knob: return "knob";
    case QvuNode::Image: return "image";
    default: return "panel";
    }
}

int32_t KindFromName(const String& name) {
    if (name == "label") return QvuNode::Label;
    if (name == "slider") return QvuNode::Slider;
    if (name == "button") return QvuNode::Button;
    if (name == "knob") return QvuNode::Knob;
    if (name == "image") return QvuNode::Image;
    return QvuNode::Panel;
}

// Going through an int32_t drops the fraction, so box coordinates and font sizes survive a save
// and reload exactly only when they are whole.
double Truncated(float value) { return number::SaturateToInt32(value); }

void ReadFloat(const Json& json, const char* key, float& field) {
    if (const Json* m = FindOfKind(json, key, Json::Kind::Number)) field = number::SaturateToFloat(m->numberValue);
}

void ReadString(const Json& json, const char* key, String& field) {
    if (const Json* m = FindOfKind(json, key, Json::Kind::String)) field = m->stringValue;
}

// Reverse of the AsSignedNumber call in ToJson; change one conversion without the other and saved
// colours reload differently.
void ReadColour(const Json& json, const char* key, uint32_t& field) {
    if (const Json* m = FindOfKind(json, key, Json::Kind::Number))
        field = number::LowBitsSaturating(m->numberValue);
}

} // namespace

const char* QvuNode::DisplayKindName(int32_t kind) {
    switch (kind) {
    case Label: return "Label";
    case Slider: return "Slider";
    case Button: return "Button";
    case Knob: return "Knob";
    default: return "Panel";
    }
}

Json QvuNode::ToJson() const {
    Json json = Json::Object();
    json.Set("kind", Json(KindName(kind)));
    json.Set("x", Json(Truncated(x)));
    json.Set("y", Json(Truncated(y)));
    json.Set("w", Json(Truncated(w)));
    json.Set("h", Json(Truncated(h)));
    json.Set("background", Json(number::AsSignedNumber(background)));
    json.Set("foreground", Json(number::AsSignedNumber(foreground)));
    json.Set("fontSize", Json(Truncated(fontSize)));
    json.Set("text", Json(text));
    json.Set("parameterIndex", Json(static_cast<double>(parameterIndex)));
    // Compared as floats, so a NaN counts as different and is written.
    if (minValue != 0.0f) json.Set("minValue", Json(static_cast<double>(minValue)));
    // The omitted value must equal the member's initialiser in QvuNode: a maxValue of 1 is not
    // written and returns as 1 only because a fresh node starts there.
    if (maxValue != 1.0f) json.Set("maxValue", Json(static_cast<double>(maxValue)));
    if (defaultValue != 0.5f) json.Set("defaultValue", Json(static_cast<double>(defaultValue)));
    if (stepValue != 0.0f) json.Set("stepValue", Json(static_cast<double>(stepValue)));
    if (!unit.empty()) json.Set("unit", Json(unit));
    if (!image.empty()) json.Set("image", Json(image));
    // Negative pivots are not written, so -0.5 reloads as the default -1.
    if (pivotX >= 0.0f) json.Set("pivotX", Json(static_cast<double>(pivotX)));
    if (pivotY >= 0.0f) json.Set("pivotY", Json(static_cast<double>(pivotY)));
    if (!children.empty()) {
        Json array = Json::Array();
        for (const QvuNode& child : children) array.PushBack(child.ToJson());
        json.Set("children", std::move(array));
    }
    return json;
}

Result<QvuNode> QvuNode::FromJson(const Json& json) {
    if (json.kind != Json::Kind::Object) return Error{"QVU node must be a JSON object", 0};
    QvuNode node;
    if (const Json* m = FindOfKind(json, "kind", Json::Kind::String))
        node.kind = KindFromName(m->stringValue);
    ReadFloat(json, "x", node.x);
    ReadFloat(json, "y", node.y);
    ReadFloat(json, "w", node.w);
    ReadFloat(json, "h", node.h);
    ReadColour(json, "background", node.background);
    ReadColour(json, "foreground", node.foreground);
    ReadFloat(json, "fontSize", node.fontSize);
    ReadString(json, "text", node.text);
    if (const Json* m = FindOfKind(json, "parameterIndex", Json::Kind::Number))
        node.parameterIndex = number::SaturateToInt32(m->numberValue);
    ReadFloat(json, "minValue", node.minValue);
    ReadFloat(json, "maxValue", node.maxValue);
    ReadFloat(json, "defaultValue", node.defaultValue);
    ReadFloat(json, "stepValue", node.stepValue);
    ReadString(json, "unit", node.unit);
    ReadString(json, "image", node.image);
    ReadFloat(json, "pivotX", node.pivotX);
    ReadFloat(json, "pivotY", node.pivotY);
    // Plain Find, not FindOfKind: a "children" member of another type must reach the error below
    // rather than pass for a node without children.
    if (const Json* children = json.Find("children")) {
        if (children->kind != Json::Kind::Array) return Error{"QVU children must be an array", 0};
        node.children.reserve(children->items.size());
        for (const Json& item : children->items) {
            auto child = FromJson(item);
            // One bad descendant at any depth fails the whole read; no partial tree is returned.
            if (!child.ok) return std::move(child.error);
            node.children.push_back(std::move(child.value));
        }
    }
    return node;
}

Result<QvuTree> QvuTree::FromJson(const Json& json) {
    auto root = QvuNode::FromJson(json);
    if (!root.ok) return std::move(root.error);
    return QvuTree{std::move(root.value)};
}

unsigned QvuTree::CountNodes() const {
    unsigned count = 0;
    CountNodesImpl(root, count);
    return count;
}

// Adds the node before its children, so a lone root gives 1, and a root with two children, one of
// them having a child, gives 4.
void QvuTree::CountNodesImpl(const QvuNode& node, unsigned& count) {
    ++count;
    for (const QvuNode& child : node.children) CountNodesImpl(child, count);
}

} // namespace qv
