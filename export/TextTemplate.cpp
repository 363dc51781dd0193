#include "export/TextTemplate.h"

namespace qv::exporting {

String FillTemplate(std::string_view text, std::initializer_list<TemplateValue> values) {
    String out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const TemplateValue* found = nullptr;
        for (const TemplateValue& v : values) {
            if (!v.marker.empty() && text.substr(i).starts_with(v.marker)) {
                found = &v;
                break;
            }
        }
        if (found) {
            out += found->value;
            i += found->marker.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace qv::exporting
