#include "app/DesignerStart.h"

#include <QFontDatabase>
#include <QMainWindow>
#include <QScreen>
#include <fontconfig/fontconfig.h>

#include "app/MainWindow.h"

namespace qv::designer {

FontPreload::FontPreload() : worker([this] { Run(); }) {}

FontPreload::~FontPreload() {
    {
        const std::lock_guard lock(mutex);
        if (next == Next::Wait) next = Next::Stop;
    }
    changed.notify_one();
    if (worker.joinable()) worker.join();
}

void FontPreload::ApplicationMade() {
    {
        const std::lock_guard lock(mutex);
        if (next == Next::Wait) next = Next::ReadFontList;
    }
    changed.notify_one();
}

void FontPreload::Wait() {
    // The caller makes widgets, so the application exists.
    ApplicationMade();
    if (worker.joinable()) worker.join();
}

void FontPreload::Run() {
    FcInit();
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return next != Next::Wait; });
    if (next == Next::Stop) return;
    lock.unlock();
    // Qt's font database is filled under its own lock, which the GUI
    // thread's first text waits for.
    QFontDatabase::families();
}

void ShowOnScreen(QMainWindow& window) {
    if (QScreen* screen = window.screen()) window.resize(screen->availableGeometry().size());
    window.setWindowState(Qt::WindowMaximized);
    window.show();
}

std::unique_ptr<MainWindow> StartMainWindow(FontPreload& fonts, QObject* watcher) {
    fonts.ApplicationMade();
    auto window = std::make_unique<MainWindow>(nullptr, MainWindow::HiddenPages::AfterFirstFrame, &fonts);
    if (watcher) window->installEventFilter(watcher);
    ShowOnScreen(*window);
    return window;
}

} // namespace qv::designer
