// Connecting the hosted image provider and testing its key.
#include "app/MainWindow.h"

namespace qv::designer {

void MainWindow::OnConnectProvider() { ReportNotAvailable("Connect"); }

void MainWindow::OnTestProvider() { ReportNotAvailable("Test Key"); }

} // namespace qv::designer
