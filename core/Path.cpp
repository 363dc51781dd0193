/*
 * Splits, joins and compares paths purely as text. The constructor turns each backslash into '/',
 * and the methods that build a new path pass their text through it again. RootLength decides how
 * much of the front is root; Root, Parent and Elements build on it, while Stem and Extension build
 * on Filename.
 */
#include "core/Path.h"

#include <cctype>

namespace qv {
namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Needs at least two characters with a colon as the second: C: and C:x have a root of 2, C:/x one
// of 3.
size_t DriveRootLength(std::string_view text) {
    if (text.size() == 2) return 2;
    return Path::IsSep(text[2]) ? 3 : 2;
}

void AppendSeparatorIfNeeded(qv::String& base) {
    if (!base.empty() && !Path::IsSep(base.back())) base.push_back('/');
}

qv::String Lowered(const qv::String& text) {
    qv::String out = text;
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // bytes above 0x7F can be as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

Path::Path(std::string_view text) : text_(text) {
    for (char& c : text_) {
        if (c == '\\') c = '/';
    }
}

Path Path::FromSeparated(const qv::String& text, char separator) {
    qv::String copy = text;
    for (char& c : copy) {
        if (IsSep(c)) c = separator;
    }
    return Path(copy);
}

size_t Path::RootLength() const {
    const std::string_view text = text_;
    if (text.empty()) return 0;
    if (IsSep(text[0])) {
        if (text.size() == 1) return 1;
        if (IsSep(text[1])) {
            // Network share: the root runs through the separator that ends
            // the share name.
            if (text.size() == 2) return 2;
            // In //server/share/dir the second separator after the leading pair is at index 14, so
            // the root is the first 15 characters. Without it the whole text is root.
            int found = 0;
            for (size_t i = 2; i < text.size(); ++i) {
                if (IsSep(text[i]) && ++found == 2) return i + 1;
            }
            return text.size();
        }
        if (text[1] == ':') return DriveRootLength(text);
        return 1;
    }
    if (text.size() >= 2 && text[1] == ':') return DriveRootLength(text);
    return 0;
}

qv::String Path::Root() const {
    return text_.substr(0, RootLength());
}

bool Path::HasRoot() const {
    return RootLength() > 0;
}

// Stricter than HasRoot: C:x has the root C: but is not absolute, as no separator follows the
// drive.
bool Path::IsAbsolute() const {
    if (text_.empty()) return false;
    if (IsSep(text_[0])) return true;
    return text_.size() >= 3 && IsAsciiLetter(text_[0]) && text_[1] == ':' && IsSep(text_[2]);
}

qv::String Path::Parent() const {
    const size_t root = RootLength();
    size_t end = text_.size();
    while (end > root && IsSep(text_[end - 1])) --end;
    if (end == 0) return {};
    for (size_t i = end; i-- > 0;) {
        // A separator inside the root is kept, so the parent of C:/a is C:/ and not C:.
        if (IsSep(text_[i])) return i < root ? text_.substr(0, root) : text_.substr(0, i);
    }
    return text_.substr(0, root);
}

qv::String Path::Filename() const {
    size_t end = text_.size();
    while (end > 0 && IsSep(text_[end - 1])) --end;
    size_t begin = end;
    while (begin > 0 && !IsSep(text_[begin - 1])) --begin;
    return text_.substr(begin, end - begin);
}

qv::String Path::Stem() const {
    qv::String name = Filename();
    const size_t dot = name.rfind('.');
    // A leading dot starts a name, not an extension: .profile is all stem, while a.tar.gz splits
    // into a.tar and .gz. Extension uses the same rule.
    if (dot == qv::String::npos || dot == 0) return name;
    name.resize(dot);
    return name;
}

qv::String Path::Extension() const {
    const qv::String name = Filename();
    const size_t dot = name.rfind('.');
    if (dot == qv::String::npos || dot == 0) return {};
    return name.substr(dot);
}

std::vector<qv::String> Path::Elements() const {
    std::vector<qv::String> elements;
    size_t i = RootLength();
    while (i < text_.size()) {
        while (i < text_.size() && IsSep(text_[i])) ++i;
        const size_t begin = i;
        while (i < text_.size() && !IsSep(text_[i])) ++i;
        if (i > begin) elements.push_back(text_.substr(begin, i - begin));
    }
    return elements;
}

Path Path::Child(const qv::String& name) const {
    if (name.empty()) return *this;
    Path named(name);
    // An absolute name replaces this path instead of being appended.
    if (named.IsAbsolute()) return named;
    qv::String text = text_;
    AppendSeparatorIfNeeded(text);
    text += name;
    return Path(text);
}

Path Path::WithExtension(const qv::String& extension) const {
    qv::String text = Parent();
    AppendSeparatorIfNeeded(text);
    text += Stem();
    if (!extension.empty()) {
        if (extension.front() != '.') text.push_back('.');
        text += extension;
    }
    return Path(text);
}

Path Path::WithFilename(const qv::String& name) const {
    qv::String text = Parent();
    AppendSeparatorIfNeeded(text);
    text += name;
    return Path(text);
}

qv::String Path::ToString(PathStyle style) const {
    if (style == PathStyle::Generic) return text_;
    const char separator = style == PathStyle::Windows ? '\\' : '/';
    qv::String out = text_;
    for (char& c : out) {
        if (IsSep(c)) c = separator;
    }
    return out;
}

bool Path::operator==(const Path& other) const {
    return text_ == other.text_;
}

bool Path::EqualsIgnoringCase(const Path& other) const {
    return Lowered(text_) == Lowered(other.text_);
}

} // namespace qv
