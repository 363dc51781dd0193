// Loads the VST3 bundle of the exported fixture project ("Host Synth") and
// drives it as a host would. Built only where QV_VST3_SDK_DIR names an SDK,
// whose interface headers and hosting helpers it compiles against.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

// Before Xlib, whose macros (None, Bool, Status) would break gtest's names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstplugview.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "tests/export/clap/X11Window.h"
#include "tests/export/clap/Xvfb.h"

namespace {

using namespace Steinberg;

// Both macros must expand to string literals, since QV_VST3_ARCH is joined to its neighbours by
// the preprocessor's literal concatenation. With an architecture of "x86_64" the path ends in
// "Contents/x86_64-linux/Host Synth.so".
const std::string kModulePath =
    std::string(QV_EXPORTED_BUNDLES) + "/Host Synth.vst3/Contents/" QV_VST3_ARCH "-linux/Host Synth.so";

// Each test gets its own load of the module: SetUp opens it and fetches the factory, Create makes
// components from the one class found there, and TearDown gives everything back in reverse. Tests
// release the extra interfaces they query, while the fixture keeps one reference to each component
// until the end.
class Vst3HostTest : public ::testing::Test {
protected:
    // ModuleEntry has to succeed before the factory is asked for. A failed ASSERT here skips the
    // test body, but gtest still runs TearDown, so each member is set as soon as its step succeeds
    // and shows how far the start got.
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, rather than
        // at some later call. RTLD_LOCAL keeps the plug-in's symbols from resolving those of
        // libraries loaded afterwards.
        handle_ = dlopen(kModulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        using Entry = bool (*)(void*);
        auto entry = reinterpret_cast<Entry>(dlsym(handle_, "ModuleEntry"));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry(handle_));
        entered_ = true;
        auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle_, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
        factory_ = getFactory();
        ASSERT_NE(factory_, nullptr);
        ASSERT_EQ(factory_->countClasses(), 1);
        ASSERT_EQ(factory_->getClassInfo(0, &info_), kResultOk);
    }

    // The order matters: components and factory run code from the module, so they go before
    // ModuleExit, and dlclose comes last because it may unmap that code. The checks let a partly
    // completed SetUp be undone.
    void TearDown() override {
        for (Vst::IComponent* component : components_) {
            component->terminate();
            component->release();
        }
        if (factory_) factory_->release();
        if (entered_) reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"))();
        if (handle_) dlclose(handle_);
    }

    // Returns a component the fixture owns, or null when creation or initialize fails. A caller
    // must not release this reference; it calls addRef first if it hands the component to Query,
    // which gives one reference back.
    Vst::IComponent* Create() {
        void* object = nullptr;
        if (factory_->createInstance(info_.cid, Vst::IComponent::iid, &object) != kResultOk || !object)
            return nullptr;
        auto* component = static_cast<Vst::IComponent*>(object);
        // Stored before initialize runs, so TearDown also reaches a component whose initialize
        // failed.
        components_.push_back(component);
        return component->initialize(nullptr) == kResultOk ? component : nullptr;
    }

    // A display on the test's own server, which DISPLAY names for the
    // plug-in, with a window on it for the editor, and the controller of a
    // new component.
    void OpenForEditor(const qv::test::Xvfb& xvfb, Display*& display, Window& parent,
                       Vst::IEditController*& controller) {
        // The ASSERTs only return from this helper, not from the test. Callers therefore wrap the
        // call in ASSERT_NO_FATAL_FAILURE, or they would go on with a null display or controller.
        ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
        // Set before the component and its view exist, so that a connection the plug-in opens by
        // the default display name reaches this server.
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        display = XOpenDisplay(xvfb.Display().c_str());
        ASSERT_NE(display, nullptr);
        parent = qv::test::MapParentWindow(display);
        Vst::IComponent* component = Create();
        ASSERT_NE(component, nullptr);
        // Pays for the release inside Query, leaving the fixture's own reference in components_
        // intact.
        component->addRef();
        controller = Query<Vst::IEditController>(component);
        ASSERT_NE(controller, nullptr);
    }

    template <typename T>
    static T* Query(FUnknown* object) {
        // A successful queryInterface adds a reference for the returned pointer, and the release
        // below takes back the one the caller added beforehand. The caller ends up owning just the
        // returned interface and releases that when done.
        void* result = nullptr;
        if (object->queryInterface(T::iid, &result) != kResultOk) return nullptr;
        object->release(); // the test holds the component itself
        return static_cast<T*>(result);
    }

    void* handle_ = nullptr;
    // True once ModuleEntry has succeeded; ModuleExit is called only then.
    bool entered_ = false;
    IPluginFactory* factory_ = nullptr;
    PClassInfo info_{};
    // Holds one reference per created component, given back in TearDown after terminate.
    std::vector<Vst::IComponent*> components_;
};

TEST_F(Vst3HostTest, FactoryDescribesTheEffectClass) {
    EXPECT_STREQ(info_.category, kVstAudioEffectClass);
    EXPECT_STREQ(info_.name, "Host Synth");
    PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory_->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Quorvel Tests");
    void* factory2 = nullptr;
    // The wider interface is a separate reference to the factory, released at the end of the test,
    // apart from the one in factory_.
    ASSERT_EQ(factory_->queryInterface(IPluginFactory2::iid, &factory2), kResultOk);
    PClassInfo2 info2{};
    ASSERT_EQ(static_cast<IPluginFactory2*>(factory2)->getClassInfo2(0, &info2), kResultOk);
    EXPECT_STREQ(info2.subCategories, "Instrument");
    EXPECT_STREQ(info2.version, "1.4.0");
    // Hosts that read moduleinfo.json instead of loading the module see the
    // same sub-categories.
    std::ifstream file(std::string(QV_EXPORTED_BUNDLES) + "/Host Synth.vst3/Contents/Resources/moduleinfo.json");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that can't be opened gives an empty string, which then fails the search
    // below.
    const std::string moduleInfo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A plain text search, so spacing and the trailing comma must match the exported file exactly.
    EXPECT_NE(moduleInfo.find("\"Sub Categories\": [\"Instrument\"],"), std::string::npos) << moduleInfo;
    static_cast<IPluginFactory2*>(factory2)->release();
}

TEST_F(Vst3HostTest, ProcessesNotesAndAutomationAndKeepsItsLayout) {
    Vst::IComponent* component = Create();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 0);
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(component->getBusCount(Vst::kEvent, Vst::kInput), 1);
    // Query gives back one reference, so one is added first; processor then carries its own,
    // released at the end of the test.
    component->addRef();
    auto* processor = Query<Vst::IAudioProcessor>(component);
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->canProcessSampleSize(Vst::kSample64), kResultFalse);
    EXPECT_EQ(processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultTrue);
    // A refused layout answers kResultFalse. The effect has one stereo output and no audio input,
    // so a mono output and an extra input bus are both turned down.
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);

    // The setup fixes sample size, a largest block of 512 and the rate, and must be given while
    // the component is still inactive.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);

    // Filled with 9 so that samples the plug-in leaves unwritten stand out: the peak would read 9
    // instead of 0.5.
    std::vector<float> left(512, 9.0f);
    std::vector<float> right(512, 9.0f);
    float* channels[2] = {left.data(), right.data()};
    Vst::AudioBusBuffers outputs{};
    outputs.numChannels = 2;
    outputs.channelBuffers32 = channels;
    Vst::EventList events;
    // Zero-initialised, so the note starts at sample 0 on event bus 0.
    Vst::Event noteOn{};
    noteOn.type = Vst::Event::kNoteOnEvent;
    noteOn.noteOn.pitch = 69;
    noteOn.noteOn.velocity = 1.0f;
    events.addEvent(noteOn);
    // Automation of Gain to a quarter of its range: 0.5 of 0..2.
    Vst::ParameterChanges changes(1);
    // An output argument: it receives the queue's index here and the point's index in the addPoint
    // calls, and neither is used afterwards.
    int32 index = 0;
    Vst::IParamValueQueue* queue = changes.addParameterData(1, index);
    ASSERT_NE(queue, nullptr);
    // Two points in one block show which value counts. The last one, 0.25, is 0.5 in plain terms
    // (0.25 * 2), whereas 0.9 would be 1.8. As the peak is taken over all 512 samples, 1.8
    // sounding during the first 100 would fail the test too.
    queue->addPoint(0, 0.9, index);
    queue->addPoint(100, 0.25, index);
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = 512;
    data.numOutputs = 1;
    data.outputs = &outputs;
    data.inputEvents = &events;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(data), kResultOk);
    float peak = 0;
    for (float sample : left) peak = std::max(peak, std::fabs(sample));
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    // The peak was measured on the left channel alone; equality extends the result to the right
    // one.
    EXPECT_EQ(left, right);

    component->setActive(false);
    processor->release();
}

// A bus index out of range on either side is refused, not read.
TEST_F(Vst3HostTest, BusCallsRefuseIndicesOutOfRange) {
    Vst::IComponent* component = Create();
    ASSERT_NE(component, nullptr);
    component->addRef();
    auto* processor = Query<Vst::IAudioProcessor>(component);
    ASSERT_NE(processor, nullptr);
    struct Bus {
        Vst::MediaType type;
        Vst::BusDirection direction;
        int32 index;
    };
    // The component has one audio output, one event input and no audio input. Index 1 is therefore
    // the first past the end for the first two, and index 0 is already out of range for audio
    // inputs. The last entry is the smallest int32, written as a subtraction because 2147483648
    // does not fit an int.
    constexpr Bus kBuses[] = {{Vst::kAudio, Vst::kOutput, -1}, {Vst::kAudio, Vst::kOutput, 1},
                              {Vst::kAudio, Vst::kInput, -1},  {Vst::kAudio, Vst::kInput, 0},
                              {Vst::kEvent, Vst::kInput, -1},  {Vst::kEvent, Vst::kInput, 1},
                              {Vst::kAudio, Vst::kOutput, -2147483647 - 1}};
    for (const Bus& bus : kBuses) {
        SCOPED_TRACE(testing::Message() << bus.type << "/" << bus.direction << "/" << bus.index);
        Vst::BusInfo info{};
        EXPECT_EQ(component->getBusInfo(bus.type, bus.direction, bus.index, info), kInvalidArgument);
        EXPECT_EQ(component->activateBus(bus.type, bus.direction, bus.index, true), kInvalidArgument);
        // getBusArrangement takes no media type, as speaker arrangements belong to audio buses, so
        // the event entries skip it.
        if (bus.type == Vst::kAudio) {
            Vst::SpeakerArrangement arrangement = 0;
            EXPECT_EQ(processor->getBusArrangement(bus.direction, bus.index, arrangement), kInvalidArgument);
        }
    }
    // The counterpart with valid indices: without it, a component that refused every call would
    // pass the loop above.
    Vst::BusInfo info{};
    EXPECT_EQ(component->getBusInfo(Vst::kAudio, Vst::kOutput, 0, info), kResultTrue);
    EXPECT_EQ(component->activateBus(Vst::kEvent, Vst::kInput, 0, true), kResultTrue);
    Vst::SpeakerArrangement arrangement = 0;
    EXPECT_EQ(processor->getBusArrangement(Vst::kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, Vst::SpeakerArr::kStereo);
    processor->release();
}

// Hostile note events leave the voice sound, and (de)activation ends a held
// note.
TEST_F(Vst3HostTest, HostileNotesAndReactivationLeaveTheVoiceSound) {
    Vst::IComponent* component = Create();
    ASSERT_NE(component, nullptr);
    component->addRef();
    auto* processor = Query<Vst::IAudioProcessor>(component);
    ASSERT_NE(processor, nullptr);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);

    // One block after the notes; the largest absolute sample.
    auto play = [&](std::initializer_list<std::pair<int16, float>> notes) {
        // Fresh buffers full of 9 for each block, so leftovers from an earlier block can't pass as
        // output and unwritten samples are noticed.
        std::vector<float> left(512, 9.0f);
        std::vector<float> right(512, 9.0f);
        float* channels[2] = {left.data(), right.data()};
        Vst::AudioBusBuffers outputs{};
        outputs.numChannels = 2;
        outputs.channelBuffers32 = channels;
        Vst::EventList events;
        for (const auto& [pitch, velocity] : notes) {
            Vst::Event event{};
            // A negative velocity is this helper's mark for a note-off. NaN compares false with 0,
            // so the NaN case is still sent as a note-on, as intended.
            event.type = velocity < 0 ? Vst::Event::kNoteOffEvent : Vst::Event::kNoteOnEvent;
            if (velocity < 0) {
                event.noteOff.pitch = pitch;
            } else {
                event.noteOn.pitch = pitch;
                event.noteOn.velocity = velocity;
            }
            events.addEvent(event);
        }
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = 512;
        data.numOutputs = 1;
        data.outputs = &outputs;
        data.inputEvents = &events;
        EXPECT_EQ(processor->process(data), kResultOk);
        float peak = 0;
        // A NaN or infinite sample turns the peak into infinity, and the later maxima keep it
        // there. Without the check, a NaN could slip through std::max unnoticed.
        for (float sample : left) peak = std::isfinite(sample) ? std::max(peak, std::fabs(sample)) : HUGE_VALF;
        return peak;
    };
    constexpr float kOff = -1;
    struct Note {
        const char* name;
        int16 pitch;
        float velocity;
        float peak;
    };
    // The last column is the expected peak. Pitches outside 0..127 and velocities that aren't
    // finite stay silent, while 1e30 is finite and so plays, held to full level 1.
    const Note kNotes[] = {
        {"pitch 32767", 32767, 1.0f, 0},         {"pitch -32768", -32768, 1.0f, 0},
        {"pitch 128", 128, 1.0f, 0},             {"velocity NaN", 69, std::nanf(""), 0},
        {"velocity infinity", 69, HUGE_VALF, 0}, {"velocity 1e30", 69, 1e30f, 1},
    };
    for (const Note& note : kNotes) {
        SCOPED_TRACE(note.name);
        EXPECT_NEAR(play({{note.pitch, note.velocity}}), note.peak, 0.01f);
        // The note-off first ends whatever the hostile event may have started at pitch 69. The new
        // note at velocity 0.5 then peaks at 0.5, because Gain stands at its default of 1.0.
        EXPECT_NEAR(play({{69, kOff}, {69, 0.5f}}), 0.5f, 0.01f) << "the next note plays";
        // Ends the note so that the next case starts from silence; otherwise its expected peak of
        // 0 would fail.
        play({{69, kOff}});
    }

    // This note is left held on purpose, so that the silence after reactivation can only come from
    // switching the component off and on.
    EXPECT_GT(play({{69, 1.0f}}), 0.9f);
    ASSERT_EQ(component->setActive(false), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    EXPECT_EQ(play({}), 0.0f) << "activation starts silent";
    component->setActive(false);
    processor->release();
}

TEST_F(Vst3HostTest, StateLoadsIntoASecondInstanceAndAShortOneChangesNothing) {
    Vst::IComponent* first = Create();
    Vst::IComponent* second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->addRef();
    second->addRef();
    auto* firstController = Query<Vst::IEditController>(first);
    auto* secondController = Query<Vst::IEditController>(second);
    ASSERT_NE(firstController, nullptr);
    ASSERT_NE(secondController, nullptr);
    ASSERT_EQ(firstController->getParameterCount(), 3);
    // Gain runs from 0 to 2 in steps of 0.1 (a float, a hair above a tenth).
    Vst::ParameterInfo gain{};
    // getParameterInfo takes a position from 0, while the calls below take a parameter id: Gain is
    // at position 0 with id 1.
    ASSERT_EQ(firstController->getParameterInfo(0, gain), kResultOk);
    // The range of 2 divided by the float step is about 19.9999997 in double arithmetic, so the
    // count has to be rounded; cutting off the fraction would give 19.
    EXPECT_EQ(gain.stepCount, 20);
    EXPECT_DOUBLE_EQ(gain.defaultNormalizedValue, 0.5);
    EXPECT_NEAR(firstController->normalizedParamToPlain(1, 1.0), 2.0, 1e-6) << "steps are 0.1 wide, not 1";
    EXPECT_NEAR(firstController->normalizedParamToPlain(1, 0.5), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(firstController->plainParamToNormalized(1, 1.5), 0.75);
    Vst::String128 text{};
    ASSERT_EQ(firstController->getParamStringByValue(1, 0.75, text), kResultOk);
    // Plain value 1.5 (0.75 of 0..2), shown with four decimals. The cast lets the zero-terminated
    // text be compared as UTF-16.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"1.5000");
    Vst::ParamValue typed = 0;
    Vst::TChar typing[] = {'1', '.', '5', 0};
    ASSERT_EQ(firstController->getParamValueByString(1, typing, typed), kResultOk);
    EXPECT_DOUBLE_EQ(typed, 0.75);
    // The call succeeds although 7.0 lies outside the normalized range of 0..1; the value kept is
    // 1.0.
    EXPECT_EQ(firstController->setParamNormalized(3, 7.0), kResultOk);
    EXPECT_DOUBLE_EQ(firstController->getParamNormalized(3), 1.0) << "a host value is clamped";
    firstController->setParamNormalized(1, 0.75);
    firstController->setParamNormalized(2, 0.125);

    MemoryStream saved;
    ASSERT_EQ(first->getState(&saved), kResultOk);
    // One double for each of the three parameters, 24 bytes, with no header.
    ASSERT_EQ(saved.getSize(), static_cast<TSize>(3 * sizeof(double)));
    // Writing left the position at the end, so the stream is rewound before the second instance
    // reads it.
    saved.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(second->setState(&saved), kResultOk);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(1), 0.75);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(2), 0.125);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(3), 1.0);

    // Moved away from the saved 0.75, so that a partial load of Gain from the short stream would
    // show.
    secondController->setParamNormalized(1, 0.5);
    // Offers 8 of the 24 bytes: enough for one parameter but not for all three.
    MemoryStream shortState(saved.getData(), 8);
    EXPECT_NE(second->setState(&shortState), kResultOk);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(1), 0.5) << "a short state changes nothing";

    IPlugView* view = firstController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_EQ(size.getWidth(), 640) << "the design size before any attach";
    EXPECT_EQ(size.getHeight(), 360);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    view->release();
    EXPECT_EQ(firstController->createView("other"), nullptr);
    firstController->release();
    secondController->release();
}

// The editor view in a display of its own: attached to a window of the
// test, it paints, answers which knob lies under a point, and attaches again
// after being removed.
TEST_F(Vst3HostTest, EditorViewAttachesToAnX11Window) {
    qv::test::Xvfb xvfb;
    Display* display = nullptr;
    Window parent = 0;
    Vst::IEditController* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenForEditor(xvfb, display, parent, controller));
    IPlugView* view = controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    // A second interface on the same view with its own reference. It is fetched once and used in
    // both rounds, so it must go on answering after the view is removed and attached again.
    void* finder = nullptr;
    ASSERT_EQ(view->queryInterface(Vst::IParameterFinder::iid, &finder), kResultOk);

    auto painted = [&] {
        // No frame is set in this test, so nobody serves a run loop for the view and it has to
        // paint by itself while this thread merely polls, for at most ten seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Looked up on each pass, because the child window appears only some time after
            // attaching and the second round may bring a different one.
            const Window editor = qv::test::FirstChild(display, parent);
            if (editor && qv::test::PixelAt(display, editor, 2, 2) == 0x1A1A1E) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // An X11 window is a number, not an address: the id itself travels in the pointer
        // argument.
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)),
                                 kPlatformTypeX11EmbedWindowID),
                  kResultTrue);
        EXPECT_TRUE(painted()) << "the editor never painted";
        Vst::ParamID tag = 0;
        // The third knob (Mix, id 3) sits at (464, 115.2) with radius 42.
        ASSERT_EQ(static_cast<Vst::IParameterFinder*>(finder)->findParameter(464, 150, tag), kResultTrue);
        EXPECT_EQ(tag, 3u);
        EXPECT_NE(static_cast<Vst::IParameterFinder*>(finder)->findParameter(600, 20, tag), kResultTrue);
        EXPECT_EQ(view->removed(), kResultTrue);
    }
    static_cast<Vst::IParameterFinder*>(finder)->release();
    view->release();
    controller->release();
    XCloseDisplay(display);
}

// The host's side of the editor on Linux: a frame whose run loop the test
// serves on its own thread, the UI thread.
class TestFrame : public IPlugFrame, public Linux::IRunLoop {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        // Both bases derive from FUnknown, so a request for FUnknown is answered through
        // IPlugFrame, which gives the object a single identity.
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid)) {
            *obj = static_cast<IPlugFrame*>(this);
        } else if (offerRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
        } else {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    // Reaching zero deletes nothing, as the test keeps the frame on its stack; the count starts at
    // 1 for the test itself.
    uint32 PLUGIN_API release() override { return --refs; }
    tresult PLUGIN_API resizeView(IPlugView* /*view*/, ViewRect* /*newSize*/) override { return kResultFalse; }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override {
        Check();
        if (!handler) return kInvalidArgument;
        // The frame holds a reference while the handler is registered, so the pointer stays valid
        // until unregisterEventHandler gives it back.
        handler->addRef();
        handlers.push_back({handler, fd});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        Check();
        for (auto it = handlers.begin(); it != handlers.end(); ++it) {
            if (it->first != handler) continue;
            // Erased before the release, which may destroy the handler. Only the first entry for a
            // handler goes, and an unknown handler yields kInvalidArgument.
            handlers.erase(it);
            handler->release();
            return kResultOk;
        }
        return kInvalidArgument;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        Check();
        // An interval of 0 would make the timer due on every pass, so it is refused along with a
        // null handler.
        if (!handler || ms == 0) return kInvalidArgument;
        handler->addRef();
        timers.push_back({handler, ms, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
        Check();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->handler != handler) continue;
            timers.erase(it);
            handler->release();
            return kResultOk;
        }
        return kInvalidArgument;
    }

    // Waits up to maxWaitMs for the watched descriptors or a due timer.
    void Pump(int maxWaitMs) {
        using Clock = std::chrono::steady_clock;
        auto wake = Clock::now() + std::chrono::milliseconds(maxWaitMs);
        // Shortens the wait to the earliest timer: with maxWaitMs 5 and a timer due in 3 ms, the
        // wait is at most 3 ms.
        for (const Timer& t : timers) wake = std::min(wake, t.due);
        std::vector<pollfd> watched;
        for (const auto& h : handlers) watched.push_back({h.second, POLLIN, 0});
        // An overdue timer makes the difference negative. It is raised to 0 because poll takes a
        // negative timeout as waiting without end.
        const int wait = static_cast<int>(
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count()));
        if (watched.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        } else if (poll(watched.data(), watched.size(), wait) > 0) {
            // A copy, since a callback may register or unregister handlers and so change the
            // vector during the loop. Nothing ran since watched was filled, so equal indices still
            // belong together.
            const auto ready = handlers;
            for (size_t i = 0; i < watched.size() && i < ready.size(); ++i)
                if (watched[i].revents & POLLIN) ready[i].first->onFDIsSet(ready[i].second);
        }
        const auto now = Clock::now();
        // Copied for the same reason as the handlers: onTimer may change the list of timers.
        const std::vector<Timer> due = timers;
        for (const Timer& t : due) {
            if (t.due > now) continue;
            // The next due time is set on the live entry before the callback runs, and counts from
            // now, so ticks missed during a long pause are not made up. The search by handler
            // finds nothing if the entry has been removed meanwhile.
            for (Timer& live : timers)
                if (live.handler == t.handler) live.due = now + std::chrono::milliseconds(live.ms);
            t.handler->onTimer();
        }
    }

    void Check() {
        // Counts instead of failing on the spot, so that the test can check the total at its end.
        // The counter is atomic because the calls it looks for come from other threads.
        if (std::this_thread::get_id() != uiThread) offUiThread.fetch_add(1);
    }

    struct Timer {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval ms;
        std::chrono::steady_clock::time_point due;
    };
    bool offerRunLoop = true;
    // The thread that constructs the frame counts as the UI thread, so it must also be the one
    // that calls Pump.
    std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<int> offUiThread{0};
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Timer> timers;
    uint32 refs = 1;
};

// Records the edits the controller reports, and the threads they come from.
class TestComponentHandler : public Vst::IComponentHandler {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler_iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown_iid)) {
            *obj = this;
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return Record('B', id); }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override {
        last = value;
        return Record('V', id);
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override { return Record('E', id); }
    tresult PLUGIN_API restartComponent(int32 /*flags*/) override { return kResultOk; }

    tresult Record(char kind, Vst::ParamID id) {
        if (std::this_thread::get_id() != uiThread) offUiThread.fetch_add(1);
        // Runs of values collapse into one letter: how many a drag makes
        // depends on the timing of the events.
        const std::string step = kind + std::to_string(id);
        // A value is dropped only if the sequence already ends in the same step: B3, V3, V3, V3,
        // E3 becomes "B3V3E3". The size check comes first, as the subtraction in compare would
        // otherwise wrap around on a short sequence.
        if (kind != 'V' || sequence.size() < step.size() ||
            sequence.compare(sequence.size() - step.size(), step.size(), step) != 0)
            sequence += step;
        return kResultOk;
    }

    std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<int> offUiThread{0};
    std::string sequence;
    // Starts outside the normalized range, so a drag that reported no value can't be mistaken for
    // one.
    double last = -1;
    uint32 refs = 1;
};

// With the host's run loop, the view lives on the UI thread: it paints and
// repaints there, and a drag reaches the component handler there, framed by
// beginEdit and endEdit.
TEST_F(Vst3HostTest, EditorViewRunsOnTheHostsRunLoop) {
    qv::test::Xvfb xvfb;
    Display* display = nullptr;
    Window parent = 0;
    Vst::IEditController* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenForEditor(xvfb, display, parent, controller));
    TestComponentHandler handler;
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    IPlugView* view = controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    TestFrame frame;
    // Set before attached, so that the view can find the run loop when it registers its descriptor
    // and timer.
    ASSERT_EQ(view->setFrame(&frame), kResultTrue);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), kPlatformTypeX11EmbedWindowID),
              kResultTrue);
    EXPECT_EQ(frame.handlers.size(), 1u);
    ASSERT_EQ(frame.timers.size(), 1u);
    // Bounds the repaint delay: a tick at least every 40 ms leaves room for the 100 ms limit
    // checked further down.
    EXPECT_LE(frame.timers[0].ms, 40u);

    // Everything the view does happens inside Pump, so waiting has to serve the loop; merely
    // sleeping would leave the editor frozen. The condition is tested once more after the
    // deadline, for a change made by the last Pump.
    const auto eventually = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            frame.Pump(5);
        }
        return done();
    };
    Window editor = 0;
    const auto pixel = [&](int x, int y) -> unsigned long {
        // Remembered after the first find. The pointer events below are sent to this window, so
        // the wait for the first paint has to come before them.
        if (!editor) editor = qv::test::FirstChild(display, parent);
        return editor ? qv::test::PixelAt(display, editor, x, y) : 0;
    };
    ASSERT_TRUE(eventually([&] { return pixel(2, 2) == 0x1A1A1E; }, std::chrono::seconds(10)))
        << "the editor never painted";

    // A drag on Mix (id 3, at 0.2 of 0..100): press, two moves, release.
    const auto send = [&](int type, long mask, int x, int y) {
        qv::test::SendPointer(display, editor, type, mask, Button1, x, y);
    };
    send(ButtonPress, ButtonPressMask, 464, 115);
    send(MotionNotify, PointerMotionMask, 464, 100);
    // The drag goes up by 75 pixels in all, from 115 to 40, and raises Mix from 0.2 to 0.7, which
    // is 150 pixels for the full range.
    send(MotionNotify, PointerMotionMask, 464, 40);
    send(ButtonRelease, ButtonReleaseMask, 464, 40);
    EXPECT_TRUE(eventually([&] { return handler.sequence.find('E') != std::string::npos; }, std::chrono::seconds(10)));
    EXPECT_EQ(handler.sequence, "B3V3E3");
    EXPECT_NEAR(handler.last, 0.7, 1e-6);
    EXPECT_NEAR(controller->getParamNormalized(3), 0.7, 1e-6);

    // The host moves Mix back to 0.2: the knob's pointer follows soon.
    constexpr int kPointerX = 464 - 22;
    constexpr int kPointerY = 112;
    // Makes sure the spot shows the colour expected with Mix at 0.7; the wait after the change
    // then looks for any other colour there.
    ASSERT_TRUE(eventually([&] { return pixel(kPointerX, kPointerY) == 0x34343E; }, std::chrono::seconds(2)));
    const auto start = std::chrono::steady_clock::now();
    controller->setParamNormalized(3, 0.2);
    ASSERT_TRUE(eventually([&] { return pixel(kPointerX, kPointerY) != 0x34343E; }, std::chrono::seconds(2)));
    // The time includes the pumping and pixel reads in between, so the repaint itself has to come
    // from one of the next few timer ticks.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    EXPECT_EQ(view->removed(), kResultTrue);
    // The view must have unregistered both by the time removed returns, as the frame holds
    // references to the handlers and would go on calling them.
    EXPECT_TRUE(frame.handlers.empty());
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_EQ(handler.offUiThread.load(), 0) << "component handler called off the UI thread";
    EXPECT_EQ(frame.offUiThread.load(), 0) << "run loop called off the UI thread";
    view->release();
    // Detached while handler still exists: it lives on this test's stack, and the controller may
    // outlast this scope through the fixture's component.
    controller->setComponentHandler(nullptr);
    controller->release();
    XCloseDisplay(display);
}

} // namespace
