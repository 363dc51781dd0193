// Drives the CLAP module of an exported fixture project ("Host Synth": a sine
// voice with the knobs Gain 0..2, Cutoff 20..20000 Hz and Mix 0..100 %),
// built by stock CMake with the real plug-in helper module.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/export/clap/ClapTestHost.h"

namespace {

using qv::test::ClapInputEvents;
using qv::test::ClapInputStream;
using qv::test::ClapModule;
using qv::test::ClapOutputEvents;
using qv::test::ClapOutputStream;
using qv::test::ClapTestHost;

// QV_EXPORTED_BUNDLES has to be a string defined by the build. The same path goes to the loader
// and to the entry's init.
const std::string kClapPath = std::string(QV_EXPORTED_BUNDLES) + "/Host Synth.clap";
constexpr const char* kPluginId = "com.quorvel.tests.hostsynth";
// The ids are the parameter index plus one, so 0 and 4 are the nearest ids that do not exist. The
// ports and parameters test relies on that.
constexpr clap_id kGain = 1;
constexpr clap_id kCutoff = 2;
constexpr clap_id kMix = 3;

// GoogleTest builds a new fixture object for each test, so the module is opened and initialised
// again each time and no plug-in state carries over between tests.
class ClapPluginTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once and the test body is skipped, but GoogleTest still
    // calls TearDown. The members therefore have to be valid at whichever step this stops.
    void SetUp() override {
        module_ = std::make_unique<ClapModule>(kClapPath);
        ASSERT_NE(module_->Entry(), nullptr) << kClapPath << ": " << module_->Error();
        entry_ = module_->Entry();
        ASSERT_TRUE(entry_->init(kClapPath.c_str()));
        // Set after init has succeeded, so that TearDown calls deinit just when there is an init
        // to match.
        initialised_ = true;
        factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE(factory_, nullptr);
    }

    // The order matters: destroy and deinit are code inside the module, so instances go first,
    // then the entry, and the library is unloaded last. Unloading earlier would leave these calls
    // pointing at unmapped code.
    void TearDown() override {
        for (const clap_plugin_t* plugin : plugins_) plugin->destroy(plugin);
        if (initialised_) entry_->deinit();
        module_.reset();
    }

    // Returns an initialised but not yet activated instance, or null if the factory refuses or
    // init fails. The fixture keeps ownership, so tests must not call destroy themselves.
    const clap_plugin_t* Create() {
        const clap_plugin_t* plugin = factory_->create_plugin(factory_, host_.Host(), kPluginId);
        if (!plugin) return nullptr;
        // Recorded before init runs, so an instance whose init fails is still destroyed in
        // TearDown.
        plugins_.push_back(plugin);
        return plugin->init(plugin) ? plugin : nullptr;
    }

    // The cast is unchecked: T has to be the struct that belongs to the id. A null from the
    // plug-in is passed on, and tests check for it where the extension itself is under test.
    template <typename T>
    static const T* Extension(const clap_plugin_t* plugin, const char* id) {
        return static_cast<const T*>(plugin->get_extension(plugin, id));
    }

    static double Value(const clap_plugin_t* plugin, clap_id id) {
        const auto* params = Extension<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS);
        // Lies outside the range of all three knobs, so a get_value that fails without writing
        // cannot pass for a real reading.
        double value = -1;
        EXPECT_TRUE(params->get_value(plugin, id, &value));
        return value;
    }

    // Sends the values through the parameter extension's flush rather than a process call, so it
    // works on an instance that has not been activated. Events keep the order of the vector, and
    // whatever the plug-in pushes back is dropped.
    static void SetValues(const clap_plugin_t* plugin,
                          const std::vector<std::pair<clap_id, double>>& values) {
        ClapInputEvents in;
        for (const auto& [id, value] : values) in.AddParamValue(id, value);
        ClapOutputEvents out;
        Extension<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS)->flush(plugin, in.Events(), out.Events());
    }

    // One block of stereo output; returns the largest absolute sample of
    // each channel.
    static clap_process_status Process(const clap_plugin_t* plugin, const ClapInputEvents& in,
                                       ClapOutputEvents& out, uint32_t frames, float peaks[2]) {
        // The buffers start at 9, well above the largest gain of 2, so a channel that the plug-in
        // leaves unwritten shows up as a peak of 9 instead of looking like silence.
        std::vector<float> left(frames, 9.0f);
        std::vector<float> right(frames, 9.0f);
        float* channels[2] = {left.data(), right.data()};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        clap_process_t process{};
        // In CLAP, -1 says that the host has no steady sample counter to offer.
        process.steady_time = -1;
        process.frames_count = frames;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = in.Events();
        process.out_events = out.Events();
        const clap_process_status status = plugin->process(plugin, &process);
        peaks[0] = peaks[1] = 0;
        for (uint32_t i = 0; i < frames; ++i) {
            peaks[0] = std::max(peaks[0], std::fabs(left[i]));
            peaks[1] = std::max(peaks[1], std::fabs(right[i]));
        }
        return status;
    }

    // Owns the loaded library. The entry, the factory and the plug-in pointers below all point
    // into it or depend on its code, so they are useless after the reset in TearDown.
    std::unique_ptr<ClapModule> module_;
    const clap_plugin_entry_t* entry_ = nullptr;
    bool initialised_ = false;
    const clap_plugin_factory_t* factory_ = nullptr;
    // Its address is handed to create_plugin, so it has to outlive the instances. It does, because
    // TearDown destroys them before the members go away.
    ClapTestHost host_;
    // Holds what create_plugin returned, including instances whose init failed, and is emptied of
    // live objects only by TearDown.
    std::vector<const clap_plugin_t*> plugins_;
};

TEST_F(ClapPluginTest, EntryAndFactoryDescribeOnePlugin) {
    // An unknown factory id has to give null, since a host would otherwise cast the result to the
    // wrong struct.
    EXPECT_EQ(entry_->get_factory("clap.other-factory"), nullptr);
    ASSERT_EQ(factory_->get_plugin_count(factory_), 1u);
    // With one plug-in, index 1 is the first one past the end.
    EXPECT_EQ(factory_->get_plugin_descriptor(factory_, 1), nullptr);
    const clap_plugin_descriptor_t* descriptor = factory_->get_plugin_descriptor(factory_, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->id, kPluginId);
    EXPECT_STREQ(descriptor->name, "Host Synth");
    EXPECT_STREQ(descriptor->vendor, "Quorvel Tests");
    EXPECT_STREQ(descriptor->version, "1.4.0");
    EXPECT_STREQ(descriptor->url, "https://example.com/hostsynth");
    std::vector<std::string> features;
    // The feature list carries no count; a null pointer ends it. The comparison below also fixes
    // the order of the entries.
    for (const char* const* f = descriptor->features; *f; ++f) features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "stereo"}));
    // Calls the factory directly because Create uses the fixed id. The expected null leaves
    // nothing to destroy.
    EXPECT_EQ(factory_->create_plugin(factory_, host_.Host(), "com.quorvel.tests.other"), nullptr);
}

TEST_F(ClapPluginTest, PortsAndParametersFollowTheDesign) {
    const clap_plugin_t* plugin = Create();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->get_extension(plugin, "clap.unknown"), nullptr);

    const auto* audio = Extension<clap_plugin_audio_ports_t>(plugin, CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    // The flag is true for inputs and false for outputs. An instrument like this has one stereo
    // output and takes notes, not audio.
    EXPECT_EQ(audio->count(plugin, true), 0u);
    ASSERT_EQ(audio->count(plugin, false), 1u);
    clap_audio_port_info_t port{};
    ASSERT_TRUE(audio->get(plugin, 0, false, &port));
    EXPECT_STREQ(port.name, "Output");
    EXPECT_EQ(port.channel_count, 2u);
    EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
    EXPECT_TRUE(port.flags & CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ(port.in_place_pair, CLAP_INVALID_ID) << "there is no input port to pair with";

    const auto* notes = Extension<clap_plugin_note_ports_t>(plugin, CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(plugin, false), 0u);
    ASSERT_EQ(notes->count(plugin, true), 1u);
    clap_note_port_info_t notePort{};
    ASSERT_TRUE(notes->get(plugin, 0, true, &notePort));
    EXPECT_STREQ(notePort.name, "Note In");
    EXPECT_EQ(notePort.preferred_dialect, CLAP_NOTE_DIALECT_CLAP);

    const auto* params = Extension<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->count(plugin), 3u);
    // One expected parameter per row, in index order, with plain values rather than normalised
    // ones. Gain's normalised default of 0.5 becomes 0.5 * 2 = 1 here.
    struct Row {
        const char* name;
        double min, max, def;
    };
    // The first knob's default of 0.5 is unity gain.
    constexpr Row kRows[] = {{"Gain", 0, 2, 1}, {"Cutoff", 20, 20000, 20}, {"Mix", 0, 100, 20}};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kRows[i].name);
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(plugin, i, &info));
        EXPECT_EQ(info.id, i + 1);
        EXPECT_STREQ(info.name, kRows[i].name);
        EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_DOUBLE_EQ(info.min_value, kRows[i].min);
        EXPECT_DOUBLE_EQ(info.max_value, kRows[i].max);
        EXPECT_NEAR(info.default_value, kRows[i].def, 1e-6);
        // A new instance has to report its defaults before any event or state has reached it.
        EXPECT_NEAR(Value(plugin, i + 1), kRows[i].def, 1e-6);
    }
    clap_param_info_t info{};
    // Indices run from 0 to 2 while ids run from 1 to 3, so index 3 is refused here although id 3
    // is valid.
    EXPECT_FALSE(params->get_info(plugin, 3, &info));
    double value = 0;
    EXPECT_FALSE(params->get_value(plugin, 0, &value));
    EXPECT_FALSE(params->get_value(plugin, 4, &value));

    char text[64];
    // 1.5 lies below Cutoff's minimum of 20 and is still printed as given: formatting does not
    // bring the value into the range, whereas parsing below does. The unit follows three decimals,
    // and Gain has none.
    ASSERT_TRUE(params->value_to_text(plugin, kCutoff, 1.5, text, sizeof text));
    EXPECT_STREQ(text, "1.500 Hz");
    ASSERT_TRUE(params->value_to_text(plugin, kGain, 1.5, text, sizeof text));
    EXPECT_STREQ(text, "1.500");
    // The value is compared only for rows where ok is true.
    struct Text {
        const char* text;
        clap_id id;
        bool ok;
        double value;
    };
    // Typed values are brought into the range as host values are; text that
    // is no finite number is refused.
    constexpr Text kTexts[] = {
        {"abc", kGain, false, 0},     {"2.5 dB", kMix, true, 2.5}, {"5", kGain, true, 2},
        {"-3", kGain, true, 0},       {"10 Hz", kCutoff, true, 20}, {"nan", kGain, false, 0},
        {"inf", kGain, false, 0},     {"-inf", kGain, false, 0},   {"infinity", kMix, false, 0},
        {"1e999", kCutoff, false, 0}, {"-1e999", kMix, false, 0},
    };
    for (const Text& t : kTexts) {
        SCOPED_TRACE(t.text);
        // Reset for each row to a number that no row expects, so a value left over from the row
        // before cannot satisfy the check. For instance "5" on Gain must give the maximum 2, and
        // "10 Hz" on Cutoff the minimum 20.
        value = -7;
        ASSERT_EQ(params->text_to_value(plugin, t.id, t.text, &value), t.ok);
        if (t.ok) {
            EXPECT_DOUBLE_EQ(value, t.value);
        }
    }
}

// The blocks below run on one instance and build on each other: silence, a note at gain 0.5, the
// same note at gain 2, then its end. Reordering them changes what each one expects.
TEST_F(ClapPluginTest, ProcessPlaysNotesAtTheGainOfTheParameterEvents) {
    const clap_plugin_t* plugin = Create();
    ASSERT_NE(plugin, nullptr);
    // Promises blocks of 1 to 512 frames at 48 kHz, so no Process call in this test may ask for
    // more than 512.
    ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 512));
    ASSERT_TRUE(plugin->start_processing(plugin));

    float peaks[2];
    {
        ClapInputEvents in;
        ClapOutputEvents out;
        ASSERT_EQ(Process(plugin, in, out, 256, peaks), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(peaks[0], 0.0f) << "no note yet";
        EXPECT_TRUE(out.params.empty());
    }
    {
        ClapInputEvents in;
        in.AddParamValue(kGain, 0.5);
        // Both events carry time 0 and are read in list order, so the gain is set before the note
        // starts. Key 69 is 440 Hz in standard tuning, about 109 samples a cycle, so 512 frames
        // hold more than four cycles and the measured peak comes close to the gain.
        in.AddNote(CLAP_EVENT_NOTE_ON, 69, 1.0);
        ClapOutputEvents out;
        ASSERT_EQ(Process(plugin, in, out, 512, peaks), CLAP_PROCESS_CONTINUE);
        EXPECT_NEAR(peaks[0], 0.5f, 0.01f);
        EXPECT_EQ(peaks[0], peaks[1]);
        EXPECT_TRUE(out.params.empty()) << "host values are not echoed";
    }
    {
        // A value beyond the range is brought into it.
        ClapInputEvents in;
        // No note is added here: the one from the block before is still held. Gain 5 becomes 2,
        // which shows both in the peak and in the value read back, and Mix -3 becomes 0.
        in.AddParamValue(kGain, 5.0);
        in.AddParamValue(kMix, -3.0);
        ClapOutputEvents out;
        ASSERT_EQ(Process(plugin, in, out, 512, peaks), CLAP_PROCESS_CONTINUE);
        EXPECT_NEAR(peaks[0], 2.0f, 0.02f);
        EXPECT_DOUBLE_EQ(Value(plugin, kGain), 2.0);
        EXPECT_DOUBLE_EQ(Value(plugin, kMix), 0.0);
    }
    {
        ClapInputEvents in;
        // Key 60 differs from the sounding key 69 on purpose. The exact zero covers the whole
        // block, so no release tail is allowed.
        in.AddNote(CLAP_EVENT_NOTE_OFF, 60, 0.0);
        ClapOutputEvents out;
        ASSERT_EQ(Process(plugin, in, out, 256, peaks), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(peaks[0], 0.0f) << "any note-off silences the voice";
    }
    {
        // Built by hand because the Process helper fills in data32. Here it stays null while two
        // channels are announced, and the plug-in has to report an error instead of writing.
        clap_audio_buffer_t output{};
        output.channel_count = 2;
        ClapInputEvents in;
        ClapOutputEvents out;
        clap_process_t process{};
        process.frames_count = 64;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = in.Events();
        process.out_events = out.Events();
        EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_ERROR) << "no 32-bit buffers";
    }
    // CLAP wants processing stopped before deactivation, and deactivation before the destroy in
    // TearDown.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
}

// Notes a host or a MIDI file may send: none of them makes the output
// anything but a sine of at most the gain, and the voice plays the next
// proper note as usual.
TEST_F(ClapPluginTest, HostileNotesLeaveTheVoiceSound) {
    const clap_plugin_t* plugin = Create();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 512));
    ASSERT_TRUE(plugin->start_processing(plugin));
    // The peak is what the block with this note should reach. Gain stays at its default of 1, so
    // the peak equals the velocity the voice really uses.
    struct Note {
        const char* name;
        int16_t key;
        int16_t channel;
        double velocity;
        float peak;
    };
    // Keys outside 0..127 and channels outside 0..15 start nothing, and neither does a velocity
    // that is not finite. A finite one is limited instead: 1e30 plays as 1 and -1 as 0.
    const Note kNotes[] = {
        {"key 32767", 32767, 0, 1.0, 0},
        {"key -32768", -32768, 0, 1.0, 0},
        {"key 128", 128, 0, 1.0, 0},
        {"channel -1", 69, -1, 1.0, 0},
        {"channel 16", 69, 16, 1.0, 0},
        {"velocity NaN", 69, 0, std::nan(""), 0},
        {"velocity infinity", 69, 0, HUGE_VAL, 0},
        {"velocity 1e30", 69, 0, 1e30, 1},
        {"velocity -1", 69, 0, -1.0, 0},
    };
    for (const Note& note : kNotes) {
        SCOPED_TRACE(note.name);
        float peaks[2];
        {
            ClapInputEvents in;
            in.AddNote(CLAP_EVENT_NOTE_ON, note.key, note.velocity, note.channel);
            ClapOutputEvents out;
            ASSERT_EQ(Process(plugin, in, out, 512, peaks), CLAP_PROCESS_CONTINUE);
            EXPECT_TRUE(std::isfinite(peaks[0]));
            EXPECT_NEAR(peaks[0], note.peak, 0.01f);
        }
        {
            ClapInputEvents in;
            // Key and channel -1 match any note, so this ends whatever the odd note left behind.
            // It has to come before the note-on in the list, or it would end the new note as well.
            in.AddNote(CLAP_EVENT_NOTE_OFF, -1, 0.0, -1);
            in.AddNote(CLAP_EVENT_NOTE_ON, 69, 0.5);
            ClapOutputEvents out;
            ASSERT_EQ(Process(plugin, in, out, 512, peaks), CLAP_PROCESS_CONTINUE);
            EXPECT_NEAR(peaks[0], 0.5f, 0.01f) << "the next note plays";
        }
        // Ends the proper note so that the next row starts from silence. Without it, a row
        // expecting 0 would measure the held note at 0.5.
        ClapInputEvents off;
        off.AddNote(CLAP_EVENT_NOTE_OFF, 69, 0.0);
        ClapOutputEvents out;
        ASSERT_EQ(Process(plugin, off, out, 64, peaks), CLAP_PROCESS_CONTINUE);
    }
}

// Reset, a choke and deactivation each end a held note.
TEST_F(ClapPluginTest, ResetChokeAndReactivationSilenceAHeldNote) {
    const clap_plugin_t* plugin = Create();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 512));
    // Each entry gets the instance and the event list of the block that follows. Reset and
    // reactivation act on the instance at once, while the choke adds an event that takes effect
    // inside that block.
    const std::function<void(const clap_plugin_t*, ClapInputEvents&)> kStops[] = {
        [](const clap_plugin_t* p, ClapInputEvents&) { p->reset(p); },
        [](const clap_plugin_t*, ClapInputEvents& in) { in.AddNote(CLAP_EVENT_NOTE_CHOKE, -1, 0.0, -1); },
        [](const clap_plugin_t* p, ClapInputEvents&) {
            p->stop_processing(p);
            p->deactivate(p);
            // Comes back at another sample rate, which is a usual reason for a host to deactivate
            // and activate.
            ASSERT_TRUE(p->activate(p, 44100, 1, 512));
            ASSERT_TRUE(p->start_processing(p));
        },
    };
    // Labels for kStops, matched by index, so both arrays have to keep the same order and length.
    const char* kNames[] = {"reset", "choke", "deactivate and activate"};
    ASSERT_TRUE(plugin->start_processing(plugin));
    for (size_t i = 0; i < std::size(kStops); ++i) {
        SCOPED_TRACE(kNames[i]);
        float peaks[2];
        {
            ClapInputEvents in;
            in.AddNote(CLAP_EVENT_NOTE_ON, 69, 1.0);
            ClapOutputEvents out;
            ASSERT_EQ(Process(plugin, in, out, 512, peaks), CLAP_PROCESS_CONTINUE);
            // Proves that a note is sounding, so the silence checked below can only come from the
            // stop.
            ASSERT_GT(peaks[0], 0.9f) << "the note sounds";
        }
        ClapInputEvents in;
        // Has to run before Process, since the choke reaches the plug-in through this block's
        // events.
        kStops[i](plugin, in);
        ClapOutputEvents out;
        ASSERT_EQ(Process(plugin, in, out, 512, peaks), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(peaks[0], 0.0f);
    }
}

// Both instances live at the same time, so the test also shows that they do not share their
// values. Neither is activated; saving, loading and flush have to work without it.
TEST_F(ClapPluginTest, StateLoadsIntoASecondInstance) {
    const clap_plugin_t* first = Create();
    const clap_plugin_t* second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    SetValues(first, {{kGain, 1.5}, {kCutoff, 440}, {kMix, 75}});
    const auto* state = Extension<clap_plugin_state_t>(first, CLAP_EXT_STATE);
    ASSERT_NE(state, nullptr);
    ClapOutputStream saved;
    ASSERT_TRUE(state->save(first, saved.Stream()));
    // The state is just the three values as raw doubles, 24 bytes, with no header or count.
    ASSERT_EQ(saved.bytes.size(), 3 * sizeof(double));

    // Hands out at most 3 bytes a read, so the 24 bytes need at least eight reads and each double
    // is split between several of them.
    ClapInputStream in(saved.bytes, 3);
    ASSERT_TRUE(state->load(second, in.Stream()));
    EXPECT_DOUBLE_EQ(Value(second, kGain), 1.5);
    EXPECT_DOUBLE_EQ(Value(second, kCutoff), 440);
    EXPECT_DOUBLE_EQ(Value(second, kMix), 75);

    // Values saved before a knob was removed: the extra ones are ignored.
    ClapInputStream longer(saved.bytes + std::string(sizeof(double), '\0'), 64);
    EXPECT_TRUE(state->load(second, longer.Stream()));

    // Differs from the saved values in all three knobs, so a refused load that still wrote one of
    // them would be noticed.
    SetValues(second, {{kGain, 0.25}, {kCutoff, 100}, {kMix, 10}});
    const double nan = std::nan("");
    std::string notNumbers = saved.bytes;
    // Overwrites bytes 8 to 15, the second of the three values, and leaves the first one valid. A
    // load that applied values while reading would already have changed the first knob before
    // meeting the bad one.
    notNumbers.replace(sizeof(double), sizeof(double), reinterpret_cast<const char*>(&nan), sizeof nan);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The short case keeps 8 of the 24 bytes, one whole value, so it too catches a load that
    // applies values before it has them all.
    const Case kRefused[] = {
        {"short", saved.bytes.substr(0, 8)}, {"empty", ""}, {"not a number", notNumbers}};
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.name);
        ClapInputStream refused(c.bytes, 64);
        EXPECT_FALSE(state->load(second, refused.Stream()));
        EXPECT_DOUBLE_EQ(Value(second, kGain), 0.25) << "values stay as they were";
        EXPECT_DOUBLE_EQ(Value(second, kCutoff), 100);
        EXPECT_DOUBLE_EQ(Value(second, kMix), 10);
    }
}

} // namespace
