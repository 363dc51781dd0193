#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QMainWindow;
class QObject;

namespace qv::designer {

class MainWindow;

// Reads fontconfig's configuration and font cache, then Qt's font list, on a
// worker while the GUI thread starts the application and makes the window's
// first widgets: done on the GUI thread at its first text, that reading is
// a quarter of the work of a start. Made before the QApplication.
class FontPreload {
public:
    FontPreload();
    ~FontPreload();
    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

    // The QApplication exists: the worker may go on to Qt's font list.
    void ApplicationMade();
    // Returns once the worker has read the fonts. Called before the GUI
    // thread's first text, as fontconfig would read its configuration a
    // second time on a thread that asked for it while the worker read it.
    void Wait();

private:
    enum class Next { Wait, ReadFontList, Stop };
    void Run();

    std::mutex mutex;
    std::condition_variable changed;
    Next next = Next::Wait;
    std::atomic<bool> read = false;
    std::thread worker;
};

// Shows a main window at its screen's size, maximised: without a window
// manager (a bare X server) maximising does nothing, so the size comes first.
void ShowOnScreen(QMainWindow& window);

// The designer's main window as the program starts it: its hidden pages made
// after the first frame, the fonts from `fonts`, shown on screen. `watcher`,
// when given, filters the window's events from before it is first shown.
std::unique_ptr<MainWindow> StartMainWindow(FontPreload& fonts, QObject* watcher = nullptr);

} // namespace qv::designer
