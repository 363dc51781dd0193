#include <QApplication>
#include <QScreen>

#include "app/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::designer::MainWindow window(nullptr, qv::designer::MainWindow::HiddenPages::AfterFirstFrame);
    // Without a window manager (a bare X server) maximising does nothing, so
    // the window starts at the screen's size there too.
    if (QScreen* screen = window.screen()) window.resize(screen->availableGeometry().size());
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    return app.exec();
}
