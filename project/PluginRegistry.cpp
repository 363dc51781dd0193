/*
 * Keeps the registered plug-ins and creates their processors, by position or by unique id.
 * Register is the gate that keeps ids distinct, and the lookups rely on that by taking the first
 * match. A failed lookup gives null rather than an error.
 */
#include "project/PluginRegistry.h"

#include <utility>

#include "project/FormatAdapterRegistry.h"

namespace qv::plugin {

bool PluginRegistry::Register(PluginDescription description, Factory factory) {
    // An empty id counts like any other, so only one description without an id can be registered.
    if (!factory || EntryById(description.uniqueId)) return false;
    entries.push_back(Entry{std::move(description), std::move(factory)});
    return true;
}

const PluginDescription* PluginRegistry::DescriptionAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
    return &entries[static_cast<size_t>(index)].description;
}

const PluginDescription* PluginRegistry::FindById(const String& uniqueId) const {
    const Entry* entry = EntryById(uniqueId);
    return entry ? &entry->description : nullptr;
}

std::unique_ptr<IPluginProcessor> PluginRegistry::CreateAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
    const Factory& factory = entries[static_cast<size_t>(index)].factory;
    // Entries is public, so an entry may have been added without Register and its check; calling
    // an empty std::function would throw.
    return factory ? factory() : nullptr;
}

std::unique_ptr<IPluginProcessor> PluginRegistry::CreateById(const String& uniqueId) {
    const Entry* entry = EntryById(uniqueId);
    return entry && entry->factory ? entry->factory() : nullptr;
}

// A linear search with an exact, case-sensitive comparison.
const PluginRegistry::Entry* PluginRegistry::EntryById(const String& uniqueId) const {
    for (const Entry& entry : entries)
        if (entry.description.uniqueId == uniqueId) return &entry;
    return nullptr;
}

Vst3Module Vst3Module::For(const PluginDescription& description, const char* platform,
                           const char* architecture) {
    // The kind is given directly, so this works even when the description's formats do not include
    // Vst3.
    BundleLayout layout = BundleLayout::For(description, BundleKind::Vst3, platform, architecture);
    return Vst3Module{std::move(layout.bundle), std::move(layout.binaryPath),
                      ModuleEntryRegistry::EntrySymbolFor(PluginFormat::Vst3)};
}

} // namespace qv::plugin

extern "C" void* qvvst3_get_plugin_factory() { return nullptr; }
