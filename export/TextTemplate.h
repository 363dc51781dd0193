#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "core/String.h"

namespace qv::exporting {

struct TemplateMarker {
    std::string_view marker;
    std::string_view value;
};

// Replaces every marker of the template in one scan; markers start with "@". Inserted values are never
// scanned again, so a value that holds marker text (a folder named "@CFG@")
// is written as it is.
String FillTemplate(std::string_view text, std::initializer_list<TemplateMarker> markers);

// Markdown code span of a text that no content can close early: its fence is
// longer than any run of backticks in it, and control characters, a line
// break among them, which would end the line, are shown as blanks.
String CodeSpan(std::string_view text);

} // namespace qv::exporting
