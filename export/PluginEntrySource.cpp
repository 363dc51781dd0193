/*
 * Fills the placeholders of a C++ source template with the values of an export request and returns
 * the finished text. ComputeValues walks the interface tree twice, once for parameter rows and
 * once for image rows, and makes the short texts. TemplatePieces cuts the template at its
 * placeholders on first use, and that list is the only state kept between calls. PluginEntrySource
 * then joins pieces and values through AppendValue, which EntrySourceTokens shares to list the
 * values one by one. Both walks must go through the tree in the same order, since an image row
 * refers to its parameter by index.
 */
#include "export/PluginEntrySource.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "core/NumberConversion.h"
#include "export/ExportGenerators.h"
#include "export/PluginEntryTemplate.h"
#include "project/PluginFileName.h"

namespace qv::exporting {

namespace {

// The placeholders in the order of their table. Filling is one pass over the
// template, so the order only names the values.
enum Placeholder : size_t {
    // Each enumerator is both the index of its string in kPlaceholders and the index of its slot
    // in EntryValues::texts, so a new one goes at the same position in the table.
    PluginId,
    PluginName,
    PluginVendor,
    PluginVersion,
    PluginUrl,
    PluginDescriptionText,
    PluginEmail,
    NumInputs,
    NumOutputs,
    ParamNames,
    ParamDefaults,
    ParamDefaultNorm,
    ParamMins,
    ParamMaxs,
    ParamSteps,
    ParamUnits,
    NumParams,
    UiImages,
    NumUiImages,
    DesignW,
    DesignH,
    IsSynth,
    MidiInput,
    Features,
    Vst3Uid,
    Vst3Category,
    ArrIn,
    ArrOut,
    EventInput,
    AaxManufId,
    AaxProdId,
    AaxPluginId,
    AaxPluginIdAs,
    AaxCategory,
    AaxStemIn,
    AaxStemOut,
    AaxNames,
    AaxPages,
    AaxPackageVersion,
    PluginFileNameText,
    // Stays last: it sizes both arrays and also marks a template piece that no placeholder
    // follows.
    kPlaceholderCount
};

// Surplus strings do not compile, but a missing one would leave an empty view at the end. An empty
// view matches at any "@@" that reaches it, and TemplatePieces would then stop advancing. The
// closing "@@" is what keeps an entry from matching a longer one that starts alike, such as
// AAX_PLUGIN_ID and AAX_PLUGIN_ID_AS.
constexpr std::array<std::string_view, kPlaceholderCount> kPlaceholders = {
    "@@PLUGIN_ID@@",        "@@PLUGIN_NAME@@",    "@@PLUGIN_VENDOR@@",
    "@@PLUGIN_VERSION@@",   "@@PLUGIN_URL@@",     "@@PLUGIN_DESCRIPTION@@",
    "@@PLUGIN_EMAIL@@",     "@@NUM_INPUTS@@",     "@@NUM_OUTPUTS@@",
    "@@PARAM_NAMES@@",      "@@PARAM_DEFAULTS@@", "@@PARAM_DEFAULT_NORM@@",
    "@@PARAM_MINS@@",       "@@PARAM_MAXS@@",     "@@PARAM_STEPS@@",
    "@@PARAM_UNITS@@",      "@@NUM_PARAMS@@",     "@@UI_IMAGES@@",
    "@@NUM_UI_IMAGES@@",    "@@DESIGN_W@@",       "@@DESIGN_H@@",
    "@@IS_SYNTH@@",         "@@MIDI_INPUT@@",     "@@FEATURES@@",
    "@@VST3_UID@@",         "@@VST3_CATEGORY@@",  "@@ARR_IN@@",
    "@@ARR_OUT@@",          "@@EVENT_INPUT@@",    "@@AAX_MANUF_ID@@",
    "@@AAX_PROD_ID@@",      "@@AAX_PLUGIN_ID@@",  "@@AAX_PLUGIN_ID_AS@@",
    "@@AAX_CATEGORY@@",     "@@AAX_STEM_IN@@",    "@@AAX_STEM_OUT@@",
    "@@AAX_NAMES@@",        "@@AAX_PAGES@@",      "@@AAX_PACKAGE_VERSION@@",
    "@@PLUGIN_FILE_NAME@@",
};

// The constants are kept as text because they are written into the exported source; nothing here
// compiles against either SDK.
struct ChannelLayout {
    uint32_t channels;
    std::string_view vst3;
    std::string_view aax;
};

constexpr ChannelLayout kChannelLayouts[] = {
    {1, "Steinberg::Vst::SpeakerArr::kMono", "AAX_eStemFormat_Mono"},
    {3, "Steinberg::Vst::SpeakerArr::k30Cine", "AAX_eStemFormat_LCR"},
    {4, "Steinberg::Vst::SpeakerArr::k31Cine", "AAX_eStemFormat_LCRS"},
    {5, "Steinberg::Vst::SpeakerArr::k50", "AAX_eStemFormat_5_0"},
    {6, "Steinberg::Vst::SpeakerArr::k51", "AAX_eStemFormat_5_1"},
    {7, "Steinberg::Vst::SpeakerArr::kStereo", "AAX_eStemFormat_7_0_SDDS"},
    {8, "Steinberg::Vst::SpeakerArr::k71Cine", "AAX_eStemFormat_7_1_SDDS"},
    {12, "Steinberg::Vst::SpeakerArr::kStereo", "AAX_eStemFormat_7_1_4"},
};
// Taken for two channels and for counts the table lacks, so 0 and 9 give stereo as well.
constexpr ChannelLayout kDefaultLayout = {2, "Steinberg::Vst::SpeakerArr::kStereo", "AAX_eStemFormat_Stereo"};

// The reference points at static data and stays valid after the call.
const ChannelLayout& LayoutFor(uint32_t channels) {
    for (const ChannelLayout& layout : kChannelLayouts)
        if (layout.channels == channels) return layout;
    return kDefaultLayout;
}

struct AaxCategoryRow {
    std::string_view piece;
    std::string_view category;
};

// The pieces must be lower case, since AaxCategoryExpr lowers the user's text before it compares.
// Rows may share a category because repeats are dropped there.
constexpr AaxCategoryRow kAaxCategories[] = {
    {"eq", "AAX_ePlugInCategory_EQ"},
    {"equalizer", "AAX_ePlugInCategory_EQ"},
    {"equalization", "AAX_ePlugInCategory_EQ"},
    {"dynamics", "AAX_ePlugInCategory_Dynamics"},
    {"compressor", "AAX_ePlugInCategory_Dynamics"},
    {"limiter", "AAX_ePlugInCategory_Dynamics"},
    {"pitch", "AAX_ePlugInCategory_PitchShift"},
    {"pitchshift", "AAX_ePlugInCategory_PitchShift"},
    {"pitch shift", "AAX_ePlugInCategory_PitchShift"},
    {"reverb", "AAX_ePlugInCategory_Reverb"},
    {"reverberation", "AAX_ePlugInCategory_Reverb"},
    {"delay", "AAX_ePlugInCategory_Delay"},
    {"echo", "AAX_ePlugInCategory_Delay"},
    {"modulation", "AAX_ePlugInCategory_Modulation"},
    {"chorus", "AAX_ePlugInCategory_Modulation"},
    {"flanger", "AAX_ePlugInCategory_Modulation"},
    {"phaser", "AAX_ePlugInCategory_Modulation"},
    {"harmonic", "AAX_ePlugInCategory_Harmonic"},
    {"distortion", "AAX_ePlugInCategory_Harmonic"},
    {"saturation", "AAX_ePlugInCategory_Harmonic"},
    {"noise", "AAX_ePlugInCategory_NoiseReduction"},
    {"noise reduction", "AAX_ePlugInCategory_NoiseReduction"},
    {"denoise", "AAX_ePlugInCategory_NoiseReduction"},
    {"dither", "AAX_ePlugInCategory_Dither"},
    {"soundfield", "AAX_ePlugInCategory_SoundField"},
    {"pan", "AAX_ePlugInCategory_SoundField"},
    {"surround", "AAX_ePlugInCategory_SoundField"},
    {"upmix", "AAX_ePlugInCategory_SoundField"},
    {"downmix", "AAX_ePlugInCategory_SoundField"},
    {"instrument", "AAX_ePlugInCategory_SWGenerators"},
    {"synth", "AAX_ePlugInCategory_SWGenerators"},
    {"generator", "AAX_ePlugInCategory_SWGenerators"},
    {"effect", "AAX_EPlugInCategory_Effect"},
    {"fx", "AAX_EPlugInCategory_Effect"},
};

// ClapFeatures adds a main feature when none of these is in the list; the comparison is exact,
// case included.
constexpr std::string_view kClapMainFeatures[] = {"audio-effect", "instrument", "note-effect", "analyzer",
                                                  "note-detector"};

// These four bytes are the whole set; other control characters stay in the piece and are escaped
// later.
bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Printable ASCII without the two characters that are special inside a string literal. UTF-8 bytes
// from 0x80 up fail the test and are written as octal, so the exported source stays plain ASCII.
bool CopiedAsIs(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\';
}

// EscapeCppString appended to out; runs of plain bytes are copied at once.
void AppendEscaped(String& out, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        size_t run = i;
        while (run < text.size() && CopiedAsIs(static_cast<unsigned char>(text[run]))) ++run;
        // The run is empty when two special bytes stand side by side; the append then adds
        // nothing.
        out.append(text.data() + i, run - i);
        if (run == text.size()) break;
        const char c = text[run];
        // The octal digits need the unsigned value, since shifting a negative char would give
        // wrong digits. The two UTF-8 bytes C3 A9 become \303\251.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default: {
            // Exactly three octal digits, so a following digit is never read
            // as part of the escape.
            const char octal[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                   static_cast<char>('0' + ((byte >> 3) & 7)),
                                   static_cast<char>('0' + (byte & 7))};
            out.append(octal, 4);
        }
        }
        i = run + 1;
    }
}

// "%.9g" in the C locale whatever the process locale. The values come from
// floats; NaN and the infinities, which are no C++ literal, become 0 and the
// float range's ends.
void AppendG9(String& out, double value) {
    // Must come before the clamp, which hands NaN back unchanged because its comparisons are all
    // false.
    if (std::isnan(value)) value = 0;
    value = std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
    char buffer[32];
    // Whole numbers of up to nine digits print as integers under "%.9g"; the
    // integer conversion is several times faster than the precise one.
    if (value > -1e9 && value < 1e9 && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
        // The cast is exact for these values. Negative zero is kept off this path because the
        // integer would lose its sign.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value));
        out.append(buffer, r.ptr);
        return;
    }
    // Nine significant digits are enough to restore a float exactly: 0.1f is written as
    // 0.100000001, and 1e9, just outside the integer path, as 1e+09.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    out.append(buffer, r.ptr);
}

template <typename Integer>
void AppendDecimal(String& out, Integer value) {
    // Room for a 64-bit value with its sign, 20 characters at most. to_chars writes no terminator,
    // hence the append by range.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

template <typename Integer>
String Decimal(Integer value) {
    String out;
    AppendDecimal(out, value);
    return out;
}

// "0x%08Xu".
void AppendHex32(String& out, uint32_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "0x";
    // Goes from the highest digit down and keeps leading zeros, so 0x58 is written as 0x00000058u.
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
    out.push_back('u');
}

String Hex32(uint32_t value) {
    String out;
    AppendHex32(out, value);
    return out;
}

// These numbers go into the last column of an image row and so are part of the exported source;
// renumbering them changes its meaning.
int32_t KindOf(int32_t nodeKind) {
    switch (nodeKind) {
    case QvuNode::Knob:
        return 1;
    case QvuNode::Slider:
        return 2;
    case QvuNode::Button:
        return 3;
    default:
        return 0;
    }
}

// Both tree walks ask this one test, which keeps parameter rows and the indices in image rows in
// step. A button has a kind of its own in KindOf but is no parameter.
bool IsParameterNode(const QvuNode& node) {
    return node.kind == QvuNode::Knob || node.kind == QvuNode::Slider;
}

// One FNV-1a run, xor before multiply, wrapping modulo 2^64. The start value comes from the caller
// so that runs can be chained.
uint64_t Fnv1a(uint64_t hash, std::string_view bytes) {
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

// The id depends on nothing but the bundle id, unique id and name, so repeated exports agree while
// a change to one of the three gives a new id. Hosts find a VST3 plug-in by this id, so altering
// the key or the constants cuts existing sessions off from it.
String Vst3ClassId(const plugin::PluginDescription& d) {
    String key = d.bundleId;
    // The separator keeps neighbouring fields apart: "ab" with "c" would otherwise give the same
    // key as "a" with "bc".
    key += '|';
    key += d.uniqueId;
    key += '|';
    key += d.name;
    const uint64_t h1 = Fnv1a(0x14650fb0739d0383ull, key);
    // A second 64-bit hash, started from the first and fed a longer key, supplies the lower half
    // of the 128-bit id.
    const uint64_t h2 = Fnv1a(h1 ^ 0x100000001b3ull, key + "#qv");
    String out;
    const uint32_t words[] = {static_cast<uint32_t>(h1 >> 32), static_cast<uint32_t>(h1),
                              static_cast<uint32_t>(h2 >> 32), static_cast<uint32_t>(h2)};
    for (size_t i = 0; i < 4; ++i) {
        if (i) out += ", ";
        AppendHex32(out, words[i]);
    }
    return out;
}

// The first recognised piece decides and unknown ones are passed over: "Reverb, Instrument" gives
// Instrument, "Fx, Instrument" gives Fx.
String Vst3PrimaryCategory(const plugin::PluginDescription& d) {
    for (const String& piece : SplitTrim(d.vst3Category, ',')) {
        const String lower = AsciiLowered(piece);
        if (lower == "instrument") return "Instrument";
        if (lower == "analyzer") return "Analyzer";
        if (lower == "fx") return "Fx";
    }
    return "Fx";
}

// Packs the first four bytes of the unique id, first byte highest. Shorter ids are padded with 'X'
// (0x58) and further bytes are ignored, so "Ab" gives 0x41625858.
uint32_t AaxNativeId(const plugin::PluginDescription& d) {
    uint32_t code = 0;
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t byte = i < d.uniqueId.size() ? static_cast<unsigned char>(d.uniqueId[i]) : 0x58u;
        code = (code << 8) | byte;
    }
    return code;
}

// The leading digits of the version; 1 when there are none or they read 0.
// Digits past the 32-bit range saturate.
int32_t PackageVersion(const String& version) {
    // Held in 64 bits because the step before the cap can reach about ten times the 32-bit
    // maximum. "2.5.1" gives 2 and "v3" gives 1.
    int64_t value = 0;
    size_t i = 0;
    for (; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (version[i] - '0'), std::numeric_limits<int32_t>::max());
    return i == 0 || value < 1 ? 1 : static_cast<int32_t>(value);
}

// Half up, truncated: the root's size as whole design pixels.
int32_t DesignSize(float size) {
    // Widened before the addition so that the sum is not rounded in float precision; 799.5 becomes
    // 800.
    return number::SaturateToInt32(static_cast<double>(size) + 0.5);
}

// Without rows it still writes one empty string, because C++ has no zero-length array; the count
// in NumParams remains 0.
void AppendQuotedList(String& out, const std::vector<ParamInfo>& rows, String ParamInfo::*field) {
    if (rows.empty()) {
        out += "\"\"";
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) out += ", ";
        out += '"';
        AppendEscaped(out, rows[i].*field);
        out += '"';
    }
}

// Value is called with a row and returns the number to print; empty is the text written when there
// are no rows.
template <typename Value>
void AppendNumberList(String& out, const std::vector<ParamInfo>& rows, Value value, const char* empty) {
    if (rows.empty()) {
        out += empty;
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) out += ", ";
        AppendG9(out, value(rows[i]));
    }
}

void AppendImageRows(String& out, const std::vector<UiImageInfo>& images) {
    if (images.empty()) {
        // A filler row with the nine columns of a real one and -1 for no parameter; NumUiImages
        // still says 0.
        out += "{\"\" , 0, 0, 0, 0, 0, 0, -1, 0}";
        return;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const UiImageInfo& image = images[i];
        if (i) out += ", ";
        out += "{\"";
        AppendEscaped(out, image.path);
        out += "\", ";
        // The column order is fixed here: path, position, size, pivot, then parameter index and
        // kind. The filler row above must follow any change to it.
        for (float v : {image.x, image.y, image.w, image.h, image.pivotX, image.pivotY}) {
            AppendG9(out, static_cast<double>(v));
            out += ", ";
        }
        AppendDecimal(out, image.param);
        out += ", ";
        AppendDecimal(out, image.kind);
        out += '}';
    }
}

// Everything the placeholders are filled from. The per-row lists are written
// straight into the output, the other values are short texts made once.
struct EntryValues {
    std::vector<ParamInfo> params;
    std::vector<UiImageInfo> images;
    // The slots of the per-row lists stay empty here, since AppendValue writes those lists from
    // params and images instead.
    std::array<String, kPlaceholderCount> texts;
};

EntryValues ComputeValues(const ExportRequest& request) {
    const plugin::PluginDescription& d = request.project.description;
    EntryValues v;
    CollectParamInfos(request.uiRoot, v.params);
    // Starts at 0 so that the index given to an image equals the position of its parameter in
    // v.params.
    int paramCounter = 0;
    // The offsets start at zero and the root's own position is added to them like that of any
    // other node.
    CollectUiImages(request.uiRoot, 0, 0, v.images, paramCounter);
    const bool hasImages = !v.images.empty();
    auto& t = v.texts;

    // Text from the user is escaped because it ends up in C++ source, where a quote or backslash
    // would otherwise end or alter the literal.
    t[PluginId] = EscapeCppString(d.bundleId);
    t[PluginName] = EscapeCppString(d.name);
    t[PluginVendor] = EscapeCppString(d.vendor);
    t[PluginVersion] = d.version.empty() ? String("1.0.0") : EscapeCppString(d.version);
    t[PluginUrl] = EscapeCppString(d.website);
    t[PluginDescriptionText] = EscapeCppString(d.pluginDescription);
    t[PluginEmail] = EscapeCppString(d.email);
    t[NumInputs] = Decimal(d.numInputs);
    t[NumOutputs] = Decimal(d.numOutputs);
    t[NumParams] = Decimal(v.params.size());
    t[NumUiImages] = Decimal(v.images.size());
    // The design size follows the root node only if there are images to draw; otherwise both sides
    // are 0.
    t[DesignW] = Decimal(hasImages ? DesignSize(request.uiRoot.w) : 0);
    t[DesignH] = Decimal(hasImages ? DesignSize(request.uiRoot.h) : 0);
    t[IsSynth] = d.isSynth ? "true" : "false";
    t[MidiInput] = d.midiInput ? "true" : "false";
    // Each feature becomes a line of its own with a trailing comma. The list has at least one
    // entry, because ClapFeatures adds a main feature if needed.
    for (const String& feature : ClapFeatures(d)) {
        t[Features] += "\t\"";
        AppendEscaped(t[Features], feature);
        t[Features] += "\",\n";
    }
    t[Vst3Uid] = Vst3ClassId(d);
    t[Vst3Category] = Vst3PrimaryCategory(d);
    t[ArrIn] = String(LayoutFor(d.numInputs).vst3);
    t[ArrOut] = String(LayoutFor(d.numOutputs).vst3);
    // A synth gets an event input even with midiInput off. In other cases the slot stays empty and
    // the line drops out of the source.
    if (d.isSynth || d.midiInput) t[EventInput] = "\t\taddEventInput(STR16(\"Event In\"), 1);\n";
    t[AaxManufId] = Hex32(d.aaxManufacturerId);
    t[AaxProdId] = Hex32(d.aaxProductId);
    const uint32_t nativeId = AaxNativeId(d);
    t[AaxPluginId] = Hex32(nativeId);
    // A second id that differs from the native one in its last byte only: 'A', or 'B' where the
    // native id already ends in 'A'. So 0x41625858 gives 0x41625841, and 0x41625841 gives
    // 0x41625842.
    t[AaxPluginIdAs] = Hex32((nativeId & 0xFFFFFF00u) | ((nativeId & 0xFFu) == 0x41u ? 0x42u : 0x41u));
    t[AaxCategory] = AaxCategoryExpr(d);
    t[AaxStemIn] = String(LayoutFor(d.numInputs).aax);
    t[AaxStemOut] = String(LayoutFor(d.numOutputs).aax);
    // A name over 31 bytes adds a call with a shortened one; otherwise the slot is empty. The cut
    // is made before escaping, so the limit counts bytes of the name and cannot split an escape
    // sequence.
    if (d.name.size() > 31) {
        t[AaxNames] = "\t\terr = plugInDescriptor->AddName(\"";
        AppendEscaped(t[AaxNames], std::string_view(d.name).substr(0, 31));
        t[AaxNames] += "\");\n";
    }
    t[PluginFileNameText] = EscapeCppString(plugin::FileNameElement(d.name));
    // Built from the text that is already escaped; the suffix needs no escaping.
    t[AaxPages] = t[PluginFileNameText] + "Pages.xml";
    t[AaxPackageVersion] = Decimal(PackageVersion(d.version));
    return v;
}

// The index must be below kPlaceholderCount. The lists are formatted straight into out, and the
// default branch copies a prepared text.
void AppendValue(String& out, const EntryValues& v, size_t placeholder) {
    switch (placeholder) {
    case ParamNames:
        AppendQuotedList(out, v.params, &ParamInfo::name);
        break;
    case ParamDefaults:
        AppendNumberList(
            out, v.params,
            [](const ParamInfo& p) {
                // Maps the normalized default back into the parameter's range with a single
                // rounding. For a range of -60 to 12, 0.25 gives 72 * 0.25 - 60 = -42.
                return std::fma(p.maxValue - p.minValue, p.defaultNormalized, p.minValue);
            },
            "0.5");
        break;
    case ParamDefaultNorm:
        // The fallbacks for no rows agree with each other: a default of 0.5, plain and normalized,
        // in a range of 0 to 1.
        AppendNumberList(
            out, v.params, [](const ParamInfo& p) { return p.defaultNormalized; }, "0.5");
        break;
    case ParamMins:
        AppendNumberList(
            out, v.params, [](const ParamInfo& p) { return p.minValue; }, "0");
        break;
    case ParamMaxs:
        AppendNumberList(
            out, v.params, [](const ParamInfo& p) { return p.maxValue; }, "1");
        break;
    case ParamSteps:
        AppendNumberList(
            out, v.params, [](const ParamInfo& p) { return p.stepValue; }, "0");
        break;
    case ParamUnits:
        AppendQuotedList(out, v.params, &ParamInfo::unit);
        break;
    case UiImages:
        AppendImageRows(out, v.images);
        break;
    default:
        out += v.texts[placeholder];
        break;
    }
}

// The template cut once at its placeholders: literal text and the index of
// the placeholder that follows it (kPlaceholders.size() for none).
struct TemplatePiece {
    // A view into the text behind PluginEntryTemplate, which must therefore outlive the static
    // list of pieces.
    std::string_view text;
    size_t placeholder;
};

const std::vector<TemplatePiece>& TemplatePieces() {
    // A local static, so the cut is made once and concurrent first calls wait for it.
    static const std::vector<TemplatePiece> pieces = [] {
        std::vector<TemplatePiece> out;
        const std::string_view text = PluginEntryTemplate();
        size_t literalStart = 0;
        size_t at = text.find("@@");
        while (at != std::string_view::npos) {
            size_t match = kPlaceholders.size();
            for (size_t i = 0; i < kPlaceholders.size(); ++i) {
                // compare limits the length to what is left of the template, so an "@@" near the
                // end simply fails to match.
                if (text.compare(at, kPlaceholders[i].size(), kPlaceholders[i]) == 0) {
                    match = i;
                    break;
                }
            }
            if (match == kPlaceholderCount) {
                // Moves on by one character, not two, so that in "@@@PLUGIN_ID@@" the placeholder
                // starting at the second "@" is still found. literalStart stays put, which leaves
                // the unmatched characters in the literal text.
                at = text.find("@@", at + 1);
                continue;
            }
            out.push_back({text.substr(literalStart, at - literalStart), match});
            literalStart = at + kPlaceholders[match].size();
            at = text.find("@@", literalStart);
        }
        // The rest after the last placeholder is added even when empty, so the list has at least
        // one piece.
        out.push_back({text.substr(literalStart), kPlaceholders.size()});
        return out;
    }();
    return pieces;
}

} // namespace

// Visits a node before its children and appends to out. A row's position is the parameter index
// that CollectUiImages counts in the same order.
void CollectParamInfos(const QvuNode& node, std::vector<ParamInfo>& out) {
    if (IsParameterNode(node)) {
        ParamInfo row;
        row.name = node.text;
        if (row.name.empty()) {
            row.name = "Parameter ";
            // The number is the position among all parameters, named ones included: an unnamed
            // third parameter is called "Parameter 3".
            AppendDecimal(row.name, out.size() + 1);
        }
        row.minValue = node.minValue;
        row.maxValue = node.maxValue;
        row.stepValue = node.stepValue;
        row.unit = node.unit;
        const double d = node.defaultValue;
        // NaN, which no comparison admits, is taken as 0 like a negative default.
        if (!(d >= 0)) {
            row.defaultNormalized = 0;
        } else if (d > 1) {
            row.defaultNormalized = 1;
        } else if (out.empty() && d == 0.5) {
            // The template DSP applies the first parameter as a linear gain:
            // its untouched default becomes unity wherever the range holds 1.
            const double range = row.maxValue - row.minValue;
            const double unity = range > 0 ? (1 - row.minValue) / range : 0;
            // For 0 to 2 unity is 0.5, and for -60 to 12 it is 61 / 72, about 0.847. Where 1 lies
            // outside the range the nearer end is taken: 2 to 4 gives 0, and 0 to 0.5 gives 1. An
            // empty or inverted range gives 0.
            row.defaultNormalized = unity >= 0 ? std::min(unity, 1.0) : 0;
        } else {
            row.defaultNormalized = d;
        }
        out.push_back(std::move(row));
    }
    for (const QvuNode& child : node.children) CollectParamInfos(child, out);
}

// The counter is passed by reference so that it runs on across the whole tree, while the offsets
// are passed by value and hold for one branch.
void CollectUiImages(const QvuNode& node, float offsetX, float offsetY, std::vector<UiImageInfo>& out,
                     int& paramCounter) {
    // Node positions are relative to the parent: a child at 20 inside a parent at 100 is written
    // as 120.
    const float ax = offsetX + node.x;
    const float ay = offsetY + node.y;
    // Counts before the image test, because a parameter without an image still takes up an index.
    // With a bare knob followed by a slider that has an image, the slider's row must say 1.
    const int32_t param = IsParameterNode(node) ? paramCounter++ : -1;
    if (!node.image.empty()) {
        UiImageInfo row;
        row.path = node.image;
        row.x = ax;
        row.y = ay;
        row.w = node.w;
        row.h = node.h;
        // A negative pivot stands for the centre, worked out per axis; a width of 64 gives 32.
        row.pivotX = node.pivotX >= 0 ? node.pivotX : node.w * 0.5f;
        row.pivotY = node.pivotY >= 0 ? node.pivotY : node.h * 0.5f;
        row.param = param;
        row.kind = KindOf(node.kind);
        out.push_back(std::move(row));
    }
    // Children are visited even when the node has no image, and they inherit its absolute
    // position.
    for (const QvuNode& child : node.children) CollectUiImages(child, ax, ay, out, paramCounter);
}

String EscapeCppString(std::string_view text) {
    String out;
    AppendEscaped(out, text);
    return out;
}

void ReplaceAll(String& text, const String& from, const String& to) {
    // An empty search text would be found at each position without moving the search forward, and
    // the loop would not end.
    if (from.empty()) return;
    size_t at = text.find(from);
    if (at == String::npos) return;
    String out;
    out.reserve(text.size());
    size_t start = 0;
    while (at != String::npos) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
        // The search goes on in the original text behind the match, so inserted text is not
        // searched again; replacing "a" with "aa" ends after one pass.
        at = text.find(from, start);
    }
    out.append(text, start, String::npos);
    text = std::move(out);
}

// Pieces that are empty after trimming are dropped: " a , ,b" gives "a" and "b", and a blank text
// gives an empty list.
std::vector<String> SplitTrim(const String& text, char separator) {
    std::vector<String> pieces;
    auto take = [&](std::string_view piece) {
        while (!piece.empty() && IsTrimmed(piece.front())) piece.remove_prefix(1);
        while (!piece.empty() && IsTrimmed(piece.back())) piece.remove_suffix(1);
        if (!piece.empty()) pieces.emplace_back(piece);
    };
    const std::string_view all = text;
    size_t start = 0;
    for (size_t at = all.find(separator); at != std::string_view::npos; at = all.find(separator, start)) {
        take(all.substr(start, at - start));
        start = at + 1;
    }
    // The text behind the last separator, or the whole text if it has none.
    take(all.substr(start));
    return pieces;
}

std::vector<String> ClapFeatures(const plugin::PluginDescription& description) {
    std::vector<String> features;
    for (String piece : SplitTrim(description.clapFeatures, ',')) {
        // "synth" is replaced in any case of letters before the search for duplicates, so "Synth,
        // instrument" leaves a single "instrument". Other pieces keep their spelling.
        if (AsciiLowered(piece) == "synth") piece = "instrument";
        if (std::find(features.begin(), features.end(), piece) == features.end())
            features.push_back(std::move(piece));
    }
    const bool hasMain = std::any_of(features.begin(), features.end(), [](const String& f) {
        return std::find(std::begin(kClapMainFeatures), std::end(kClapMainFeatures), f) !=
               std::end(kClapMainFeatures);
    });
    // Put in front of the user's own features: "stereo" alone becomes "audio-effect", "stereo", or
    // "instrument", "stereo" for a synth.
    if (!hasMain) features.insert(features.begin(), description.isSynth ? "instrument" : "audio-effect");
    return features;
}

// Builds a C++ expression that joins the categories with "|" in the order they were first named;
// pieces without a table row are dropped. "EQ, Limiter" gives AAX_ePlugInCategory_EQ |
// AAX_ePlugInCategory_Dynamics.
String AaxCategoryExpr(const plugin::PluginDescription& description) {
    std::vector<std::string_view> categories;
    auto add = [&](std::string_view category) {
        // Pieces such as "compressor" and "limiter" share a category, which is listed once.
        if (std::find(categories.begin(), categories.end(), category) == categories.end())
            categories.push_back(category);
    };
    for (const String& piece : SplitTrim(description.aaxCategory, ',')) {
        const String lower = AsciiLowered(piece);
        for (const AaxCategoryRow& entry : kAaxCategories) {
            if (entry.piece == lower) {
                add(entry.category);
                break;
            }
        }
    }
    if (description.isSynth) add("AAX_ePlugInCategory_SWGenerators");
    // Comes after the synth check, so the fallback applies only if neither the text nor isSynth
    // named a category.
    if (categories.empty()) categories.push_back("AAX_EPlugInCategory_Effect");
    String out;
    for (size_t i = 0; i < categories.size(); ++i) {
        if (i) out += " | ";
        out += categories[i];
    }
    return out;
}

// The views refer to string literals, so they remain valid; the order is that of
// EntrySourceTokens.
std::vector<std::string_view> EntryPlaceholders() {
    return {kPlaceholders.begin(), kPlaceholders.end()};
}

// Uses the same two steps as PluginEntrySource, so each value equals what the exported source gets
// for that placeholder.
std::vector<EntryToken> EntrySourceTokens(const ExportRequest& request) {
    const EntryValues values = ComputeValues(request);
    std::vector<EntryToken> tokens;
    tokens.reserve(kPlaceholderCount);
    for (size_t i = 0; i < kPlaceholderCount; ++i) {
        EntryToken token{kPlaceholders[i], {}};
        AppendValue(token.value, values, i);
        tokens.push_back(std::move(token));
    }
    return tokens;
}

String PluginEntrySource(const ExportRequest& request) {
    const EntryValues values = ComputeValues(request);
    const std::vector<TemplatePiece>& pieces = TemplatePieces();
    // A generous guess of the size, so the text is rarely moved as it grows.
    size_t size = PluginEntryTemplate().size() + 4096;
    // The list slots are empty in texts, so their share is estimated from the rows below. A guess
    // that is too low costs a reallocation and nothing else.
    for (const String& text : values.texts) size += text.size();
    for (const ParamInfo& p : values.params) size += 2 * (p.name.size() + p.unit.size()) + 96;
    for (const UiImageInfo& image : values.images) size += 2 * image.path.size() + 96;
    // One pass: a value is never scanned again, so text in it that looks like
    // a placeholder stays as the user wrote it.
    String out;
    out.reserve(size);
    for (const TemplatePiece& piece : pieces) {
        out += piece.text;
        // The last piece carries kPlaceholderCount and adds its literal text only.
        if (piece.placeholder < kPlaceholderCount) AppendValue(out, values, piece.placeholder);
    }
    return out;
}

} // namespace qv::exporting
