/*
 * Declares the lookups that lead from a plug-in format to its bundle kind, its paths and its entry
 * point. FormatAdapterRegistry holds the per-format facts, BundleLayout turns a kind and a
 * platform into paths, and ModuleEntryRegistry joins both into one ModuleEntry.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "project/PluginDescription.h"

namespace qv::plugin {

enum class BundleKind : uint8_t {
    Vst3 = 0,
    Clap = 1,
    Component = 2,
    AaxPlugin = 3,
    Standalone = 4,
};

// One table row; format is a single bit, not a set.
struct FormatAdapter {
    PluginFormat format;
    BundleKind bundleKind;
    const char* displayName;
    bool buildable;
};

struct BundleLayout {
    BundleKind kind = BundleKind::Vst3;
    String bundle;
    // For Vst3, Component and AaxPlugin this is relative to the bundle; for Clap and Standalone it
    // repeats the bundle name.
    String binaryPath;

    // A platform whose name starts with M or m is macOS, "linux" in any
    // letter case is Linux, any other is Windows; a null architecture means
    // "x86_64".
    static BundleLayout For(const PluginDescription& description, BundleKind kind, const char* platform,
                            const char* architecture);
};

struct FormatAdapterRegistry {
    static const std::vector<FormatAdapter>& All();
    // Null when no row has the format.
    static const FormatAdapter* Find(PluginFormat format);
    static bool IsBuildable(PluginFormat format);
    static BundleKind BundleKindFor(PluginFormat format);
    static String BundleName(const String& name, PluginFormat format);
};

// The defaults are what format 0 yields: empty strings and not buildable.
struct ModuleEntry {
    PluginFormat format{};
    String bundle;
    String entryPath;
    String entrySymbol;
    bool buildable = false;
};

struct ModuleEntryRegistry {
    static const char* EntrySymbolFor(PluginFormat format);
    static ModuleEntry For(const PluginDescription& description, PluginFormat format, const char* platform,
                           const char* architecture);
    static std::vector<ModuleEntry> ForAllFormats(const PluginDescription& description, const char* platform,
                                                  const char* architecture);
};

} // namespace qv::plugin
