/*
 * Holds the data that describes one plug-in, from its names and ids to its channels and per-format
 * settings. It is a plain value with defaults and checks nothing itself, so a field can hold text
 * or numbers that an export would refuse.
 */
#pragma once

#include <cstdint>

#include "core/String.h"

namespace qv::plugin {

// One bit per format; a description keeps its formats as the OR of the bits.
enum class PluginFormat : uint32_t {
    Vst3 = 1,
    AudioUnit = 2,
    Aax = 4,
    Clap = 8,
    Standalone = 16,
};

// True when the set shares a bit with the format: 9 & 8 is 8, so a set of 9 has Clap, while 9 & 2
// is 0, so it lacks AudioUnit.
inline bool HasFormat(uint32_t formats, PluginFormat format) {
    return (formats & static_cast<uint32_t>(format)) != 0;
}

struct PluginDescription {
    String name;
    String vendor;
    String version = "1.0.0";
    String bundleId;
    String uniqueId;
    // 1 | 8, so the default set is 9.
    uint32_t formats = static_cast<uint32_t>(PluginFormat::Vst3) | static_cast<uint32_t>(PluginFormat::Clap);
    uint32_t numInputs = 2;
    uint32_t numOutputs = 2;
    String copyright;
    String website;
    String email;
    String pluginDescription;
    String manufacturerCode;
    String auExportPrefix;
    String auMainType = "kAudioUnitType_Effect";
    String auSubtype;
    uint32_t aaxManufacturerId = 0;
    uint32_t aaxProductId = 0;
    String vst3Category = "Fx";
    String aaxCategory = "Effect";
    String lv2Uri;
    bool isSynth = false;
    bool midiInput = false;
    bool midiOutput = false;
    uint32_t midiInputs = 0;
    uint32_t midiOutputs = 0;
    String channelLayout = "Stereo";
    uint32_t latencySamples = 0;
    uint32_t tailSamples = 0;
    String clapFeatures;
    String teamId;
    String minMacOs;
    String minWindows;
    bool supportsPresets = false;
};

} // namespace qv::plugin
