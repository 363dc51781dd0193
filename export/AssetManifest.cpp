/*
 * Builds the text of an asset manifest as JSON: the plug-in name, widget count and root width, a
 * row for each selected format and the kinds of the root's direct children. It only reads the
 * request and returns a string, so saving the text is left to the caller. The widget count is
 * taken as given, not recounted from the tree.
 */
#include <cmath>

#include "export/ExportGenerators.h"
#include "project/FormatAdapterRegistry.h"

namespace qv::exporting {
String AssetManifest(const ExportRequest& request, unsigned widgetCount) {
    const plugin::PluginDescription& d = request.project.description;
    Json manifest = Json::Object();
    manifest.Set("generator", Json("Quorvel M10.2"));
    manifest.Set("plugin", Json(d.name));
    manifest.Set("widgetCount", Json(static_cast<double>(widgetCount)));
    // Truncated as a double: a width beyond the integers has no integer cast.
    manifest.Set("rootSize", Json(std::trunc(static_cast<double>(request.uiRoot.w))));

    Json formats = Json::Array();
    // Rows follow the registry's order, whatever order the description uses.
    for (const plugin::FormatAdapter& row : plugin::FormatAdapterRegistry::All()) {
        if (!plugin::HasFormat(d.formats, row.format)) continue;
        // The target is fixed, so the entry path and symbol describe Windows x86_64 even when the
        // export runs elsewhere.
        const plugin::ModuleEntry entry = plugin::ModuleEntryRegistry::For(d, row.format, "win", "x86_64");
        Json format = Json::Object();
        format.Set("format", Json(row.displayName));
        format.Set("bundle", Json(plugin::FormatAdapterRegistry::BundleName(d.name, row.format)));
        format.Set("buildable", Json(row.buildable));
        format.Set("entryPath", Json(entry.entryPath));
        format.Set("entrySymbol", Json(entry.entrySymbol));
        format.Set("hasEntrySymbol", Json(!entry.entrySymbol.empty()));
        formats.PushBack(std::move(format));
    }
    manifest.Set("formats", std::move(formats));

    // Direct children only, repeats kept: a root with two knobs and a slider gives three entries.
    Json kinds = Json::Array();
    for (const QvuNode& child : request.uiRoot.children) kinds.PushBack(Json(QvuNode::DisplayKindName(child.kind)));
    manifest.Set("topLevelKinds", std::move(kinds));
    return manifest.Dump(true);
}

} // namespace qv::exporting
