/*
 * Works out, for each plug-in format, the names and paths of its built files, its entry symbol and
 * whether it can be built. A constant table ties a format bit to a bundle kind, and the format
 * lookups search that table. ModuleEntryRegistry::For takes the kind from there, hands it to
 * BundleLayout::For for the paths and adds the symbol and the flag. Results depend only on the
 * arguments and the table, so calls may come in any order.
 */
#include "project/FormatAdapterRegistry.h"

namespace qv::plugin {
namespace {

// A null platform is neither macOS nor Linux, so it ends up with the Windows paths.
bool IsMacPlatform(const char* platform) { return platform && (platform[0] == 'M' || platform[0] == 'm'); }

bool IsLinuxPlatform(const char* platform) { return platform && AsciiLowered(platform) == "linux"; }

} // namespace

// With the name "Foo", kind Vst3, platform "linux" and a null architecture, the bundle is
// "Foo.vst3" and the binary path "Contents/x86_64-linux/Foo.so". The name goes in unchanged, so a
// caller that needs a valid file name must clean it first.
BundleLayout BundleLayout::For(const PluginDescription& description, BundleKind kind, const char* platform,
                               const char* architecture) {
    const String& n = description.name;
    const String arch = architecture ? architecture : "x86_64";
    const bool mac = IsMacPlatform(platform);
    const bool onLinux = IsLinuxPlatform(platform);
    BundleLayout layout;
    layout.kind = kind;
    switch (kind) {
    case BundleKind::Vst3:
        layout.bundle = n + ".vst3";
        // The macOS path has no architecture folder, so the architecture argument counts only in
        // the two branches below.
        if (mac)
            layout.binaryPath = "Contents/MacOS/" + n;
        else if (onLinux)
            layout.binaryPath = "Contents/" + arch + "-linux/" + n + ".so";
        else
            layout.binaryPath = "Contents/" + arch + "-win/" + n + ".vst3";
        break;
    case BundleKind::Clap:
        layout.bundle = n + ".clap";
        layout.binaryPath = layout.bundle;
        break;
    case BundleKind::Component:
        layout.bundle = n + ".component";
        layout.binaryPath = "Contents/MacOS/" + n;
        break;
    case BundleKind::AaxPlugin:
        layout.bundle = n + ".aaxplugin";
        layout.binaryPath = "Contents/MacOS/" + n;
        break;
    case BundleKind::Standalone:
        layout.bundle = n;
        if (mac) layout.bundle += ".app";
        layout.binaryPath = layout.bundle;
        break;
    }
    return layout;
}

const std::vector<FormatAdapter>& FormatAdapterRegistry::All() {
    // Built on the first call and kept until the program ends, so the row pointers that Find
    // returns stay valid. The row order is also the order of ForAllFormats.
    static const std::vector<FormatAdapter> table = {
        {PluginFormat::Vst3, BundleKind::Vst3, "VST3", true},
        {PluginFormat::AudioUnit, BundleKind::Component, "AudioUnit", false},
        {PluginFormat::Aax, BundleKind::AaxPlugin, "AAX", false},
        {PluginFormat::Clap, BundleKind::Clap, "CLAP", false},
        {PluginFormat::Standalone, BundleKind::Standalone, "Standalone", false},
    };
    return table;
}

// Compares the whole value, so it expects a single format bit: Vst3 | Clap, which is 9, matches no
// row and gives null.
const FormatAdapter* FormatAdapterRegistry::Find(PluginFormat format) {
    for (const FormatAdapter& row : All())
        if (row.format == format) return &row;
    return nullptr;
}

bool FormatAdapterRegistry::IsBuildable(PluginFormat format) {
    const FormatAdapter* row = Find(format);
    return row && row->buildable;
}

// An unknown format falls back to Vst3; a caller that must tell the difference has to use Find.
BundleKind FormatAdapterRegistry::BundleKindFor(PluginFormat format) {
    const FormatAdapter* row = Find(format);
    return row ? row->bundleKind : BundleKind::Vst3;
}

String FormatAdapterRegistry::BundleName(const String& name, PluginFormat format) {
    const FormatAdapter* row = Find(format);
    if (!row) return {};
    PluginDescription description;
    description.name = name;
    // The platform is fixed, so a Standalone name comes back without ".app"; the other kinds have
    // the same bundle name on every platform.
    return BundleLayout::For(description, row->bundleKind, "win", "x86_64").bundle;
}

// A format without a symbol here gives an empty string, never null, so the result can go straight
// into a String.
const char* ModuleEntryRegistry::EntrySymbolFor(PluginFormat format) {
    switch (format) {
    case PluginFormat::Vst3: return "GetPluginFactory";
    case PluginFormat::Aax: return "CreateEffect";
    case PluginFormat::Clap: return "clap_entry";
    default: return "";
    }
}

ModuleEntry ModuleEntryRegistry::For(const PluginDescription& description, PluginFormat format,
                                     const char* platform, const char* architecture) {
    ModuleEntry entry;
    entry.format = format;
    // Without this early return the Vst3 fallback of BundleKindFor would give format 0 the paths
    // of a VST3 bundle.
    if (static_cast<uint32_t>(format) == 0) return entry;
    const BundleLayout layout =
        BundleLayout::For(description, FormatAdapterRegistry::BundleKindFor(format), platform, architecture);
    entry.bundle = layout.bundle;
    entry.entryPath = layout.binaryPath;
    entry.entrySymbol = EntrySymbolFor(format);
    entry.buildable = FormatAdapterRegistry::IsBuildable(format);
    return entry;
}

// Formats that are not buildable are listed too, with their flag false. Bits that no table row has
// are ignored, and a set of 0 gives an empty list.
std::vector<ModuleEntry> ModuleEntryRegistry::ForAllFormats(const PluginDescription& description,
                                                            const char* platform, const char* architecture) {
    std::vector<ModuleEntry> entries;
    for (const FormatAdapter& row : FormatAdapterRegistry::All()) {
        if (HasFormat(description.formats, row.format))
            entries.push_back(For(description, row.format, platform, architecture));
    }
    return entries;
}

} // namespace qv::plugin
