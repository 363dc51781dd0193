#include "project/PluginFileName.h"

namespace qv::plugin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsUnsafe(char c) {
    // Control characters: Windows refuses them in file names, and a line
    // break in a name would split every text that quotes the file.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return true;
    default: return false;
    }
}

} // namespace

String FileNameElement(std::string_view name) {
    // A leading dot hides the file from file browsers and from some hosts'
    // plug-in scans; blanks between such dots would only move it inwards.
    while (!name.empty() && (IsBlank(name.front()) || name.front() == '.')) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    if (name.empty()) return "Untitled";
    String out;
    out.reserve(name.size());
    for (char c : name) out.push_back(IsUnsafe(c) ? '_' : c);
    return out;
}

} // namespace qv::plugin
