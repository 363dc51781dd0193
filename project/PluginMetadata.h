#pragma once

#include "core/String.h"
#include "project/PluginDescription.h"

namespace qv::plugin {

// The primary VST3 category, then "primary|sub" for each other entry of the
// description's list, joined by the separator.
String Vst3CategoryPaths(const PluginDescription& description, const char* separator);

// The pretty-printed "plugin-metadata.json" document of an exported project.
String PluginMetadataJson(const PluginDescription& description);

} // namespace qv::plugin
