// SDK folders of the project and the VST3 SDK download.
#include "app/MainWindow.h"
#include "app/ShellInternal.h"

namespace qv::designer {

void ApplyDefaultSdkDirs(DesignerController&) {
    // SDK discovery is not part of this build yet: the folders stay as set.
}

void MainWindow::OnDownloadVst3Sdk() { ReportNotAvailable("Downloading the VST3 SDK"); }

} // namespace qv::designer
