/*
 * Hands the requests of the export and the IDE launch on to the window, reaching as its friend
 * into the private controller, project path, dirty flag and pages. It keeps nothing but the
 * reference to the window, so an answer reflects the window's state at the time of the call. The
 * setup and exporter pages may be made only after the first frame, so methods that use them test
 * the pointer and otherwise do nothing or return a fallback.
 */
#include "app/MainWindowExportHost.h"

#include "app/MainWindow.h"
#include "app/pages/ExporterPage.h"
#include "app/pages/SetupPage.h"

namespace qv::designer {

namespace {

// Turns the page's pointer, null for no row, into a value that stays valid whatever later happens
// to the page's rows.
std::optional<IdeChoice> Copy(const IdeChoice* row) {
    return row ? std::optional<IdeChoice>(*row) : std::nullopt;
}

} // namespace

DesignerController& MainWindowExportHost::Design() {
    return window.controller;
}

qv::Path MainWindowExportHost::ProjectFile() const {
    return window.projectPath;
}

qv::Path MainWindowExportHost::UiGenerationRoot() const {
    return window.UiGenerationRoot();
}

bool MainWindowExportHost::IsJobRunning() const {
    return window.IsJobRunning();
}

void MainWindowExportHost::SetStatus(const QString& text) {
    window.SetStatus(text);
}

void MainWindowExportHost::MarkDirty() {
    window.dirty = true;
    // The title is where the window shows that changes are not in a file.
    window.UpdateWindowTitle();
}

void MainWindowExportHost::UpdateWindowTitle() {
    window.UpdateWindowTitle();
}

void MainWindowExportHost::RefreshValidation() {
    if (window.setupPage)
        window.setupPage->RefreshValidation(window.controller.Project().description,
                                            window.controller.ParameterRangeIssues());
}

void MainWindowExportHost::ShowProjectFolder(const QString& folder) {
    SetupPage* page = window.setupPage;
    if (!page) return;
    // The field reports the new text as an edit; the raised flag tells the
    // window that this one is its own.
    const bool wasLoading = page->loading;
    page->loading = true;
    page->SetProjectFolderText(folder);
    // Puts back the earlier value instead of false, so a call made during a load leaves the flag
    // raised for the rest of it.
    page->loading = wasLoading;
}

void MainWindowExportHost::RefreshProjectIdeLabel() {
    window.RefreshProjectIdeLabel();
}

void MainWindowExportHost::ReloadAssetsFromDisk() {
    window.ReloadAssetsFromDisk();
}

void MainWindowExportHost::PersistBuildSettings() {
    window.PersistBuildSettings();
}

qv::Path MainWindowExportHost::ResolveProjectFolder() {
    return window.ResolveProjectFolder();
}

std::optional<IdeChoice> MainWindowExportHost::SelectedIde() const {
    return window.exporterPage ? Copy(window.exporterPage->SelectedIde()) : std::nullopt;
}

std::optional<IdeChoice> MainWindowExportHost::IdeAt(int index) const {
    return window.exporterPage ? Copy(window.exporterPage->IdeAt(index)) : std::nullopt;
}

// Without the page the result is -1, which is no row.
int MainWindowExportHost::IndexOfIde(const QString& id) const {
    return window.exporterPage ? window.exporterPage->IndexOfIde(id) : -1;
}

// Without the page the id itself stands in for the name.
QString MainWindowExportHost::DisplayName(const QString& id) const {
    return window.exporterPage ? window.exporterPage->DisplayName(id) : id;
}

void MainWindowExportHost::SetSelectedIndex(int index) {
    if (window.exporterPage) window.exporterPage->SetSelectedIndex(index);
}

} // namespace qv::designer
