// The VST3 SDK download; the SDK folders of a new project come from
// ApplyDefaultSdkDirs of the SDK discovery.
#include "app/MainWindow.h"
#include "app/Vst3SdkDownload.h"

namespace qv::designer {

void MainWindow::OnDownloadVst3Sdk() { sdkDownload->Start(); }

} // namespace qv::designer
