// Built with -fsanitize=thread together with the exported CLAP module: drives
// the editor as a host does while audio plays on a thread of its own, once
// with the host's event loop serving the editor and once with the editor's
// own thread, so ThreadSanitizer sees every path that shares values between
// the audio thread, the host's main thread and the editor.
//
//   qv_clap_tsan_host MODULE.clap

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xlib.h>

#include "tests/export/clap/ClapTestHost.h"
#include "tests/export/clap/X11Window.h"
#include "tests/export/clap/Xvfb.h"

namespace {

using namespace qv::test;

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

void Run(const clap_plugin_entry_t* entry, Display* display, bool hostLoop) {
    ClapTestHost host(hostLoop);
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_t* plugin = factory->create_plugin(factory, host.Host(), "com.quorvel.tests.hostsynth");
    Check(plugin && plugin->init(plugin), "the plug-in starts");
    if (!plugin) return;
    host.Serve(plugin);
    plugin->activate(plugin, 48000, 1, 256);
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    const Window parent = MapParentWindow(display);
    Check(gui->create(plugin, CLAP_WINDOW_API_X11, false), "the editor opens");
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    gui->set_parent(plugin, &window);
    gui->show(plugin);

    std::atomic<bool> playing{true};
    plugin->start_processing(plugin);
    std::thread audio([&] {
        ClapStereoOutput output(256);
        for (int block = 0; playing.load(); ++block) {
            ClapInputEvents in;
            if (block % 40 == 0) in.AddNote(CLAP_EVENT_NOTE_ON, static_cast<int16_t>(60 + block % 12), 0.8);
            if (block % 40 == 20) in.AddNote(CLAP_EVENT_NOTE_OFF, 60, 0);
            in.AddParamValue(2, 0.25 + 0.5 * (block % 2));
            ClapOutputEvents out;
            output.Process(plugin, in.Events(), out.Events());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // The editor's window inside the test's.
    Window editor = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!editor && std::chrono::steady_clock::now() < deadline) {
        host.Pump(5);
        editor = FirstChild(display, parent);
    }
    Check(editor != 0, "the editor's window appears");
    // Drags, wheel notches and size requests while audio plays and the
    // editor repaints.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    for (int step = 0; std::chrono::steady_clock::now() < until; ++step) {
        if (editor) {
            const int y = 115 - (step % 10) * 5;
            if (step % 10 == 0) SendPointer(display, editor, ButtonPress, ButtonPressMask, Button1, 464, 115);
            SendPointer(display, editor, MotionNotify, PointerMotionMask, 0, 464, y);
            if (step % 10 == 9) SendPointer(display, editor, ButtonRelease, ButtonReleaseMask, Button1, 464, y);
            if (step % 7 == 0) {
                SendPointer(display, editor, ButtonPress, ButtonPressMask, Button4, 112, 115);
                SendPointer(display, editor, ButtonRelease, ButtonReleaseMask, Button4, 112, 115);
            }
        }
        // The window's new size comes back to the editor as an X event.
        if (step % 5 == 0) gui->set_size(plugin, 640 - (step / 5) % 2 * 20, 360);
        uint32_t w = 0;
        uint32_t h = 0;
        gui->get_size(plugin, &w, &h);
        double value = 0;
        params->get_value(plugin, 3, &value);
        host.Pump(3);
    }
    playing.store(false);
    audio.join();
    plugin->stop_processing(plugin);
    ClapInputEvents none;
    ClapOutputEvents out(4096);
    params->flush(plugin, none.Events(), out.Events());
    gui->destroy(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    XDestroyWindow(display, parent);
    XSync(display, False);
    if (hostLoop) Check(host.OffMainThreadCalls() == 0, "every host call on the main thread");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE.clap\n", argv[0]);
        return 2;
    }
    Xvfb xvfb;
    if (xvfb.Display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    Display* display = XOpenDisplay(xvfb.Display().c_str());
    ClapModule module(argv[1]);
    if (!display || !module.Entry()) {
        std::fprintf(stderr, "cannot start: %s\n", module.Error().c_str());
        return 1;
    }
    module.Entry()->init(argv[1]);
    for (bool hostLoop : {true, false}) Run(module.Entry(), display, hostLoop);
    module.Entry()->deinit();
    XCloseDisplay(display);
    std::printf("%s\n", failures ? "failed" : "ok");
    return failures ? 1 : 0;
}
