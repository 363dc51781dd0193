/*
 * Checks how a plugin name, format, platform and architecture turn into bundle names, binary paths
 * and entry symbols. BundleLayout works out names and paths for a bundle kind,
 * FormatAdapterRegistry holds a fixed table of five formats, and ModuleEntryRegistry joins the two
 * into entries. ForAllFormats gives one entry for each known bit in the description's mask, in
 * table order. Values that match no format are tried throughout, since the lookups treat them
 * differently.
 */
#include <gtest/gtest.h>

#include "project/FormatAdapterRegistry.h"

using qv::plugin::BundleKind;
using qv::plugin::BundleLayout;
using qv::plugin::FormatAdapterRegistry;
using qv::plugin::ModuleEntryRegistry;
using qv::plugin::PluginDescription;
using qv::plugin::PluginFormat;

namespace {

PluginDescription Named(const char* name) {
    PluginDescription d;
    d.name = name;
    return d;
}

// Lets the tests pass values that are no single format, such as 0, the combination 3 or the unused
// bit 32.
PluginFormat Format(uint32_t bits) { return static_cast<PluginFormat>(bits); }

} // namespace

// For VST3 the platform picks the folder. Whole names are compared, so "linuxish", like an empty
// or null platform, falls back to Windows. A null architecture becomes x86_64, but an empty one is
// used as it is and gives "-win". The mac path leaves the architecture out.
TEST(FormatAdapterRegistryTest, BundleLayouts) {
    struct Case {
        const char* name;
        BundleKind kind;
        const char* platform;
        const char* architecture;
        const char* bundle;
        const char* binaryPath;
    };
    // CLAP and standalone use the bundle name itself as the binary path, and a standalone gets
    // ".app" only on mac. AAX keeps the Contents/MacOS path even for "win". An unknown kind such
    // as 5 yields empty strings.
    const Case kCases[] = {
        {"Foo", BundleKind::Vst3, "win", "x86_64", "Foo.vst3", "Contents/x86_64-win/Foo.vst3"},
        {"Foo", BundleKind::Vst3, "mac", "x86_64", "Foo.vst3", "Contents/MacOS/Foo"},
        {"Foo", BundleKind::Vst3, "macos", "arm64", "Foo.vst3", "Contents/MacOS/Foo"},
        {"Foo", BundleKind::Vst3, "MacOS", nullptr, "Foo.vst3", "Contents/MacOS/Foo"},
        {"Foo", BundleKind::Vst3, "win", nullptr, "Foo.vst3", "Contents/x86_64-win/Foo.vst3"},
        {"Foo", BundleKind::Vst3, "win", "", "Foo.vst3", "Contents/-win/Foo.vst3"},
        {"Foo", BundleKind::Vst3, "linux", "arm64", "Foo.vst3", "Contents/arm64-linux/Foo.so"},
        {"Foo", BundleKind::Vst3, "Linux", nullptr, "Foo.vst3", "Contents/x86_64-linux/Foo.so"},
        {"Foo", BundleKind::Vst3, "linuxish", "x86_64", "Foo.vst3", "Contents/x86_64-win/Foo.vst3"},
        {"Foo", BundleKind::Clap, "linux", "x86_64", "Foo.clap", "Foo.clap"},
        {"Foo", BundleKind::Standalone, "linux", "x86_64", "Foo", "Foo"},
        {"Foo", BundleKind::Vst3, "", "x86_64", "Foo.vst3", "Contents/x86_64-win/Foo.vst3"},
        {"Foo", BundleKind::Vst3, nullptr, "x86_64", "Foo.vst3", "Contents/x86_64-win/Foo.vst3"},
        {"Foo", BundleKind::Standalone, "mac", "x86_64", "Foo.app", "Foo.app"},
        {"Foo", BundleKind::Standalone, "win", "x86_64", "Foo", "Foo"},
        {"Foo", BundleKind::Clap, "mac", "x86_64", "Foo.clap", "Foo.clap"},
        {"Foo", BundleKind::Clap, "win", "x86_64", "Foo.clap", "Foo.clap"},
        {"Foo", BundleKind::AaxPlugin, "win", "x86_64", "Foo.aaxplugin", "Contents/MacOS/Foo"},
        {"My Plug", BundleKind::Component, "mac", "x86_64", "My Plug.component", "Contents/MacOS/My Plug"},
        {"", BundleKind::Vst3, "win", "x86_64", ".vst3", "Contents/x86_64-win/.vst3"},
        {"Foo", static_cast<BundleKind>(5), "mac", "x86_64", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << " kind " << int(c.kind) << " on "
                                        << (c.platform ? c.platform : "(null)"));
        BundleLayout layout = BundleLayout::For(Named(c.name), c.kind, c.platform, c.architecture);
        // The requested kind is handed back unchanged, even when it is unknown and the other
        // fields are empty.
        EXPECT_EQ(layout.kind, c.kind);
        EXPECT_EQ(layout.bundle, c.bundle);
        EXPECT_EQ(layout.binaryPath, c.binaryPath);
    }
}

TEST(FormatAdapterRegistryTest, TableLookups) {
    const auto& table = FormatAdapterRegistry::All();
    ASSERT_EQ(table.size(), 5u);
    // The table is one shared object, so the row pointers that Find returns can be compared with
    // the addresses of its elements.
    EXPECT_EQ(&table, &FormatAdapterRegistry::All());
    EXPECT_EQ(FormatAdapterRegistry::Find(PluginFormat::Vst3), &table[0]);
    EXPECT_STREQ(table[1].displayName, "AudioUnit");
    EXPECT_EQ(FormatAdapterRegistry::Find(Format(0)), nullptr);
    // Find compares the whole value instead of testing bits, so 3, which is 1 and 2 together,
    // matches no row.
    EXPECT_EQ(FormatAdapterRegistry::Find(Format(3)), nullptr);
    EXPECT_TRUE(FormatAdapterRegistry::IsBuildable(PluginFormat::Vst3));
    EXPECT_FALSE(FormatAdapterRegistry::IsBuildable(PluginFormat::Clap));
    EXPECT_FALSE(FormatAdapterRegistry::IsBuildable(Format(0)));
    EXPECT_EQ(FormatAdapterRegistry::BundleKindFor(PluginFormat::AudioUnit), BundleKind::Component);
    // An unknown format falls back to the VST3 kind here, whereas BundleName returns an empty
    // string for one.
    EXPECT_EQ(FormatAdapterRegistry::BundleKindFor(Format(64)), BundleKind::Vst3);
    EXPECT_EQ(FormatAdapterRegistry::BundleName("Foo", PluginFormat::Aax), "Foo.aaxplugin");
    // BundleName takes no platform, so the standalone name has no ".app"; that ending appears only
    // through a layout for mac.
    EXPECT_EQ(FormatAdapterRegistry::BundleName("Foo", PluginFormat::Standalone), "Foo");
    EXPECT_EQ(FormatAdapterRegistry::BundleName("Foo", Format(0)), "");
    EXPECT_EQ(FormatAdapterRegistry::BundleName("Foo", Format(3)), "");
}

TEST(FormatAdapterRegistryTest, ModuleEntries) {
    const PluginDescription foo = Named("Foo");
    auto none = ModuleEntryRegistry::For(foo, Format(0), "win", "x86_64");
    EXPECT_EQ(none.format, Format(0));
    EXPECT_EQ(none.bundle, "");
    EXPECT_EQ(none.entryPath, "");
    EXPECT_FALSE(none.buildable);

    // Unlike 0, a nonzero unknown format still gets the VST3 bundle and path, but no entry symbol,
    // and it is not buildable.
    auto unknown = ModuleEntryRegistry::For(foo, Format(32), "win", "x86_64");
    EXPECT_EQ(unknown.bundle, "Foo.vst3");
    EXPECT_EQ(unknown.entryPath, "Contents/x86_64-win/Foo.vst3");
    EXPECT_EQ(unknown.entrySymbol, "");
    EXPECT_FALSE(unknown.buildable);

    // The mask is changed on a copy because foo is used again below with its default formats.
    PluginDescription all = foo;
    all.formats = 31;
    auto entries = ModuleEntryRegistry::ForAllFormats(all, "mac", "arm64");
    ASSERT_EQ(entries.size(), 5u);
    // An empty symbol is expected for the Audio Unit and standalone rows.
    const char* kSymbols[] = {"GetPluginFactory", "", "CreateEffect", "clap_entry", ""};
    const char* kBundles[] = {"Foo.vst3", "Foo.component", "Foo.aaxplugin", "Foo.clap", "Foo.app"};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].format, FormatAdapterRegistry::All()[i].format);
        EXPECT_EQ(entries[i].entrySymbol, kSymbols[i]);
        EXPECT_EQ(entries[i].bundle, kBundles[i]);
        // Only row 0, the VST3 entry, is buildable.
        EXPECT_EQ(entries[i].buildable, i == 0);
    }
    EXPECT_EQ(entries[0].entryPath, "Contents/MacOS/Foo");

    auto onLinux = ModuleEntryRegistry::ForAllFormats(all, "linux", "x86_64");
    ASSERT_EQ(onLinux.size(), 5u);
    EXPECT_EQ(onLinux[0].entryPath, "Contents/x86_64-linux/Foo.so");
    for (size_t i = 1; i < onLinux.size(); ++i) EXPECT_FALSE(onLinux[i].buildable) << i;

    // The default mask selects VST3 and CLAP. They come out next to each other although CLAP is
    // row 3 of the table.
    auto defaults = ModuleEntryRegistry::ForAllFormats(foo, "win", "x86_64");
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].format, PluginFormat::Vst3);
    EXPECT_EQ(defaults[1].format, PluginFormat::Clap);

    PluginDescription odd = foo;
    // None of these masks has a known bit, so the list is empty. There is no VST3 fallback as
    // there is when For is called with 32 directly.
    for (uint32_t bits : {0u, 32u, 64u}) {
        odd.formats = bits;
        EXPECT_TRUE(ModuleEntryRegistry::ForAllFormats(odd, "win", "x86_64").empty()) << bits;
    }
}
