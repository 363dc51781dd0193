/*
 * Turns a plug-in description into the metadata document of an exported project. The
 * comma-separated category lists are split, trimmed and rebuilt in one regular form, while the
 * other fields are copied as they are. Name, vendor, bundle id, unique id and formats are not part
 * of this document.
 */
#include "project/PluginMetadata.h"

#include <string_view>
#include <vector>

#include "core/Json.h"
#include "core/NumberConversion.h"

namespace qv::plugin {
namespace {

// Empty pieces are dropped, so "Fx,,Delay," gives "Fx" and "Delay", and an empty text gives an
// empty list.
std::vector<String> SplitList(std::string_view text) {
    std::vector<String> entries;
    while (true) {
        const size_t comma = text.find(',');
        // For the last piece comma is npos, and substr then takes all the text that is left.
        const std::string_view piece = TrimBlanks(text.substr(0, comma));
        if (!piece.empty()) entries.emplace_back(piece);
        if (comma == std::string_view::npos) return entries;
        text.remove_prefix(comma + 1);
    }
}

// A value above 2147483647 is written as a negative number.
Json Number(uint32_t value) { return Json(number::AsSignedNumber(value)); }

} // namespace

// "Reverb, Instrument, Fx" with the separator ", " gives "Instrument, Instrument|Reverb": the
// primary comes first wherever it stood in the list.
String Vst3CategoryPaths(const PluginDescription& description, const char* separator) {
    const std::vector<String> entries = SplitList(description.vst3Category);
    bool instrument = false, fx = false, analyzer = false;
    for (const String& entry : entries) {
        const String lower = AsciiLowered(entry);
        instrument |= lower == "instrument";
        fx |= lower == "fx";
        analyzer |= lower == "analyzer";
    }
    // The list order does not decide: Instrument wins over Fx, and Fx over Analyzer. A list that
    // names none of them counts as Fx, so the result is never empty.
    const char* primary = instrument ? "Instrument" : fx ? "Fx" : analyzer ? "Analyzer" : "Fx";
    String result = primary;
    for (const String& entry : entries) {
        const String lower = AsciiLowered(entry);
        // A primary category that lost the choice is dropped here too, or it would appear as a
        // sub-category such as "Instrument|Fx".
        if (lower == "fx" || lower == "instrument" || lower == "analyzer") continue;
        result += separator;
        result += primary;
        result += '|';
        // Adds the entry in its own spelling; the lower-cased copy serves only for comparing.
        result += entry;
    }
    return result;
}

String PluginMetadataJson(const PluginDescription& d) {
    // Joining the split pieces again evens out blanks and stray commas: "Effect ,,EQ" becomes
    // "Effect, EQ".
    String aaxCategory;
    for (const String& entry : SplitList(d.aaxCategory)) {
        if (!aaxCategory.empty()) aaxCategory += ", ";
        aaxCategory += entry;
    }
    Json json = Json::Object();
    json.Set("version", Json(d.version));
    // The key differs from the project file, which stores the same field as "pluginDescription".
    json.Set("description", Json(d.pluginDescription));
    json.Set("copyright", Json(d.copyright));
    json.Set("website", Json(d.website));
    json.Set("email", Json(d.email));
    json.Set("manufacturerCode", Json(d.manufacturerCode));
    json.Set("auExportPrefix", Json(d.auExportPrefix));
    json.Set("auMainType", Json(d.auMainType));
    json.Set("auSubtype", Json(d.auSubtype));
    json.Set("aaxManufacturerId", Number(d.aaxManufacturerId));
    json.Set("aaxProductId", Number(d.aaxProductId));
    json.Set("vst3Category", Json(Vst3CategoryPaths(d, ", ")));
    json.Set("aaxCategory", Json(aaxCategory));
    json.Set("lv2Uri", Json(d.lv2Uri));
    json.Set("isSynth", Json(d.isSynth));
    json.Set("midiInput", Json(d.midiInput));
    json.Set("midiOutput", Json(d.midiOutput));
    json.Set("numInputs", Number(d.numInputs));
    json.Set("numOutputs", Number(d.numOutputs));
    json.Set("midiInputs", Number(d.midiInputs));
    json.Set("midiOutputs", Number(d.midiOutputs));
    json.Set("channelLayout", Json(d.channelLayout));
    json.Set("latencySamples", Number(d.latencySamples));
    json.Set("tailSamples", Number(d.tailSamples));
    json.Set("clapFeatures", Json(d.clapFeatures));
    json.Set("teamId", Json(d.teamId));
    json.Set("minMacOs", Json(d.minMacOs));
    json.Set("minWindows", Json(d.minWindows));
    json.Set("supportsPresets", Json(d.supportsPresets));
    return json.Dump(true);
}

} // namespace qv::plugin
