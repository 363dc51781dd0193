/*
 * Flattens the interface tree into a pre-order list of items and turns that list into JSON.
 * BuildFromQvu starts a recursive AddNode walk at the root, which hands absolute offsets, the
 * depth and a shared id counter downwards. ToJson writes the items in list order, so a parent
 * comes before its children.
 */
#include "project/DesignerViewModel.h"

#include "core/NumberConversion.h"

namespace qv::designer {

Json ViewItem::ToJson() const {
    Json out = Json::Object();
    out.Set("id", Json(static_cast<double>(id)));
    out.Set("parentId", Json(static_cast<double>(parentId)));
    out.Set("kind", Json(QvuNode::DisplayKindName(kind)));
    out.Set("x", Json(static_cast<double>(x)));
    out.Set("y", Json(static_cast<double>(y)));
    out.Set("w", Json(static_cast<double>(w)));
    out.Set("h", Json(static_cast<double>(h)));
    out.Set("background", Json(number::AsSignedNumber(background)));
    out.Set("foreground", Json(number::AsSignedNumber(foreground)));
    out.Set("fontSize", Json(static_cast<double>(fontSize)));
    out.Set("text", Json(text));
    out.Set("parameterIndex", Json(static_cast<double>(parameterIndex)));
    out.Set("depth", Json(static_cast<double>(depth)));
    return out;
}

DesignerViewModel DesignerViewModel::BuildFromQvu(const QvuTree& tree) {
    DesignerViewModel model;
    model.width = tree.root.w;
    model.height = tree.root.h;
    // Counting from 0 on an empty model makes an item's id its index in items as well.
    unsigned nextId = 0;
    model.AddNode(tree.root, -1, 0, 0.0f, 0.0f, nextId);
    return model;
}

void DesignerViewModel::AddNode(const QvuNode& node, int parentId, unsigned depth, float parentX,
                                float parentY, unsigned& nextId) {
    ViewItem item;
    item.id = static_cast<int32_t>(nextId);
    ++nextId;
    item.parentId = parentId;
    item.depth = static_cast<int32_t>(depth);
    // A kind outside the Label to Knob range is listed as a Panel, so the node keeps its place and
    // its children are still visited.
    item.kind = (node.kind >= QvuNode::Label && node.kind <= QvuNode::Knob) ? node.kind : QvuNode::Panel;
    // Node positions are relative to the parent: x 5 inside a panel at absolute x 24 gives 29,
    // which this node's children then receive as parentX.
    item.x = parentX + node.x;
    item.y = parentY + node.y;
    item.w = node.w;
    item.h = node.h;
    item.background = node.background;
    item.foreground = node.foreground;
    item.fontSize = node.fontSize;
    item.text = node.text;
    item.parameterIndex = node.parameterIndex;
    if (node.parameterIndex >= 0 && node.kind >= QvuNode::Slider && node.kind <= QvuNode::Knob) ++boundCount;

    // Read before the move below, since the children need it as their parentId.
    const int32_t id = item.id;
    items.push_back(std::move(item));
    for (const QvuNode& child : node.children)
        AddNode(child, id, depth + 1, parentX + node.x, parentY + node.y, nextId);
}

Json DesignerViewModel::ToJson() const {
    Json out = Json::Object();
    out.Set("version", Json(1.0));
    out.Set("width", Json(static_cast<double>(width)));
    out.Set("height", Json(static_cast<double>(height)));
    out.Set("boundCount", Json(static_cast<double>(boundCount)));
    Json list = Json::Array();
    for (const ViewItem& item : items) list.PushBack(item.ToJson());
    out.Set("items", std::move(list));
    return out;
}

} // namespace qv::designer
