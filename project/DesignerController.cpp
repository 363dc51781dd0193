#include "project/DesignerController.h"

#include <utility>

#include "core/File.h"
#include "core/Json.h"
#include "project/ExportValidation.h"

namespace qv::designer {

namespace {

QvuNode DefaultRootPanel() {
    QvuNode root;
    root.kind = QvuNode::Panel;
    root.x = 0;
    root.y = 0;
    root.w = 400;
    root.h = 300;
    return root;
}

QvuNode StarterKnob() {
    QvuNode knob;
    knob.kind = QvuNode::Knob;
    knob.x = 24;
    knob.y = 24;
    knob.w = 64;
    knob.h = 64;
    knob.text = "Gain";
    knob.parameterIndex = 0;
    return knob;
}

void CountParametersImpl(const QvuNode& node, uint32_t& count) {
    if (node.kind == QvuNode::Slider || node.kind == QvuNode::Knob) ++count;
    for (const QvuNode& child : node.children) CountParametersImpl(child, count);
}

} // namespace

DesignerController::DesignerController() {
    parameters.push_back(std::make_unique<gui::ValueParameter>());
}

// Members go in reverse order: the view model, the widget tree (which points
// into the tree and the parameters), the tree, the project, the parameters.
DesignerController::~DesignerController() = default;

void DesignerController::DropWidgetTree() {
    rootWidget.reset();
    boundCount = 0;
}

void DesignerController::NewProject(const String& name) {
    DropWidgetTree();
    project = qv::Project();
    // A default description has no vendor, bundle id or unique id.
    auto& description = project.description;
    description.name = name;
    description.vendor = "Quorvel";
    if (description.bundleId.empty()) description.bundleId = plugin::DefaultBundleId(name);
    description.uniqueId = "QvPl";
    qvu.root = DefaultRootPanel();
    ++qvuRevision;
    viewModelDirty = true;
}

Result<void> DesignerController::LoadProject(const Path& path) {
    // Everything is read into locals first: a failed load leaves the open
    // design as it was, so a later save cannot mix two projects. One read
    // serves both the project and its tree, so they come from the same file.
    auto text = File::ReadAllText(path);
    if (!text.ok) return std::move(text.error);
    auto document = Json::Parse(text.value);
    if (!document.ok) return std::move(document.error);
    auto loaded = qv::Project::FromJson(document.value);
    if (!loaded.ok) return std::move(loaded.error);

    QvuNode root = DefaultRootPanel();
    if (const Json* member = document.value.Find("qvu")) {
        auto tree = QvuTree::FromJson(*member);
        if (!tree.ok) return std::move(tree.error);
        root = std::move(tree.value.root);
    }

    DropWidgetTree();
    project = std::move(loaded.value);
    qvu.root = std::move(root);
    ++qvuRevision;
    viewModelDirty = true;
    return {};
}

Result<void> DesignerController::SaveProject(const Path& path) const {
    Json document = project.ToJson();
    document.Set("qvu", qvu.root.ToJson());
    // Written beside the target and renamed over it, so a failed save keeps
    // the previous project file intact.
    return File::WriteAllTextAtomically(path, document.Dump(true));
}

void DesignerController::SetQvu(const QvuTree& tree) {
    // Copy first: the argument may be the controller's own tree.
    QvuNode copy = tree.root;
    DropWidgetTree();
    qvu.root = std::move(copy);
    ++qvuRevision;
    viewModelDirty = true;
}

bool DesignerController::EnsureStarterParameter() {
    uint32_t count = 0;
    CountParametersImpl(qvu.root, count);
    if (count >= 1) return false;
    // Labels of a built widget tree point into node texts, which the appended
    // child can move; the tree must go like after any other change.
    DropWidgetTree();
    qvu.root.children.push_back(StarterKnob());
    ++qvuRevision;
    viewModelDirty = true;
    return true;
}

const std::vector<plugin::ExportIssue>& DesignerController::ParameterRangeIssues() {
    if (rangeRevision != qvuRevision) {
        rangeIssues = plugin::ParameterRangeIssues(qvu.root);
        rangeRevision = qvuRevision;
        ++rangeChecks;
    }
    return rangeIssues;
}

const DesignerViewModel& DesignerController::BuildViewModel() {
    if (viewModelDirty) {
        viewModel = DesignerViewModel::BuildFromQvu(qvu);
        viewModelDirty = false;
    }
    return viewModel;
}

} // namespace qv::designer
