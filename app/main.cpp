#include <QApplication>

#include "app/DesignerStart.h"
#include "app/MainWindow.h"

int main(int argc, char** argv) {
    // Before the application, so fontconfig is read while Qt starts.
    qv::designer::FontPreload fonts;
    QApplication app(argc, argv);
    const auto window = qv::designer::StartMainWindow(fonts);
    return app.exec();
}
