// The exported CLAP editor in a display of its own: the test starts Xvfb,
// embeds the editor in a window of its own, and turns the knobs with
// synthetic X events. In the CLAP editor (spectrum and meters shown) the
// three knobs sit at x 112, 288 and 464, y 115.2, radius 42. Each test runs
// with a host whose event loop serves the editor on the test's thread, and
// with one that offers none, where the editor runs a thread of its own.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Before Xlib, whose macros (None, Bool, Status) would break gtest's names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include "tests/export/clap/ClapTestHost.h"
#include "tests/export/clap/X11Window.h"
#include "tests/export/clap/Xvfb.h"

namespace {

using qv::test::ClapInputEvents;
using qv::test::ClapModule;
using qv::test::ClapOutputEvents;
using qv::test::ClapStereoOutput;
using qv::test::ClapTestHost;
using qv::test::FirstChild;
using qv::test::MapParentWindow;
using qv::test::PixelAt;
using qv::test::SendAndSync;
using qv::test::SendPointer;
using qv::test::Xvfb;

const std::string kClapPath = std::string(QV_EXPORTED_BUNDLES) + "/Host Synth.clap";
constexpr clap_id kGain = 1;
constexpr clap_id kMix = 3;
constexpr int kMixX = 464;
constexpr int kKnobY = 115;
constexpr int kGainX = 112;

// Threads of this process.
size_t ThreadCount() {
    size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}

class ClapEditorTest : public ::testing::TestWithParam<bool> {
protected:
    bool HostLoop() const { return GetParam(); }

    // Serves the editor (or lets its thread work) until done, up to a few
    // seconds.
    bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            host_.Pump(5);
        }
        return done();
    }

    void SetUp() override {
        ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
        setenv("DISPLAY", xvfb_.Display().c_str(), 1);
        display_ = XOpenDisplay(xvfb_.Display().c_str());
        ASSERT_NE(display_, nullptr);
        parent_ = MapParentWindow(display_);

        module_ = std::make_unique<ClapModule>(kClapPath);
        ASSERT_NE(module_->Entry(), nullptr) << module_->Error();
        ASSERT_TRUE(module_->Entry()->init(kClapPath.c_str()));
        initialised_ = true;
        const auto* factory =
            static_cast<const clap_plugin_factory_t*>(module_->Entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE(factory, nullptr);
        plugin_ = factory->create_plugin(factory, host_.Host(), "com.quorvel.tests.hostsynth");
        ASSERT_NE(plugin_, nullptr);
        ASSERT_TRUE(plugin_->init(plugin_));
        host_.Serve(plugin_);
        ASSERT_TRUE(plugin_->activate(plugin_, 48000, 1, 512));
        ASSERT_TRUE(plugin_->start_processing(plugin_));
        params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
        gui_ = static_cast<const clap_plugin_gui_t*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
        ASSERT_NE(params_, nullptr);
        ASSERT_NE(gui_, nullptr);
    }

    void TearDown() override {
        if (plugin_) {
            if (editorOpen_) gui_->destroy(plugin_);
            plugin_->stop_processing(plugin_);
            plugin_->deactivate(plugin_);
            plugin_->destroy(plugin_);
        }
        if (initialised_) module_->Entry()->deinit();
        module_.reset();
        if (display_) XCloseDisplay(display_);
    }

    double Value(clap_id id) const {
        double value = -1;
        params_->get_value(plugin_, id, &value);
        return value;
    }

    bool ValueBecomes(clap_id id, double expected) {
        return Eventually([&] { return std::fabs(Value(id) - expected) < 1e-5; });
    }

    void OpenEditor() {
        ASSERT_TRUE(gui_->is_api_supported(plugin_, CLAP_WINDOW_API_X11, false));
        ASSERT_FALSE(gui_->is_api_supported(plugin_, CLAP_WINDOW_API_X11, true));
        ASSERT_FALSE(gui_->is_api_supported(plugin_, CLAP_WINDOW_API_WIN32, false));
        const size_t threads = ThreadCount();
        ASSERT_TRUE(gui_->create(plugin_, CLAP_WINDOW_API_X11, false));
        editorOpen_ = true;
        if (HostLoop()) {
            EXPECT_EQ(ThreadCount(), threads) << "the host's loop serves the editor: no thread of its own";
            EXPECT_EQ(host_.WatchedFds(), 1u);
            EXPECT_EQ(host_.Timers(), 1u);
            EXPECT_GE(host_.TimerPeriodMs(), 15u);
            EXPECT_LE(host_.TimerPeriodMs(), 40u);
        } else {
            EXPECT_EQ(ThreadCount(), threads + 1) << "without a host loop the editor runs a thread";
        }
        EXPECT_EQ(ViewableTopLevels(), 1u) << "the editor shows no window of its own before it has a parent";
        uint32_t w = 0;
        uint32_t h = 0;
        ASSERT_TRUE(gui_->get_size(plugin_, &w, &h));
        EXPECT_EQ(w, 640u);
        EXPECT_EQ(h, 360u);
        EXPECT_FALSE(gui_->can_resize(plugin_));
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent_;
        ASSERT_TRUE(gui_->set_parent(plugin_, &window));
        ASSERT_TRUE(gui_->show(plugin_));
        // The editor's window inside ours, once it has painted its background.
        ASSERT_TRUE(Eventually([&] {
            editor_ = FirstChild(display_, parent_);
            return editor_ && PixelAt(display_, editor_, 2, 2) == 0x1A1A1E;
        })) << "the editor never painted";
    }

    void CloseEditor() {
        gui_->destroy(plugin_);
        editorOpen_ = false;
        EXPECT_EQ(host_.WatchedFds(), 0u);
        EXPECT_EQ(host_.Timers(), 0u);
        if (HostLoop()) {
            EXPECT_EQ(host_.OffMainThreadCalls(), 0) << "every host call on the main thread";
        }
    }

    // The pixel of the editor at (x, y) as 0xRRGGBB.
    unsigned long Pixel(int x, int y) const { return PixelAt(display_, editor_, x, y); }

    // Flushes, returning the parameter events the plug-in reported.
    std::string Flush() {
        ClapInputEvents in;
        ClapOutputEvents out;
        params_->flush(plugin_, in.Events(), out.Events());
        return out.sequence;
    }

    // The windows shown on the root: the test's own and any other.
    unsigned ViewableTopLevels() const {
        XSync(display_, False);
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        unsigned viewable = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                ++viewable;
        }
        if (children) XFree(children);
        return viewable;
    }

    void Send(int type, long mask, unsigned button, int x, int y, unsigned keycode = 0) {
        if (type != KeyPress) return SendPointer(display_, editor_, type, mask, button, x, y);
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display_;
        event.xkey.window = editor_;
        event.xkey.root = DefaultRootWindow(display_);
        event.xkey.keycode = keycode;
        event.xkey.same_screen = True;
        SendAndSync(display_, editor_, mask, event);
    }

    void Press(int x, int y) { Send(ButtonPress, ButtonPressMask, Button1, x, y); }
    void Release(int x, int y) { Send(ButtonRelease, ButtonReleaseMask, Button1, x, y); }
    void Move(int x, int y) { Send(MotionNotify, PointerMotionMask, 0, x, y); }
    void Wheel(unsigned button, int x, int y) {
        Send(ButtonPress, ButtonPressMask, button, x, y);
        Send(ButtonRelease, ButtonReleaseMask, button, x, y);
    }

    Xvfb xvfb_;
    Display* display_ = nullptr;
    Window parent_ = 0;
    Window editor_ = 0;
    std::unique_ptr<ClapModule> module_;
    bool initialised_ = false;
    ClapTestHost host_{GetParam()};
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_gui_t* gui_ = nullptr;
    bool editorOpen_ = false;
};

TEST_P(ClapEditorTest, DragsAndWheelTurnsReachTheHost) {
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    // Defaults travel as nine significant digits.
    ASSERT_NEAR(Value(kMix), 20, 1e-5);

    // A press 49 pixels from the centre misses (the knob answers within its
    // radius and 6 more); one 47 pixels away starts a drag from 0.2, and 75
    // pixels upward add half the range. Had the first press hit, the drag
    // would have started from 0.4.
    Press(kMixX + 49, kKnobY);
    Move(kMixX + 49, kKnobY - 30);
    Release(kMixX + 49, kKnobY - 30);
    Press(kMixX + 47, kKnobY);
    Move(kMixX + 47, kKnobY - 75);
    ASSERT_TRUE(ValueBecomes(kMix, 70)) << Value(kMix);
    EXPECT_GT(host_.FlushRequests(), 0) << "an edit asks the host for a flush";
    // 200 pixels upward is past the end of the range.
    Move(kMixX + 47, kKnobY - 200);
    ASSERT_TRUE(ValueBecomes(kMix, 100)) << Value(kMix);
    Release(kMixX + 47, kKnobY - 200);

    // Escape ends a drag: a later move changes nothing, and the wheel notch
    // that follows lands on the value the drag left.
    Press(kMixX, kKnobY);
    Move(kMixX, kKnobY + 75);
    ASSERT_TRUE(ValueBecomes(kMix, 50)) << Value(kMix);
    Send(KeyPress, KeyPressMask, 0, 0, 0, XKeysymToKeycode(display_, XK_Escape));
    Move(kMixX, kKnobY + 150);
    Wheel(Button4, kMixX, kKnobY);
    ASSERT_TRUE(ValueBecomes(kMix, 54)) << Value(kMix);

    // One notch down is 0.04 of the range.
    Wheel(Button5, kGainX, kKnobY);
    ASSERT_TRUE(ValueBecomes(kGain, 0.92)) << Value(kGain);

    // The flush reports every edited parameter once, with its current value.
    ClapInputEvents in;
    ClapOutputEvents out;
    params_->flush(plugin_, in.Events(), out.Events());
    ASSERT_EQ(out.params.size(), 2u);
    for (const clap_event_param_value_t& event : out.params) {
        SCOPED_TRACE(event.param_id);
        EXPECT_TRUE(event.param_id == kGain || event.param_id == kMix);
        EXPECT_DOUBLE_EQ(event.value, Value(event.param_id));
        EXPECT_EQ(event.note_id, -1);
        EXPECT_EQ(event.port_index, -1);
        EXPECT_EQ(event.channel, -1);
        EXPECT_EQ(event.key, -1);
        EXPECT_TRUE(event.header.flags & CLAP_EVENT_IS_LIVE);
    }
    ClapOutputEvents again;
    params_->flush(plugin_, in.Events(), again.Events());
    EXPECT_TRUE(again.params.empty());

    // An edit made while the host processes is reported by process itself.
    Wheel(Button4, kGainX, kKnobY);
    ASSERT_TRUE(ValueBecomes(kGain, 1.0)) << Value(kGain);
    ClapStereoOutput output(64);
    ClapOutputEvents processed;
    ASSERT_EQ(output.Process(plugin_, in.Events(), processed.Events()), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(processed.params.size(), 1u);
    EXPECT_EQ(processed.params[0].param_id, kGain);
    EXPECT_NEAR(processed.params[0].value, 1.0, 1e-5);
    EXPECT_EQ(processed.params[0].key, -1);

    // An edit that lands while the host takes the report of an earlier one
    // is reported as well.
    Wheel(Button4, kGainX, kKnobY);
    ASSERT_TRUE(ValueBecomes(kGain, 1.08)) << Value(kGain);
    ClapOutputEvents racing;
    bool edited = false;
    racing.onPush = [&] {
        if (edited) return;
        edited = true;
        Wheel(Button4, kGainX, kKnobY);
        EXPECT_TRUE(ValueBecomes(kGain, 1.16)) << Value(kGain);
    };
    params_->flush(plugin_, in.Events(), racing.Events());
    ClapOutputEvents later;
    params_->flush(plugin_, in.Events(), later.Events());
    ASSERT_EQ(later.params.size(), 1u) << "the edit made during the report";
    EXPECT_NEAR(later.params[0].value, 1.16, 1e-5);

    ASSERT_TRUE(gui_->hide(plugin_));
    CloseEditor();
}

} // namespace

namespace {

// Hosts often close their window before they destroy the editor, which goes
// with it; the editor's own clean-up then names a window that is gone, and
// the X error must not end the host.
TEST_P(ClapEditorTest, TheHostMayCloseItsWindowFirst) {
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    XDestroyWindow(display_, parent_);
    XSync(display_, False);
    parent_ = 0;
    CloseEditor();

    // The host lives on and can open the editor again.
    parent_ = MapParentWindow(display_);
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
}

} // namespace

namespace {

// Gestures frame the editor's edits: a drag from press to release, however
// many flushes it spans, and a wheel notch as a short one of its own.
TEST_P(ClapEditorTest, EditsComeInGestures) {
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    Press(kMixX, kKnobY);
    Move(kMixX, kKnobY - 15);
    ASSERT_TRUE(ValueBecomes(kMix, 30)) << Value(kMix);
    EXPECT_EQ(Flush(), "B3V3");
    Move(kMixX, kKnobY - 30);
    ASSERT_TRUE(ValueBecomes(kMix, 40)) << Value(kMix);
    Move(kMixX, kKnobY - 45);
    ASSERT_TRUE(ValueBecomes(kMix, 50)) << Value(kMix);
    EXPECT_EQ(Flush(), "V3");
    Release(kMixX, kKnobY - 45);
    std::string end;
    ASSERT_TRUE(Eventually([&] { return !(end += Flush()).empty(); }));
    EXPECT_EQ(end, "E3");

    // A press that misses every knob and a release are no gesture.
    Press(600, 20);
    Release(600, 20);
    Wheel(Button5, kGainX, kKnobY);
    ASSERT_TRUE(ValueBecomes(kGain, 0.92)) << Value(kGain);
    EXPECT_EQ(Flush(), "B1V1E1");

    // A drag that ends and a new one that begins before the host hears of
    // either: the first ends before the second begins.
    Press(kMixX, kKnobY);
    Move(kMixX, kKnobY - 15);
    ASSERT_TRUE(ValueBecomes(kMix, 60)) << Value(kMix);
    EXPECT_EQ(Flush(), "B3V3");
    Release(kMixX, kKnobY - 15);
    Press(kMixX, kKnobY);
    Move(kMixX, kKnobY - 15);
    ASSERT_TRUE(ValueBecomes(kMix, 70)) << Value(kMix);
    EXPECT_EQ(Flush(), "E3B3V3");
    // Closing the editor mid-drag ends the gesture.
    CloseEditor();
    EXPECT_EQ(Flush(), "E3");
}

// Pixels of the editor change soon after the host sets a parameter: the
// knob's pointer follows without an expose.
TEST_P(ClapEditorTest, RepaintsWhenTheHostSetsAParameter) {
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    // Mix at 20 of 0..100 points left, a little up; at 100 down to the right.
    constexpr int kPointerX = kMixX - 22;
    constexpr int kPointerY = kKnobY - 3;
    ASSERT_TRUE(Eventually([&] { return Pixel(kPointerX, kPointerY) != 0x34343E; })) << "the pointer is drawn";
    const unsigned long before = Pixel(kPointerX, kPointerY);
    ClapInputEvents in;
    in.AddParamValue(kMix, 100);
    ClapOutputEvents out;
    const auto start = std::chrono::steady_clock::now();
    params_->flush(plugin_, in.Events(), out.Events());
    ASSERT_TRUE(Eventually([&] { return Pixel(kPointerX, kPointerY) != before; }, std::chrono::seconds(2)))
        << "the knob never followed";
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(100))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    CloseEditor();
}

// While audio plays the meters move; when it stops they fall back.
TEST_P(ClapEditorTest, MetersFollowTheAudio) {
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    // The left meter's track, a third of the way up.
    constexpr int kMeterX = 640 - 57;
    constexpr int kMeterY = 336 - 96;
    constexpr unsigned long kTrack = 0x24242A;
    ASSERT_TRUE(Eventually([&] { return Pixel(kMeterX, kMeterY) == kTrack; }));
    std::atomic<bool> playing{true};
    std::thread audio([&] {
        ClapInputEvents notes;
        notes.AddNote(CLAP_EVENT_NOTE_ON, 69, 1.0);
        ClapInputEvents none;
        ClapStereoOutput output(256);
        bool first = true;
        while (playing.load()) {
            ClapOutputEvents out;
            output.Process(plugin_, first ? notes.Events() : none.Events(), out.Events());
            first = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const bool moved = Eventually([&] { return Pixel(kMeterX, kMeterY) != kTrack; }, std::chrono::seconds(2));
    const auto took = std::chrono::steady_clock::now() - start;
    playing.store(false);
    audio.join();
    ASSERT_TRUE(moved) << "the meter never moved while audio played";
    EXPECT_LT(took, std::chrono::milliseconds(100))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(Eventually([&] { return Pixel(kMeterX, kMeterY) == kTrack; })) << "the meter stays up";
    CloseEditor();
}

// The meters' labels "L" and "R" stand whole above the editor's bottom edge:
// their strokes show below the meters, and the last rows are background.
TEST_P(ClapEditorTest, MeterLabelsStandWhole) {
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    struct Label {
        const char* name;
        int x;
    };
    constexpr Label kLabels[] = {{"L", 640 - 60}, {"R", 640 - 36}};
    for (const Label& label : kLabels) {
        SCOPED_TRACE(label.name);
        int strokes = 0;
        int lowest = -1;
        // The first frame may still be on its way once the background shows.
        const bool drawn = Eventually([&] {
            strokes = 0;
            lowest = -1;
            for (int y = 337; y < 360; ++y)
                for (int x = label.x - 2; x < label.x + 12; ++x)
                    if (Pixel(x, y) != 0x1A1A1E && Pixel(x, y) != 0x2A2A32) {
                        ++strokes;
                        lowest = std::max(lowest, y);
                    }
            return strokes > 8;
        });
        EXPECT_TRUE(drawn) << "the label is drawn";
        EXPECT_LE(lowest, 356) << "the label reaches the bottom edge";
    }
    CloseEditor();
}

INSTANTIATE_TEST_SUITE_P(Loops, ClapEditorTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("HostLoop") : std::string("OwnThread");
                         });

} // namespace
