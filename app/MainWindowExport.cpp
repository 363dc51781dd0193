// Export of the plug-in project, CMake configuration and IDE launch. The work
// is done by the export runner and the IDE launcher over the window as their
// host; the window keeps the prompt that asks the user.
#include "app/ExportRunner.h"
#include "app/IdeLauncher.h"
#include "app/MainWindow.h"
#include "app/VsCodeExtensionCheck.h"

namespace qv::designer {

void MainWindow::OnExport() {
    ExportRunner(exportHost, *launchPrompt).Export();
}

void MainWindow::OnLaunchIde() {
    IdeLauncher(exportHost, *launchPrompt).Launch();
}

void MainWindow::SelectIde(int index) {
    IdeLauncher(exportHost, *launchPrompt).SelectIde(index);
}

qv::Path MainWindow::ExportForIde(const qv::Path& folder, const QString& ide, QString* error) {
    return ExportRunner(exportHost, *launchPrompt).ExportForIde(folder, ide, error);
}

void MainWindow::EnsureVsCodeExtensions(const QString& codeExecutable) {
    VsCodeExtensionCheck(*launchPrompt, [this](const QString& text) { SetStatus(text); }).Run(codeExecutable);
}

void MainWindow::SetLaunchPrompt(std::unique_ptr<LaunchPrompt> prompt) {
    launchPrompt = prompt ? std::move(prompt) : std::make_unique<LaunchPrompt>(this);
}

} // namespace qv::designer
