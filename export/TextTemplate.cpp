#include "export/TextTemplate.h"

namespace qv::exporting {

String FillTemplate(std::string_view text, std::initializer_list<TemplateMarker> markers) {
    String out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t at = text.find('@', i);
        if (at == std::string_view::npos) break;
        out.append(text.substr(i, at - i));
        const TemplateMarker* found = nullptr;
        for (const TemplateMarker& m : markers) {
            if (!m.marker.empty() && text.substr(at).starts_with(m.marker)) {
                found = &m;
                break;
            }
        }
        if (found) {
            out.append(found->value);
            i = at + found->marker.size();
        } else {
            out.push_back('@');
            i = at + 1;
        }
    }
    out.append(text.substr(i));
    return out;
}

} // namespace qv::exporting
