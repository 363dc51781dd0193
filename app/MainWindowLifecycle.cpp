// The project lifecycle: new, open, recent, save, close and outside edits of
// the project file. Not part of this build yet: each command reports so and
// leaves the open project as it is.
#include "app/MainWindow.h"

namespace qv::designer {

void MainWindow::OnSettingsChanged() {}

void MainWindow::OnNewProject() { ReportNotAvailable("New Project"); }

void MainWindow::OnOpenProject() { ReportNotAvailable("Open Project"); }

void MainWindow::OnSaveProject() { ReportNotAvailable("Save"); }

void MainWindow::OnSaveProjectAs() { ReportNotAvailable("Save As"); }

void MainWindow::OnCloseProject() { ReportNotAvailable("Close Project"); }

void MainWindow::OnOpenRecent() { ReportNotAvailable("Open Recent"); }

void MainWindow::LoadProjectPath(const qv::Path&) { ReportNotAvailable("Opening a project"); }

void MainWindow::SaveProjectTo(const qv::Path&, bool) { ReportNotAvailable("Saving a project"); }

void MainWindow::OnProjectFileChangedExternally(const QString&) {}

void MainWindow::ImportSlices(const QString&, const QString&) { ReportNotAvailable("Import to Design"); }

void MainWindow::RefreshSetup() {}

void MainWindow::SyncAssetsContext() {}

void MainWindow::UpdateProjectFileWatcher() {}

void MainWindow::PersistBuildSettings() {}

void MainWindow::ReloadAssetsFromDisk() {}

qv::Path MainWindow::ResolveProjectFolder() { return qv::Path(controller.Project().build.projectFolder); }

} // namespace qv::designer
