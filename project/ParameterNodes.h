#pragma once

#include <type_traits>
#include <vector>

#include "project/DesignerController.h"
#include "project/QvuNode.h"

namespace qv::designer {

// A slider or knob is a plug-in parameter unless its index is one the widget
// tree leaves unbound.
inline bool IsParameterNode(const QvuNode& node) {
    return (node.kind == QvuNode::Slider || node.kind == QvuNode::Knob) &&
           node.parameterIndex < DesignerController::kMaxParameters;
}

// The parameter nodes of a tree in pre-order, the root included: the order
// of the setup page's rows and of their write-back.
template <typename Node>
    requires std::is_same_v<std::remove_const_t<Node>, QvuNode>
void CollectParameterNodes(Node& node, std::vector<Node*>& nodes) {
    if (IsParameterNode(node)) nodes.push_back(&node);
    for (Node& child : node.children) CollectParameterNodes(child, nodes);
}

} // namespace qv::designer
