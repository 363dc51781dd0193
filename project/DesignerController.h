#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Path.h"
#include "core/Result.h"
#include "core/String.h"
#include "core/gui/Widget.h"
#include "project/DesignerViewModel.h"
#include "project/ExportValidation.h"
#include "project/Project.h"
#include "project/QvuNode.h"

namespace qv::designer {

// The one open design: project document, interface tree, the value parameters
// that bound controls drive, and the widget tree and view model derived from
// the tree. Used on the GUI thread only.
class DesignerController {
public:
    // A widget tree never binds a parameter at or above this index, so a
    // hostile project file cannot make the build allocate without bound.
    static constexpr int32_t kMaxParameters = 4096;

    DesignerController();
    ~DesignerController();
    DesignerController(const DesignerController&) = delete;
    DesignerController& operator=(const DesignerController&) = delete;

    void NewProject(const String& name);
    Result<void> LoadProject(const Path& path);
    Result<void> SaveProject(const Path& path) const;
    void SetQvu(const QvuTree& tree);
    bool EnsureStarterParameter();

    Result<uint32_t> ImportSliceManifest(const Path& manifestPath, const Path& reportPath,
                                         const String& imagePrefix);

    gui::Widget* BuildWidgetTree();
    const DesignerViewModel& BuildViewModel();

    qv::Project& Project() { return project; }
    const qv::Project& Project() const { return project; }
    // Whoever takes the tree to change may change it, so that counts as a change.
    QvuTree& Qvu() {
        ++qvuRevision;
        return qvu;
    }
    const QvuTree& Qvu() const { return qvu; }
    // Goes up with every change of the tree.
    uint64_t QvuRevision() const { return qvuRevision; }
    // The tree's parameter-range findings, worked out once per revision: the
    // setup page shows them after every keystroke in a field.
    const std::vector<plugin::ExportIssue>& ParameterRangeIssues();
    // How often the findings were worked out, for tests.
    uint64_t RangeChecks() const { return rangeChecks; }

    const std::vector<std::unique_ptr<gui::ValueParameter>>& Parameters() const { return parameters; }
    const gui::Widget* RootWidget() const { return rootWidget.get(); }
    uint32_t BoundCount() const { return boundCount; }
    bool ViewModelDirty() const { return viewModelDirty; }

private:
    gui::Widget* BuildNode(const QvuNode& node, gui::Widget* parent);
    void DropWidgetTree();

    std::vector<std::unique_ptr<gui::ValueParameter>> parameters;
    qv::Project project;
    QvuTree qvu;
    std::unique_ptr<gui::Widget> rootWidget;
    uint32_t boundCount = 0;
    DesignerViewModel viewModel;
    bool viewModelDirty = true;
    uint64_t qvuRevision = 1;
    uint64_t rangeRevision = 0;
    uint64_t rangeChecks = 0;
    std::vector<plugin::ExportIssue> rangeIssues;
};

} // namespace qv::designer
