/*
 * Checks how qv::Path splits, builds, prints and compares paths by their text alone. One table
 * lists for each input what the query methods return; a second holds paths made by Child,
 * WithExtension, WithFilename and FromSeparated. Backslashes turn into forward slashes when a path
 * is constructed, so the expected texts use the forward form, and ToString converts back on
 * request. No case touches the file system.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Path.h"

namespace {

// Flattens the elements into one comma-separated string so that the table can state them as plain
// text; an empty list gives "".
std::string Joined(const std::vector<qv::String>& elements) {
    std::string out;
    for (const auto& e : elements) out += (out.empty() ? "" : ",") + e;
    return out;
}

} // namespace

TEST(PathTest, WorkedExamples) {
    struct Case {
        const char* path;
        const char* root;
        const char* parent;
        const char* filename;
        const char* stem;
        const char* extension;
        const char* elements;
        bool absolute;
    };
    // The root includes its separator, and for //srv/share/x it spans server and share. A root
    // alone does not make a path absolute: "C:" lacks the separator, and "1:/x" does not start
    // with a drive letter. Filename is the text after the last separator, one trailing separator
    // aside, so it can repeat part of the root, as in "C:a". Elements leave out the root and empty
    // pieces. A dot at the start of a name begins no extension, so ".bashrc" has none, whereas
    // ".." splits into "." and ".".
    const Case cases[] = {
        {"", "", "", "", "", "", "", false},
        {"/", "/", "/", "", "", "", "", true},
        {"C:", "C:", "C:", "C:", "C:", "", "", false},
        {"C:/", "C:/", "C:/", "C:", "C:", "", "", true},
        {"C:a", "C:", "C:", "C:a", "C:a", "", "a", false},
        {"//srv/share/x", "//srv/share/", "//srv/share/", "x", "x", "", "x", true},
        {"//srv/share", "//srv/share", "//srv/share", "share", "share", "", "", true},
        {"//", "//", "//", "", "", "", "", true},
        {"/a", "/", "/", "a", "a", "", "a", true},
        {"a", "", "", "a", "a", "", "a", false},
        {"a/b/", "", "a", "b", "b", "", "a,b", false},
        {"a//b", "", "a/", "b", "b", "", "a,b", false},
        {".bashrc", "", "", ".bashrc", ".bashrc", "", ".bashrc", false},
        {"a.b.c", "", "", "a.b.c", "a.b", ".c", "a.b.c", false},
        {"dir.d/file", "", "dir.d", "file", "file", "", "dir.d,file", false},
        {"file.", "", "", "file.", "file", ".", "file.", false},
        {"..", "", "", "..", ".", ".", "..", false},
        {"1:x", "1:", "1:", "1:x", "1:x", "", "x", false},
        {"1:/x", "1:/", "1:/", "x", "x", "", "x", false},
        {"C:\\a\\b.txt", "C:/", "C:/a", "b.txt", "b", ".txt", "a,b.txt", true},
        {"///x", "///x", "///x", "x", "x", "", "", true},
        {"/a//b/", "/", "/a/", "b", "b", "", "a,b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const qv::Path p(c.path);
        EXPECT_EQ(p.Root(), c.root);
        // The expected flag follows from the root column: an empty root means there is none.
        EXPECT_EQ(p.HasRoot(), *c.root != '\0');
        EXPECT_EQ(p.Parent(), c.parent);
        EXPECT_EQ(p.Filename(), c.filename);
        EXPECT_EQ(p.Stem(), c.stem);
        EXPECT_EQ(p.Extension(), c.extension);
        EXPECT_EQ(Joined(p.Elements()), c.elements);
        EXPECT_EQ(p.IsAbsolute(), c.absolute);
    }
    // Text returns the converted form, not the string that was passed in.
    EXPECT_EQ(qv::Path("C:\\a\\b.txt").Text(), "C:/a/b.txt");
}

TEST(PathTest, Building) {
    struct Case {
        const char* name;
        qv::Path result;
        const char* expected;
    };
    // Child adds a separator where none is present and gives way to an absolute argument; "C:x" is
    // not absolute, so it is appended. Dot-dot parts are kept, not resolved. WithExtension
    // replaces from the last dot of the file name, or appends if there is no extension, and adds
    // the dot when the argument lacks one. In FromSeparated both kinds of slash become the given
    // character, so ':' yields "a:b:c", while a backslash ends up as a forward slash like in other
    // paths.
    const Case cases[] = {
        {"child", qv::Path("a").Child("b"), "a/b"},
        {"child after separator", qv::Path("a/").Child("b"), "a/b"},
        {"child of empty", qv::Path("").Child("b"), "b"},
        {"absolute child", qv::Path("a").Child("/b"), "/b"},
        {"drive child", qv::Path("a").Child("C:/x"), "C:/x"},
        {"drive-relative child", qv::Path("a").Child("C:x"), "a/C:x"},
        {"empty child", qv::Path("a").Child(""), "a"},
        {"backslash child", qv::Path("a").Child("b\\c"), "a/b/c"},
        {"child of drive", qv::Path("C:").Child("b"), "C:/b"},
        {"dot-dot child", qv::Path("a").Child("../b"), "a/../b"},
        {"extension", qv::Path("a/b.txt").WithExtension("png"), "a/b.png"},
        {"extension with dot", qv::Path("a/b.txt").WithExtension(".png"), "a/b.png"},
        {"no extension", qv::Path("a/b.txt").WithExtension(""), "a/b"},
        {"extension at root", qv::Path("/b.txt").WithExtension("png"), "/b.png"},
        {"last extension", qv::Path("a.b.c").WithExtension("d"), "a.b.d"},
        {"dot file extension", qv::Path(".bashrc").WithExtension("txt"), ".bashrc.txt"},
        {"extension of empty", qv::Path("").WithExtension("png"), ".png"},
        {"extension drops trailing separator", qv::Path("a/b/").WithExtension("png"), "a/b.png"},
        {"file name", qv::Path("a/b.txt").WithFilename("c.png"), "a/c.png"},
        {"bare file name", qv::Path("b.txt").WithFilename("c"), "c"},
        {"file name at root", qv::Path("/b").WithFilename("c"), "/c"},
        {"empty file name", qv::Path("a/b").WithFilename(""), "a/"},
        {"separated by slash", qv::Path::FromSeparated("a/b\\c", '/'), "a/b/c"},
        {"separated by backslash", qv::Path::FromSeparated("a/b\\c", '\\'), "a/b/c"},
        {"separated by colon", qv::Path::FromSeparated("a/b\\c", ':'), "a:b:c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.Text(), c.expected);
    }
}

TEST(PathTest, StylesAndComparison) {
    const qv::Path p("C:/a/b");
    EXPECT_EQ(p.ToString(qv::PathStyle::Windows), "C:\\a\\b");
    EXPECT_EQ(p.ToString(qv::PathStyle::Generic), "C:/a/b");
    EXPECT_EQ(p.ToString(qv::PathStyle::Posix), "C:/a/b");
    // A value outside the named styles falls back to forward slashes.
    EXPECT_EQ(p.ToString(static_cast<qv::PathStyle>(7)), "C:/a/b");

    // Equality compares the converted text byte by byte, so a trailing separator or a different
    // case makes two paths unequal, while the slash direction does not.
    EXPECT_FALSE(qv::Path("a/b") == qv::Path("a/b/"));
    EXPECT_FALSE(qv::Path("A/b") == qv::Path("a/b"));
    EXPECT_TRUE(qv::Path("a\\b") == qv::Path("a/b"));
    EXPECT_TRUE(qv::Path("A/B.TXT").EqualsIgnoringCase(qv::Path("a/b.txt")));
    EXPECT_FALSE(qv::Path("a/b").EqualsIgnoringCase(qv::Path("a/b/")));
    // Bytes above 0x7F are compared as they are, without undefined behaviour.
    EXPECT_TRUE(qv::Path("Gr\xC3\xBC\xC3\x9F").EqualsIgnoringCase(qv::Path("GR\xC3\xBC\xC3\x9F")));
    // These bytes are a small and a capital u with umlaut. They stay different because only ASCII
    // letters are folded.
    EXPECT_FALSE(qv::Path("\xC3\xBC").EqualsIgnoringCase(qv::Path("\xC3\x9C")));
}
