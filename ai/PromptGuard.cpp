/*
 * Decides by plain substring search whether a prompt concerns an audio plug-in interface, and
 * builds the text that is sent for one. The prompt is lowered once and tested against three word
 * lists in a fixed order, where the first list with a hit decides. Framing does not repeat that
 * test, and nothing is kept between calls.
 */
#include "ai/PromptGuard.h"

#include <array>
#include <string_view>

namespace qv::ai {
namespace {

using namespace std::string_view_literals;

// A trailing blank is part of a word: it keeps "au " out of "audio" and
// "man " out of "manual".
constexpr std::array kAudio = {
    "plugin"sv,   "vst"sv,       "au "sv,        "aax"sv,        "clap"sv,   "audio"sv,  "synth"sv,
    "sampler"sv,  "equalizer"sv, "eq "sv,        "compressor"sv, "reverb"sv, "delay"sv,  "chorus"sv,
    "flanger"sv,  "phaser"sv,    "distortion"sv, "limiter"sv,    "gate"sv,   "filter"sv, "oscillator"sv,
    "envelope"sv, "lfo"sv,       "midi"sv,       "mixer"sv,      "fader"sv,  "knob"sv,   "meter"sv,
    "amp "sv,     "pedal"sv,     "modulator"sv,  "vca"sv,        "vcf"sv,    "adsr"sv,
};

// Entries have to be lower case, as in the other lists, because they are compared with a lowered
// prompt.
constexpr std::array kOffTopic = {
    "landscape"sv, "forest"sv,   "mountain"sv,  "portrait"sv, "sunset"sv, "sunrise"sv,      "ocean"sv,
    "beach"sv,     "desert"sv,   "cityscape"sv, "flower"sv,   "garden"sv, "river"sv,        "waterfall"sv,
    "sky"sv,       "cloud"sv,    "animal"sv,    "cat"sv,      "dog"sv,    "bird"sv,         "person"sv,
    "man "sv,      "woman"sv,    "child"sv,     "food"sv,     "pizza"sv,  "burger"sv,       "car "sv,
    "house"sv,     "building"sv, "planet"sv,    "galaxy"sv,   "space"sv,  "abstract art"sv,
};

constexpr std::array kUi = {
    "ui"sv,     "interface"sv, "panel"sv,  "front panel"sv, "layout"sv,
    "widget"sv, "control"sv,   "screen"sv, "display"sv,
};

// The array sizes are deduced, so adding or removing a word stops the build until its count here
// is changed too.
static_assert(kAudio.size() == 34 && kOffTopic.size() == 34 && kUi.size() == 9);

constexpr std::string_view kStyleSuffix = ", audio plugin front panel UI, knobs, faders and meters, clean "
                                          "orthographic front view, centered layout, high detail";

static_assert(kStyleSuffix.size() == 116);

template <size_t N>
bool ContainsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

// A fixed ASCII set, so the result depends on neither the locale nor the sign of char.
bool IsTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool IsPluginUiPrompt(const qv::String& prompt) {
    const qv::String lower = qv::AsciiLowered(prompt);
    // Audio words come first and outweigh the rest: "synth with a forest" passes, "forest panel"
    // is refused, and "settings panel" passes through the last list. An empty prompt matches
    // nothing and is refused.
    if (ContainsAny(lower, kAudio)) return true;
    if (ContainsAny(lower, kOffTopic)) return false;
    return ContainsAny(lower, kUi);
}

qv::String FramePluginUiPrompt(const qv::String& prompt) {
    // Trimming lets the suffix's comma follow the last word directly: "knob \n" becomes "knob,
    // audio plugin...". A blank prompt leaves the suffix alone.
    size_t end = prompt.size();
    while (end > 0 && IsTrailingSpace(prompt[end - 1])) --end;
    qv::String framed;
    framed.reserve(end + kStyleSuffix.size());
    framed.append(prompt, 0, end);
    framed.append(kStyleSuffix);
    return framed;
}

} // namespace qv::ai
