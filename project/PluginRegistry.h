/*
 * Declares a registry that pairs plug-in descriptions with factories, and the file names and
 * factory symbol of a VST3 module. The registry owns its entries, while each processor it creates
 * belongs to the caller.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/String.h"
#include "project/PluginDescription.h"

namespace qv::plugin {

// The audio processor that a registered factory creates.
class IPluginProcessor {
public:
    // Virtual because callers hold processors as unique_ptr to this base and delete them through
    // it.
    virtual ~IPluginProcessor() = default;
};

class PluginRegistry {
public:
    using Factory = std::function<std::unique_ptr<IPluginProcessor>()>;

    struct Entry {
        PluginDescription description;
        Factory factory;
    };

    // Refuses an empty factory and a unique id that is already registered.
    bool Register(PluginDescription description, Factory factory);
    // Points into the entries vector, so a later Register can leave it dangling; copy the
    // description to keep it.
    const PluginDescription* DescriptionAt(int index) const;
    const PluginDescription* FindById(const String& uniqueId) const;
    std::unique_ptr<IPluginProcessor> CreateAt(int index);
    std::unique_ptr<IPluginProcessor> CreateById(const String& uniqueId);

    // Register appends, so an index is the order of registration.
    std::vector<Entry> entries;

private:
    const Entry* EntryById(const String& uniqueId) const;
};

struct Vst3Module {
    String bundle;
    String binaryPath;
    String factorySymbol;

    static Vst3Module For(const PluginDescription& description, const char* platform,
                          const char* architecture);
};

} // namespace qv::plugin

extern "C" void* qvvst3_get_plugin_factory();
