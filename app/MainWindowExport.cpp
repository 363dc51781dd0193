// Export of the plug-in project, CMake configuration and IDE launch.
#include "app/MainWindow.h"

namespace qv::designer {

void MainWindow::OnExport() { ReportNotAvailable("Export Build Bundle"); }

void MainWindow::OnLaunchIde() { ReportNotAvailable("Launching an IDE"); }

void MainWindow::SelectIde(int) {}

bool MainWindow::ExportForIde() {
    ReportNotAvailable("Exporting for an IDE");
    return false;
}

bool MainWindow::EnsureVsCodeExtensions() { return false; }

} // namespace qv::designer
