#pragma once

#include "app/ExportHost.h"

namespace qv::designer {

class MainWindow;

// The main window as the export's and the IDE launch's host: its design, its
// setup and exporter pages and its own services.
class MainWindowExportHost : public ExportHost {
public:
    explicit MainWindowExportHost(MainWindow& window) : window(window) {}

    DesignerController& Design() override;
    qv::Path ProjectFile() const override;
    qv::Path UiGenerationRoot() const override;
    bool IsJobRunning() const override;

    void SetStatus(const QString& text) override;
    void MarkDirty() override;
    void UpdateWindowTitle() override;
    void RefreshValidation() override;
    void ShowProjectFolder(const QString& folder) override;
    void RefreshProjectIdeLabel() override;
    void ReloadAssetsFromDisk() override;
    void PersistBuildSettings() override;
    qv::Path ResolveProjectFolder() override;

    std::optional<IdeChoice> SelectedIde() const override;
    std::optional<IdeChoice> IdeAt(int index) const override;
    int IndexOfIde(const QString& id) const override;
    QString DisplayName(const QString& id) const override;
    void SetSelectedIndex(int index) override;

private:
    MainWindow& window;
};

} // namespace qv::designer
