/*
 * Describes an exported project for one platform and architecture, and saves that description in
 * the export folder. BuildManifest makes the JSON in memory from the project and the export's file
 * list; Pack calls it first, then creates the folder, counts the formats and writes the file. Both
 * take their formats from the same registry call and judge them by the same buildable rule, so the
 * counts Pack returns agree with the rows in the document.
 */
#include "export/DistributionPackager.h"

#include <utility>

#include "core/File.h"
#include "core/Path.h"
#include "project/FormatAdapterRegistry.h"

namespace qv {

namespace {

using plugin::PluginFormat;

struct FormatName {
    PluginFormat format;
    const char* name;
};

// This document's own names: "AU", where the format table says "AudioUnit".
constexpr FormatName kFormatNames[] = {
    {PluginFormat::Vst3, "VST3"}, {PluginFormat::AudioUnit, "AU"},          {PluginFormat::Aax, "AAX"},
    {PluginFormat::Clap, "CLAP"}, {PluginFormat::Standalone, "Standalone"},
};

// A format without a row in the table is written as "None", so a new format needs a row there too.
const char* NameOf(PluginFormat format) {
    for (const FormatName& f : kFormatNames)
        if (f.format == format) return f.name;
    return "None";
}

// JSON numbers are built from doubles here, which hold every 32-bit value exactly.
Json Number(uint32_t value) { return Json(static_cast<double>(value)); }

// The plug-in helper builds the CLAP module and the standalone program on
// every platform; the format table's flag speaks for the formats that need an
// SDK.
bool IsBuildable(const plugin::ModuleEntry& entry) {
    // A CLAP entry whose flag is false still counts as buildable; a VST3 entry with the same flag
    // does not.
    return entry.buildable || entry.format == PluginFormat::Clap || entry.format == PluginFormat::Standalone;
}

// One row of the formats array. The symbol is written even when empty, and hasEntrySymbol is
// derived from it, so the two cannot disagree.
Json FormatObject(const plugin::ModuleEntry& entry) {
    Json object = Json::Object();
    object.Set("format", Json(NameOf(entry.format)));
    object.Set("bundle", Json(entry.bundle));
    object.Set("entryPath", Json(entry.entryPath));
    object.Set("entrySymbol", Json(entry.entrySymbol));
    object.Set("hasEntrySymbol", Json(!entry.entrySymbol.empty()));
    object.Set("buildable", Json(IsBuildable(entry)));
    return object;
}

// The null test has to come first, because the second test reads the first character.
bool IsMissing(const char* name) { return name == nullptr || name[0] == '\0'; }

} // namespace

Result<Json, Error> DistributionPackager::BuildManifest(const ExportManifest& manifest, const Project& project,
                                                        const char* platform, const char* arch) {
    // Checked before anything else, since both names are passed to the registry and made into
    // strings below.
    if (IsMissing(platform)) return Error{"distribution target has no platform name", 0};
    if (IsMissing(arch)) return Error{"distribution target has no architecture name", 0};
    const plugin::PluginDescription& d = project.description;

    Json root = Json::Object();
    root.Set("generator", Json("Quorvel M13"));
    root.Set("version", Number(1));

    Json pluginObject = Json::Object();
    pluginObject.Set("name", Json(d.name));
    pluginObject.Set("vendor", Json(d.vendor));
    pluginObject.Set("bundleId", Json(d.bundleId));
    pluginObject.Set("uniqueId", Json(d.uniqueId));
    root.Set("plugin", std::move(pluginObject));

    Json formats = Json::Array();
    for (const plugin::ModuleEntry& entry : plugin::ModuleEntryRegistry::ForAllFormats(d, platform, arch))
        formats.PushBack(FormatObject(entry));
    root.Set("formats", std::move(formats));

    root.Set("widgetCount", Number(manifest.widgetCount));
    // For the platform "win" and the architecture "x86_64" this gives "win/x86_64".
    root.Set("target", Json(String(platform) + "/" + arch));

    // File names only, without their folders, so the document does not carry the exporting
    // machine's paths. The order is fixed by the list below.
    Json artifacts = Json::Array();
    for (const String* path : {&manifest.projectFile, &manifest.cmakeLists, &manifest.pluginCmake,
                               &manifest.assetsManifest})
        artifacts.PushBack(Json(Path(*path).Filename()));
    root.Set("artifacts", std::move(artifacts));
    return root;
}

Result<DistributionPackage, Error> DistributionPackager::Pack(const ExportManifest& manifest,
                                                              const Project& project, const char* platform,
                                                              const char* arch) {
    // Built before the disk is touched: a missing platform or architecture name returns here
    // without creating the folder.
    auto document = BuildManifest(manifest, project, platform, arch);
    if (!document.ok) return std::move(document.error);

    const Path root(manifest.root);
    auto created = File::CreateDirectories(root);
    if (!created.ok) return std::move(created.error);

    DistributionPackage package;
    package.exportRoot = manifest.root;
    package.manifestPath = root.Child("distribution.json").Text();
    package.widgetCount = manifest.widgetCount;
    // Uses the same arguments as BuildManifest, so formatCount equals the length of the formats
    // array. A format that is not buildable still adds to formatCount: five entries with three
    // buildable give 5 and 3.
    for (const plugin::ModuleEntry& entry :
         plugin::ModuleEntryRegistry::ForAllFormats(project.description, platform, arch)) {
        ++package.formatCount;
        if (IsBuildable(entry)) ++package.buildableCount;
    }

    auto written =
        File::WriteAllTextAtomicallyWithin(root, Path(package.manifestPath), document.value.Dump(true));
    // The package is handed back only once the file is written, so its manifestPath names a file
    // that this call saved.
    if (!written.ok) return std::move(written.error);
    return package;
}

} // namespace qv
