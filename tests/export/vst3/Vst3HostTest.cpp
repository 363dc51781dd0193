// Loads the VST3 bundle of the exported fixture project ("Host Synth") and
// drives it as a host would. Built only where QV_VST3_SDK_DIR names an SDK,
// whose interface headers and hosting helpers it compiles against.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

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
#include "tests/export/clap/Xvfb.h"

namespace {

using namespace Steinberg;

const std::string kModulePath =
    std::string(QV_EXPORTED_BUNDLES) + "/Host Synth.vst3/Contents/" QV_VST3_ARCH "-linux/Host Synth.so";

class Vst3HostTest : public ::testing::Test {
protected:
    void SetUp() override {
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

    void TearDown() override {
        for (Vst::IComponent* component : components_) {
            component->terminate();
            component->release();
        }
        if (factory_) factory_->release();
        if (entered_) reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"))();
        if (handle_) dlclose(handle_);
    }

    Vst::IComponent* Create() {
        void* object = nullptr;
        if (factory_->createInstance(info_.cid, Vst::IComponent::iid, &object) != kResultOk || !object)
            return nullptr;
        auto* component = static_cast<Vst::IComponent*>(object);
        components_.push_back(component);
        return component->initialize(nullptr) == kResultOk ? component : nullptr;
    }

    template <typename T>
    static T* Query(FUnknown* object) {
        void* result = nullptr;
        if (object->queryInterface(T::iid, &result) != kResultOk) return nullptr;
        object->release(); // the test holds the component itself
        return static_cast<T*>(result);
    }

    void* handle_ = nullptr;
    bool entered_ = false;
    IPluginFactory* factory_ = nullptr;
    PClassInfo info_{};
    std::vector<Vst::IComponent*> components_;
};

TEST_F(Vst3HostTest, FactoryDescribesTheEffectClass) {
    EXPECT_STREQ(info_.category, kVstAudioEffectClass);
    EXPECT_STREQ(info_.name, "Host Synth");
    PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory_->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Quorvel Tests");
    void* factory2 = nullptr;
    ASSERT_EQ(factory_->queryInterface(IPluginFactory2::iid, &factory2), kResultOk);
    PClassInfo2 info2{};
    ASSERT_EQ(static_cast<IPluginFactory2*>(factory2)->getClassInfo2(0, &info2), kResultOk);
    EXPECT_STREQ(info2.subCategories, "Instrument");
    EXPECT_STREQ(info2.version, "1.4.0");
    // Hosts that read moduleinfo.json instead of loading the module see the
    // same sub-categories.
    std::ifstream file(std::string(QV_EXPORTED_BUNDLES) + "/Host Synth.vst3/Contents/Resources/moduleinfo.json");
    const std::string moduleInfo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(moduleInfo.find("\"Sub Categories\": [\"Instrument\"],"), std::string::npos) << moduleInfo;
    static_cast<IPluginFactory2*>(factory2)->release();
}

TEST_F(Vst3HostTest, ProcessesNotesAndAutomationAndKeepsItsLayout) {
    Vst::IComponent* component = Create();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 0);
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(component->getBusCount(Vst::kEvent, Vst::kInput), 1);
    component->addRef();
    auto* processor = Query<Vst::IAudioProcessor>(component);
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->canProcessSampleSize(Vst::kSample64), kResultFalse);
    EXPECT_EQ(processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultTrue);
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);

    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);

    std::vector<float> left(512, 9.0f);
    std::vector<float> right(512, 9.0f);
    float* channels[2] = {left.data(), right.data()};
    Vst::AudioBusBuffers outputs{};
    outputs.numChannels = 2;
    outputs.channelBuffers32 = channels;
    Vst::EventList events;
    Vst::Event noteOn{};
    noteOn.type = Vst::Event::kNoteOnEvent;
    noteOn.noteOn.pitch = 69;
    noteOn.noteOn.velocity = 1.0f;
    events.addEvent(noteOn);
    // Automation of Gain to a quarter of its range: 0.5 of 0..2.
    Vst::ParameterChanges changes(1);
    int32 index = 0;
    Vst::IParamValueQueue* queue = changes.addParameterData(1, index);
    ASSERT_NE(queue, nullptr);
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
    constexpr Bus kBuses[] = {{Vst::kAudio, Vst::kOutput, -1}, {Vst::kAudio, Vst::kOutput, 1},
                              {Vst::kAudio, Vst::kInput, -1},  {Vst::kAudio, Vst::kInput, 0},
                              {Vst::kEvent, Vst::kInput, -1},  {Vst::kEvent, Vst::kInput, 1},
                              {Vst::kAudio, Vst::kOutput, -2147483647 - 1}};
    for (const Bus& bus : kBuses) {
        SCOPED_TRACE(testing::Message() << bus.type << "/" << bus.direction << "/" << bus.index);
        Vst::BusInfo info{};
        EXPECT_EQ(component->getBusInfo(bus.type, bus.direction, bus.index, info), kInvalidArgument);
        EXPECT_EQ(component->activateBus(bus.type, bus.direction, bus.index, true), kInvalidArgument);
        if (bus.type == Vst::kAudio) {
            Vst::SpeakerArrangement arrangement = 0;
            EXPECT_EQ(processor->getBusArrangement(bus.direction, bus.index, arrangement), kInvalidArgument);
        }
    }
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
        std::vector<float> left(512, 9.0f);
        std::vector<float> right(512, 9.0f);
        float* channels[2] = {left.data(), right.data()};
        Vst::AudioBusBuffers outputs{};
        outputs.numChannels = 2;
        outputs.channelBuffers32 = channels;
        Vst::EventList events;
        for (const auto& [pitch, velocity] : notes) {
            Vst::Event event{};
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
    const Note kNotes[] = {
        {"pitch 32767", 32767, 1.0f, 0},         {"pitch -32768", -32768, 1.0f, 0},
        {"pitch 128", 128, 1.0f, 0},             {"velocity NaN", 69, std::nanf(""), 0},
        {"velocity infinity", 69, HUGE_VALF, 0}, {"velocity 1e30", 69, 1e30f, 1},
    };
    for (const Note& note : kNotes) {
        SCOPED_TRACE(note.name);
        EXPECT_NEAR(play({{note.pitch, note.velocity}}), note.peak, 0.01f);
        EXPECT_NEAR(play({{69, kOff}, {69, 0.5f}}), 0.5f, 0.01f) << "the next note plays";
        play({{69, kOff}});
    }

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
    ASSERT_EQ(firstController->getParameterInfo(0, gain), kResultOk);
    EXPECT_EQ(gain.stepCount, 20);
    EXPECT_DOUBLE_EQ(gain.defaultNormalizedValue, 0.5);
    EXPECT_NEAR(firstController->normalizedParamToPlain(1, 1.0), 2.0, 1e-6) << "steps are 0.1 wide, not 1";
    EXPECT_NEAR(firstController->normalizedParamToPlain(1, 0.5), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(firstController->plainParamToNormalized(1, 1.5), 0.75);
    Vst::String128 text{};
    ASSERT_EQ(firstController->getParamStringByValue(1, 0.75, text), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"1.5000");
    Vst::ParamValue typed = 0;
    Vst::TChar typing[] = {'1', '.', '5', 0};
    ASSERT_EQ(firstController->getParamValueByString(1, typing, typed), kResultOk);
    EXPECT_DOUBLE_EQ(typed, 0.75);
    EXPECT_EQ(firstController->setParamNormalized(3, 7.0), kResultOk);
    EXPECT_DOUBLE_EQ(firstController->getParamNormalized(3), 1.0) << "a host value is clamped";
    firstController->setParamNormalized(1, 0.75);
    firstController->setParamNormalized(2, 0.125);

    MemoryStream saved;
    ASSERT_EQ(first->getState(&saved), kResultOk);
    ASSERT_EQ(saved.getSize(), static_cast<TSize>(3 * sizeof(double)));
    saved.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(second->setState(&saved), kResultOk);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(1), 0.75);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(2), 0.125);
    EXPECT_DOUBLE_EQ(secondController->getParamNormalized(3), 1.0);

    secondController->setParamNormalized(1, 0.5);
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
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    Display* display = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(display, nullptr);
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 360, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    Vst::IComponent* component = Create();
    ASSERT_NE(component, nullptr);
    component->addRef();
    auto* controller = Query<Vst::IEditController>(component);
    ASSERT_NE(controller, nullptr);
    IPlugView* view = controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    void* finder = nullptr;
    ASSERT_EQ(view->queryInterface(Vst::IParameterFinder::iid, &finder), kResultOk);

    auto painted = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Window root = 0;
            Window up = 0;
            Window* children = nullptr;
            unsigned count = 0;
            Window editor = 0;
            if (XQueryTree(display, parent, &root, &up, &children, &count) && count > 0) editor = children[0];
            if (children) XFree(children);
            if (editor) {
                XImage* image = XGetImage(display, editor, 2, 2, 1, 1, AllPlanes, ZPixmap);
                const unsigned long pixel = image ? XGetPixel(image, 0, 0) : 0;
                if (image) XDestroyImage(image);
                if (pixel == 0x1A1A1E) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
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

} // namespace
