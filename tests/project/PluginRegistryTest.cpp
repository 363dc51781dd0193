/*
 * Exercises the plugin registry: registration, lookup by index and by id, and creation through the
 * stored factories, then the names and paths of a VST3 module. A counter in the fake factory shows
 * which requests really reached it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "project/PluginRegistry.h"

using qv::plugin::IPluginProcessor;
using qv::plugin::PluginDescription;
using qv::plugin::PluginRegistry;

namespace {

class FakeProcessor : public IPluginProcessor {};

PluginDescription WithId(const char* id) {
    PluginDescription d;
    d.uniqueId = id;
    return d;
}

} // namespace

TEST(PluginRegistryTest, RegisterAndLookUp) {
    PluginRegistry registry;
    int calls = 0;
    auto factory = [&calls] {
        ++calls;
        return std::unique_ptr<IPluginProcessor>(new FakeProcessor);
    };
    // A null factory is refused and leaves no entry behind, so the same id can still be registered
    // next.
    EXPECT_FALSE(registry.Register(WithId("AAAA"), nullptr));
    EXPECT_TRUE(registry.entries.empty());
    EXPECT_TRUE(registry.Register(WithId("AAAA"), factory));
    // The id is already taken, so BBBB becomes the second entry, at index 1.
    EXPECT_FALSE(registry.Register(WithId("AAAA"), factory));
    EXPECT_TRUE(registry.Register(WithId("BBBB"), factory));
    ASSERT_EQ(registry.entries.size(), 2u);

    ASSERT_NE(registry.DescriptionAt(1), nullptr);
    EXPECT_EQ(registry.DescriptionAt(1)->uniqueId, "BBBB");
    EXPECT_EQ(registry.DescriptionAt(2), nullptr);
    EXPECT_EQ(registry.DescriptionAt(-1), nullptr);
    EXPECT_EQ(registry.FindById("BBBB"), registry.DescriptionAt(1));
    // Ids are matched with regard to letter case.
    EXPECT_EQ(registry.FindById("bbbb"), nullptr);

    EXPECT_NE(registry.CreateAt(0), nullptr);
    EXPECT_NE(registry.CreateAt(0), nullptr);
    // Both CreateAt(0) calls ran the factory, so no instance is cached. The failed requests below
    // add nothing, and BBBB brings the count to 3.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(registry.CreateAt(5), nullptr);
    EXPECT_EQ(registry.CreateAt(-1), nullptr);
    EXPECT_NE(registry.CreateById("BBBB"), nullptr);
    EXPECT_EQ(registry.CreateById("CCCC"), nullptr);
    EXPECT_EQ(calls, 3);
}

TEST(PluginRegistryTest, Vst3ModuleAndEntryFunction) {
    PluginDescription foo;
    foo.name = "Foo";
    auto win = qv::plugin::Vst3Module::For(foo, "win", "x86_64");
    EXPECT_EQ(win.bundle, "Foo.vst3");
    // Architecture and platform form the folder name here; on the mac the architecture does not
    // appear and the binary has no extension.
    EXPECT_EQ(win.binaryPath, "Contents/x86_64-win/Foo.vst3");
    EXPECT_EQ(win.factorySymbol, "GetPluginFactory");
    EXPECT_EQ(qv::plugin::Vst3Module::For(foo, "mac", "arm64").binaryPath, "Contents/MacOS/Foo");
    EXPECT_EQ(qvvst3_get_plugin_factory(), nullptr);
}
