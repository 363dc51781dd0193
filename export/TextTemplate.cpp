#include "export/TextTemplate.h"

#include <algorithm>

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

namespace {

// The length of a control character's UTF-8 form at the front of `text`, or
// 0: C0 and DEL, C1 (U+0080 to U+009F), and the line and paragraph
// separators U+2028 and U+2029.
size_t ControlLength(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) < 0x20 || byte(0) == 0x7F) return 1;
    if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;
    if (text.size() >= 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9))
        return 3;
    return 0;
}

} // namespace

String CodeSpan(std::string_view text) {
    String content;
    content.reserve(text.size());
    size_t run = 0;
    size_t longestRun = 0;
    while (!text.empty()) {
        const size_t control = ControlLength(text);
        const char c = control ? ' ' : text.front();
        text.remove_prefix(control ? control : 1);
        run = c == '`' ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
        content += c;
    }
    // Markdown strips one blank at each end of a span, which is what lets a
    // span start or end with a backtick; a span that starts and ends with a
    // blank needs one more at each end to keep them.
    const bool pad =
        !content.empty() &&
        (content.front() == '`' || content.back() == '`' ||
         (content.front() == ' ' && content.back() == ' ' && content.find_first_not_of(' ') != String::npos));
    const String fence(longestRun + 1, '`');
    const char* blank = pad ? " " : "";
    return fence + blank + content + blank + fence;
}

} // namespace qv::exporting
