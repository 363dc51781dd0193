#pragma once

#include <initializer_list>
#include <string_view>

#include "core/String.h"

namespace qv::exporting {

struct TemplateValue {
    std::string_view marker;
    std::string_view value;
};

// The template with every marker replaced by its value. One pass from the
// start: inserted text is never scanned again, so a value that happens to
// hold a marker stays as it is.
String FillTemplate(std::string_view text, std::initializer_list<TemplateValue> values);

} // namespace qv::exporting
