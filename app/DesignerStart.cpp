#include "app/DesignerStart.h"

#include <chrono>

#include <QFontDatabase>
#include <QMainWindow>
#include <QScreen>
#include <fontconfig/fontconfig.h>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include "app/MainWindow.h"

namespace qv::designer {

namespace {

// A new thread starts on its parent's processor and, as neither has run for
// long, often waits there for the GUI thread to be preempted, then shares
// the processor with it until the scheduler next balances them: about as
// long as the whole start. Moved before it first runs, it starts at once.
void MoveOffThisProcessor(std::thread& thread) {
#if defined(__linux__)
    const int processor = sched_getcpu();
    cpu_set_t allowed;
    if (processor < 0 || pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) return;
    if (!CPU_ISSET(processor, &allowed) || CPU_COUNT(&allowed) < 2) return;
    CPU_CLR(processor, &allowed);
    pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
#else
    (void)thread;
#endif
}

} // namespace

FontPreload::FontPreload() : worker([this] { Run(); }) {
    MoveOffThisProcessor(worker);
}

FontPreload::~FontPreload() {
    {
        const std::lock_guard lock(mutex);
        if (next == Next::Wait) next = Next::Stop;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
}

void FontPreload::ApplicationMade() {
    {
        const std::lock_guard lock(mutex);
        if (next == Next::Wait) next = Next::ReadFontList;
    }
    changed.notify_all();
}

void FontPreload::Wait() {
    // The caller makes widgets, so the application exists.
    ApplicationMade();
    // Not the join: a thread Qt has seen takes a while to wind down. And
    // for the first while not asleep either: a processor that went idle can
    // take a millisecond to wake, more than the wait itself.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (!read.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return read.load(std::memory_order_acquire); });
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
    lock.lock();
    read.store(true, std::memory_order_release);
    lock.unlock();
    changed.notify_all();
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
