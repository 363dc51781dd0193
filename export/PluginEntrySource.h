#pragma once

// The entry-source generator's helpers, internal to the export bundle; the AAX
// page tables and the tests reach them through this header.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/String.h"
#include "export/ExportBundle.h"
#include "project/PluginDescription.h"
#include "project/QvuNode.h"

namespace qv::exporting {

// One plug-in parameter, from a knob or slider of the interface tree.
struct ParamInfo {
    String name;
    double minValue = 0;
    double maxValue = 1;
    double defaultNormalized = 0.5;
    double stepValue = 0;
    String unit;
};

// One image of the interface tree as the editor places it.
struct UiImageInfo {
    String path;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    float pivotX = 0;
    float pivotY = 0;
    int32_t param = -1;
    int32_t kind = 0;
};

// Appends one row per knob or slider of the subtree, in pre-order.
void CollectParamInfos(const QvuNode& node, std::vector<ParamInfo>& out);

// Appends one row per node with an image, in pre-order, positions made
// absolute; paramCounter counts the knobs and sliders seen so far.
void CollectUiImages(const QvuNode& node, float offsetX, float offsetY, std::vector<UiImageInfo>& out,
                     int& paramCounter);

// The text made safe for the inside of a double-quoted C++ string literal.
String EscapeCppString(std::string_view text);

// Replaces every occurrence, continuing after each inserted text.
void ReplaceAll(String& text, const String& from, const String& to);

// The separated pieces, trimmed of blanks and line ends; empty pieces dropped.
std::vector<String> SplitTrim(const String& text, char separator);

std::vector<String> ClapFeatures(const plugin::PluginDescription& description);
String AaxCategoryExpr(const plugin::PluginDescription& description);

// One placeholder of the template ("@@NAME@@") and its value for a request.
struct EntryToken {
    std::string_view placeholder;
    String value;
};

// Every placeholder the generator fills, in the order of its table.
std::vector<std::string_view> EntryPlaceholders();

// The values of all placeholders for a request, in the order of the table.
std::vector<EntryToken> EntrySourceTokens(const ExportRequest& request);

} // namespace qv::exporting
