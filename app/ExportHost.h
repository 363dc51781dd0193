#pragma once

#include <optional>

#include <QString>

#include "app/IdeChoice.h"
#include "core/Path.h"

namespace qv::designer {

class DesignerController;

// What the export and the IDE launch need of the main window: the open
// design, the exporter page's rows and the window's own services. The window
// implements it; tests implement it over a bare controller.
class ExportHost {
public:
    virtual ~ExportHost() = default;

    virtual DesignerController& Design() = 0;
    // The project's file; empty while it has none.
    virtual qv::Path ProjectFile() const = 0;
    virtual qv::Path UiGenerationRoot() const = 0;
    // A background job is using the session and the pipeline.
    virtual bool IsJobRunning() const = 0;

    virtual void SetStatus(const QString& text) = 0;
    // The project has changes that are not in its file.
    virtual void MarkDirty() = 0;
    virtual void UpdateWindowTitle() = 0;
    // The setup page's validation display, over the project's own description.
    virtual void RefreshValidation() = 0;
    // Shows the folder in the setup page's project-folder field without the
    // page reporting it as an edit.
    virtual void ShowProjectFolder(const QString& folder) = 0;
    virtual void RefreshProjectIdeLabel() = 0;
    virtual void ReloadAssetsFromDisk() = 0;
    virtual void PersistBuildSettings() = 0;
    // The build settings' project folder, or one the user chooses now; empty
    // when none is chosen.
    virtual qv::Path ResolveProjectFolder() = 0;

    // The exporter page.
    // The selected row when it is installed.
    virtual std::optional<IdeChoice> SelectedIde() const = 0;
    virtual std::optional<IdeChoice> IdeAt(int index) const = 0;
    virtual int IndexOfIde(const QString& id) const = 0;
    virtual QString DisplayName(const QString& id) const = 0;
    // Selects the row without it reporting a selection.
    virtual void SetSelectedIndex(int index) = 0;
};

} // namespace qv::designer
