// Stands in for the format tokens of the CMake lists' source until both are
// in one tree.
#include "export/ExportGenerators.h"

namespace qv::exporting {

namespace {

struct FormatToken {
    plugin::PluginFormat format;
    const char* token;
};

constexpr FormatToken kFormatTokens[] = {
    {plugin::PluginFormat::Vst3, "vst3"},      {plugin::PluginFormat::AudioUnit, "au"},
    {plugin::PluginFormat::Aax, "aax"},        {plugin::PluginFormat::Clap, "clap"},
    {plugin::PluginFormat::Standalone, "standalone"},
};

} // namespace

String FormatTokens(const plugin::PluginDescription& description) {
    String tokens;
    for (const FormatToken& t : kFormatTokens) {
        if (!plugin::HasFormat(description.formats, t.format)) continue;
        if (!tokens.empty()) tokens += ' ';
        tokens += t.token;
    }
    return tokens;
}

} // namespace qv::exporting
