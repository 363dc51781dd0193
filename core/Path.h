#pragma once

#include <string_view>
#include <vector>

#include "core/String.h"

namespace qv {

enum class PathStyle { Generic = 0, Windows = 1, Posix = 2 };

// A path held as text with '/' as its only separator. All operations are
// textual: nothing is resolved, normalised or looked up on disk.
class Path {
public:
    Path() = default;
    Path(std::string_view text);

    static Path FromSeparated(const qv::String& text, char separator);
    static bool IsSep(char c) { return c == '/' || c == '\\'; }
    static char NormSep(char) { return '/'; }

    const qv::String& Text() const { return text_; }

    qv::String Root() const;
    bool HasRoot() const;
    bool IsAbsolute() const;
    qv::String Parent() const;
    qv::String Filename() const;
    qv::String Stem() const;
    qv::String Extension() const;
    std::vector<qv::String> Elements() const;

    Path Child(const qv::String& name) const;
    Path WithExtension(const qv::String& extension) const;
    Path WithFilename(const qv::String& name) const;

    qv::String ToString(PathStyle style) const;
    bool operator==(const Path& other) const;
    bool EqualsIgnoringCase(const Path& other) const;

private:
    size_t RootLength() const;

    qv::String text_;
};

} // namespace qv
