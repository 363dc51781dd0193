/*
 * Saves a project as JSON and loads it back. Saving goes from Project through one writer per
 * section to the text; loading parses the text, checks the root and the version, and lets the
 * readers overwrite a default-built Project member by member. Bad members inside the sections are
 * skipped, while an unreadable file, broken JSON, a root that is no object or a version out of
 * range stops the load with an error. Each writer and its reader must use the same keys.
 */
#include "project/Project.h"

#include <utility>

#include "core/File.h"
#include "core/NumberConversion.h"

namespace qv {
namespace {

using plugin::PluginFormat;

// Pairs a format bit with its spelling in the project file.
struct FormatToken {
    PluginFormat format;
    const char* token;
};

// Used for both writing and reading. Changing a token makes older files lose that format, because
// the reader skips tokens it does not know.
constexpr FormatToken kFormatTokens[] = {
    {PluginFormat::Vst3, "vst3"},
    {PluginFormat::AudioUnit, "audiounit"},
    {PluginFormat::Aax, "aax"},
    {PluginFormat::Clap, "clap"},
    {PluginFormat::Standalone, "standalone"},
};

// JSON gets the signed form of the 32 bits, so 4294967295 is stored as -1; the uint32_t reader
// takes the low bits again to undo this.
Json Number(uint32_t value) { return Json(number::AsSignedNumber(value)); }

// Lenient readers: a member that is absent or of another kind keeps the default.
void Read(const Json& object, const char* key, String& field) {
    if (const Json* m = FindOfKind(object, key, Json::Kind::String)) field = m->stringValue;
}

void Read(const Json& object, const char* key, bool& field) {
    if (const Json* m = FindOfKind(object, key, Json::Kind::Bool)) field = m->boolValue;
}

void Read(const Json& object, const char* key, uint32_t& field) {
    // Goes through the low bits because a large unsigned value was saved as a negative number.
    if (const Json* m = FindOfKind(object, key, Json::Kind::Number))
        field = number::LowBitsOrZero(m->numberValue);
}

Json FormatsToJson(uint32_t formats) {
    Json array = Json::Array();
    // Tokens come out in table order, so equal sets give equal arrays; a bit without a row is not
    // saved.
    for (const FormatToken& t : kFormatTokens)
        if (plugin::HasFormat(formats, t.format)) array.PushBack(Json(t.token));
    return array;
}

// A present "formats" clears the set first, whatever its kind.
void ReadFormats(const Json& object, uint32_t& formats) {
    const Json* m = object.Find("formats");
    // An absent member keeps the caller's formats, which are Vst3 and Clap for a new description.
    if (!m) return;
    // The loop below only adds bits, so without this the default formats would survive a file that
    // leaves them out. An empty array therefore means no formats at all.
    formats = 0;
    if (m->kind != Json::Kind::Array) return;
    for (const Json& item : m->items) {
        if (item.kind != Json::Kind::String) continue;
        // Tokens must match exactly, in lower case. ["vst3", "clap", "vst3"] gives 1 | 8 = 9: a
        // repeated token sets the same bit again, and an unknown one sets none.
        for (const FormatToken& t : kFormatTokens)
            if (item.stringValue == t.token) formats |= static_cast<uint32_t>(t.format);
    }
}

// A new field needs a line here and one in ReadDescription with the same key and a matching kind.
// A mismatch raises no error: the field just comes back with its default after a load.
Json DescriptionToJson(const plugin::PluginDescription& d) {
    Json json = Json::Object();
    json.Set("name", Json(d.name));
    json.Set("vendor", Json(d.vendor));
    json.Set("version", Json(d.version));
    json.Set("bundleId", Json(d.bundleId));
    json.Set("uniqueId", Json(d.uniqueId));
    json.Set("formats", FormatsToJson(d.formats));
    json.Set("numInputs", Number(d.numInputs));
    json.Set("numOutputs", Number(d.numOutputs));
    json.Set("copyright", Json(d.copyright));
    json.Set("website", Json(d.website));
    json.Set("email", Json(d.email));
    json.Set("pluginDescription", Json(d.pluginDescription));
    json.Set("manufacturerCode", Json(d.manufacturerCode));
    json.Set("auExportPrefix", Json(d.auExportPrefix));
    json.Set("auMainType", Json(d.auMainType));
    // Stored as typed, not in the regular form that the exported metadata uses, so the user's own
    // text survives a save and load.
    json.Set("vst3Category", Json(d.vst3Category));
    json.Set("aaxCategory", Json(d.aaxCategory));
    json.Set("lv2Uri", Json(d.lv2Uri));
    json.Set("isSynth", Json(d.isSynth));
    json.Set("midiInput", Json(d.midiInput));
    json.Set("midiOutput", Json(d.midiOutput));
    json.Set("midiInputs", Number(d.midiInputs));
    json.Set("midiOutputs", Number(d.midiOutputs));
    json.Set("auSubtype", Json(d.auSubtype));
    json.Set("aaxManufacturerId", Number(d.aaxManufacturerId));
    json.Set("aaxProductId", Number(d.aaxProductId));
    json.Set("channelLayout", Json(d.channelLayout));
    json.Set("latencySamples", Number(d.latencySamples));
    json.Set("tailSamples", Number(d.tailSamples));
    json.Set("clapFeatures", Json(d.clapFeatures));
    json.Set("teamId", Json(d.teamId));
    json.Set("minMacOs", Json(d.minMacOs));
    json.Set("minWindows", Json(d.minWindows));
    json.Set("supportsPresets", Json(d.supportsPresets));
    return json;
}

// Overwrites only the fields that the JSON holds with the right kind, so the description passed in
// supplies the rest.
void ReadDescription(const Json& json, plugin::PluginDescription& d) {
    Read(json, "name", d.name);
    Read(json, "vendor", d.vendor);
    Read(json, "version", d.version);
    Read(json, "bundleId", d.bundleId);
    Read(json, "uniqueId", d.uniqueId);
    ReadFormats(json, d.formats);
    Read(json, "numInputs", d.numInputs);
    Read(json, "numOutputs", d.numOutputs);
    Read(json, "copyright", d.copyright);
    Read(json, "website", d.website);
    Read(json, "email", d.email);
    Read(json, "pluginDescription", d.pluginDescription);
    Read(json, "manufacturerCode", d.manufacturerCode);
    Read(json, "auExportPrefix", d.auExportPrefix);
    Read(json, "auMainType", d.auMainType);
    Read(json, "vst3Category", d.vst3Category);
    Read(json, "aaxCategory", d.aaxCategory);
    Read(json, "lv2Uri", d.lv2Uri);
    Read(json, "isSynth", d.isSynth);
    Read(json, "midiInput", d.midiInput);
    Read(json, "midiOutput", d.midiOutput);
    Read(json, "midiInputs", d.midiInputs);
    Read(json, "midiOutputs", d.midiOutputs);
    Read(json, "auSubtype", d.auSubtype);
    Read(json, "aaxManufacturerId", d.aaxManufacturerId);
    Read(json, "aaxProductId", d.aaxProductId);
    Read(json, "channelLayout", d.channelLayout);
    Read(json, "latencySamples", d.latencySamples);
    Read(json, "tailSamples", d.tailSamples);
    Read(json, "clapFeatures", d.clapFeatures);
    Read(json, "teamId", d.teamId);
    Read(json, "minMacOs", d.minMacOs);
    Read(json, "minWindows", d.minWindows);
    Read(json, "supportsPresets", d.supportsPresets);
}

// Shares its keys with ReadBuild, under the same rule as the description pair above.
Json BuildToJson(const ProjectBuildConfig& b) {
    Json json = Json::Object();
    json.Set("format", Json(b.format));
    json.Set("ideTarget", Json(b.ideTarget));
    json.Set("headlessBuild", Json(b.headlessBuild));
    json.Set("projectFolder", Json(b.projectFolder));
    json.Set("activeIde", Json(b.activeIde));
    json.Set("buildType", Json(b.buildType));
    json.Set("vst3SdkDir", Json(b.vst3SdkDir));
    json.Set("aaxSdkDir", Json(b.aaxSdkDir));
    json.Set("clapSdkDir", Json(b.clapSdkDir));
    json.Set("auSdkDir", Json(b.auSdkDir));
    return json;
}

void ReadBuild(const Json& json, ProjectBuildConfig& b) {
    Read(json, "format", b.format);
    Read(json, "ideTarget", b.ideTarget);
    Read(json, "headlessBuild", b.headlessBuild);
    Read(json, "projectFolder", b.projectFolder);
    Read(json, "activeIde", b.activeIde);
    Read(json, "buildType", b.buildType);
    Read(json, "vst3SdkDir", b.vst3SdkDir);
    Read(json, "aaxSdkDir", b.aaxSdkDir);
    Read(json, "clapSdkDir", b.clapSdkDir);
    Read(json, "auSdkDir", b.auSdkDir);
}

} // namespace

// FromJson looks for these same three members.
Json Project::ToJson() const {
    Json json = Json::Object();
    json.Set("version", Number(version));
    json.Set("description", DescriptionToJson(description));
    json.Set("build", BuildToJson(build));
    return json;
}

Result<Project> Project::FromJson(const Json& json) {
    // The only check on the shape of the document; a section of the wrong kind is merely ignored.
    if (json.kind != Json::Kind::Object) return Error{"project root must be a JSON object", 0};
    Project project;
    const Json* version = json.Find("version");
    // A version that is absent or not a number is no error: the project keeps the one it was built
    // with.
    if (version && version->kind == Json::Kind::Number) {
        const double v = version->numberValue;
        if (v < 0) return Error{"negative project version", 0};
        // A version past the signed 32-bit range would be saved back as a
        // negative number that no later load accepts.
        if (!(v < 2147483648.0)) return Error{"project version out of range", 0};
        project.version = number::LowBitsOrZero(v);
    }
    // Without a description object the project keeps the default description, and the load still
    // succeeds.
    if (const Json* d = FindOfKind(json, "description", Json::Kind::Object))
        ReadDescription(*d, project.description);
    if (const Json* b = FindOfKind(json, "build", Json::Kind::Object)) ReadBuild(*b, project.build);
    // Makes sure that a loaded project never has version 0, whether the file said so or the
    // default was left.
    if (project.version == 0) project.version = 1;
    return project;
}

Result<void> Project::Save(const Path& path) const {
    // The whole text is built in memory before the file is touched.
    return File::WriteAllTextAtomically(path, ToJson().Dump(true));
}

// A read or parse error is passed on to the caller as it is, and each step runs only when the one
// before it succeeded.
Result<Project> Project::Load(const Path& path) {
    auto text = File::ReadAllText(path);
    if (!text.ok) return std::move(text.error);
    auto json = Json::Parse(text.value);
    if (!json.ok) return std::move(json.error);
    return FromJson(json.value);
}

// Works in place and touches only the version; description and build stay as they are. Load and
// FromJson do not call it.
Result<void> Project::Migrate(Project& project, uint32_t /*fromVersion*/) {
    project.version = 1;
    return {};
}

} // namespace qv
