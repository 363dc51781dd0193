// Starts one window the way the designer's main does, and prints the
// milliseconds from the launch time given on the command line to the end of
// the window's first paint. "designer" starts the main window, "bare" a plain
// QMainWindow holding one label, "menubar" the same with a File menu (Qt loads
// every image-format plugin when it makes a menu bar).
//   qv_startup_probe designer|bare|menubar <launch time in ns since the epoch>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include "app/DesignerStart.h"
#include "app/MainWindow.h"

namespace {

// Reports once, right after the first paint of the watched window is done.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(long long launchNs) : launchNs(launchNs) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, qApp, [this]() {
                const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count();
                std::printf("%.3f\n", (now - launchNs) / 1e6);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long launchNs;
    bool seen = false;
};

} // namespace

int main(int argc, char** argv) {
    const char* mode = argc == 3 ? argv[1] : "";
    const bool designer = std::strcmp(mode, "designer") == 0;
    const bool menubar = std::strcmp(mode, "menubar") == 0;
    if (!designer && !menubar && std::strcmp(mode, "bare") != 0) {
        std::fprintf(stderr, "usage: qv_startup_probe designer|bare|menubar <launch ns>\n");
        return 2;
    }
    FirstPaint probe(std::atoll(argv[2]));
    std::optional<qv::designer::FontPreload> fonts;
    if (designer) fonts.emplace();
    QApplication app(argc, argv);
    std::unique_ptr<QMainWindow> window;
    if (designer) {
        window = qv::designer::StartMainWindow(*fonts, &probe);
    } else {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QLabel("Quorvel"));
        if (menubar) window->menuBar()->addMenu("File");
        window->installEventFilter(&probe);
        qv::designer::ShowOnScreen(*window);
    }
    return app.exec();
}
