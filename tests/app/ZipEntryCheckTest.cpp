/*
 * Checks CheckZipEntries with archives built in memory, some of them patched byte by byte, and
 * written to a temporary folder. Each test compares the full error message, which names the
 * archive and, for a refused entry, the entry and the reason. Several cases depend on how unzip
 * reads an odd archive, because the check must judge the same entries that unzip would unpack.
 */
#include "app/ZipEntryCheck.h"

#include <gtest/gtest.h>

#include "tests/app/ZipWriter.h"
#include "tests/support/TestFiles.h"

namespace qv::designer {
namespace {

using test::MakeZip;
using test::ZipEntry;
using test::Zip64EndRecords;

// Writes the low byte first, as zip fields require: 0x12345678 becomes 78 56 34 12. The four bytes
// must already exist.
void PutLe32(QByteArray& bytes, qsizetype at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A harmless entry list ahead of an archive whose end record points at it.
// unzip sees that the stated list does not end at the end record, takes the
// difference as leading bytes and unpacks the archive's own list: the link.
QByteArray DecoyEntryList() {
    const QByteArray decoy = MakeZip({{"a.txt", "a"}});
    const qsizetype decoyEnd = decoy.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // An entry in the list takes 46 bytes plus its name, here the 5 of "a.txt", and the list lies
    // directly ahead of the end record.
    const QByteArray decoyList = decoy.mid(decoyEnd - (46 + 5), 46 + 5);
    QByteArray real = MakeZip({{"link", "/etc", 0120777}});
    const qsizetype realEnd = real.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The real list holds one entry with the 4 letters of "link", so what remains in front of it
    // is the stored file with its local header.
    const qsizetype localSize = realEnd - (46 + 4);
    const qsizetype padding = localSize + 8;
    // Offset 42 of a list entry says where its file begins. Here it becomes 8, and unzip adds the
    // 51 + localSize bytes it takes as leading. As padding is localSize + 8, that gives padding +
    // 51, exactly where the real archive starts.
    PutLe32(real, localSize + 42, static_cast<uint32_t>(padding - localSize));
    // Offset 16 of the end record says where the list begins, and at that place lies the decoy.
    PutLe32(real, realEnd + 16, static_cast<uint32_t>(padding));
    return QByteArray(padding, '\0') + decoyList + real;
}

// The archive with the larger end records ahead of its classic one, as some
// archivers write them although its numbers fit the classic record.
QByteArray WithZip64EndRecords(const QByteArray& zip) {
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const std::string records = Zip64EndRecords(std::string_view(zip.constData(), zip.size()),
                                                static_cast<size_t>(end), static_cast<uint64_t>(end));
    // The new records go between the list and the classic end record. Nothing ahead of them moves,
    // so the offsets already stored stay right.
    return zip.left(end) + QByteArray(records.data(), static_cast<qsizetype>(records.size())) + zip.mid(end);
}

TEST(ZipEntryCheckTest, ReadsTheLargerEndRecordsWhenThereAreAny) {
    qv::test::TempFolder root;
    // The accepted archive shows that the extra records do no harm, and the refused one below that
    // the entries are still read when they are present.
    const std::string safe =
        root.Write("safe.zip", WithZip64EndRecords(MakeZip({{"sdk-1/a.txt", "a"}})).toStdString());
    const auto accepted = CheckZipEntries(QString::fromStdString(safe));
    EXPECT_TRUE(accepted.ok) << accepted.error.message;
    const std::string unsafe = root.Write(
        "unsafe.zip", WithZip64EndRecords(MakeZip({{"sdk-1/a.txt", "a"}, {"../b", "b"}})).toStdString());
    const auto refused = CheckZipEntries(QString::fromStdString(unsafe));
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.message, "Refused " + unsafe + ": the entry \"../b\" steps out of its folder");
}

TEST(ZipEntryCheckTest, RefusesEntriesThatLeaveTheirFolder) {
    struct Case {
        const char* name;
        ZipEntry entry;
        const char* reason; // null: accepted
    };
    // Only a whole step of ".." counts, so "a..b" and "x.." pass. A backslash separates steps like
    // a slash. "sdk-1/../../x" goes down one folder and up two, and so ends outside. The octal
    // modes mark folders (040755) and symbolic links (0120777).
    const Case cases[] = {
        {"plain", {"sdk-1/source/main.cpp", "x"}, nullptr},
        {"dots inside names", {"sdk-1/a..b/..c/x..", "x"}, nullptr},
        {"folder entry", {"sdk-1/", "", 040755}, nullptr},
        {"dot step", {"sdk-1/./x", "x"}, nullptr},
        {"absolute", {"/etc/passwd", "x"}, "is an absolute path"},
        {"backslash absolute", {"\\temp\\x", "x"}, "is an absolute path"},
        {"drive letter", {"C:/x", "x"}, "is an absolute path"},
        {"parent step", {"sdk-1/../../x", "x"}, "steps out of its folder"},
        {"leading parent step", {"../x", "x"}, "steps out of its folder"},
        {"only parent", {"..", "", 040755}, "steps out of its folder"},
        {"backslash parent step", {"sdk-1\\..\\..\\x", "x"}, "steps out of its folder"},
        {"symbolic link", {"sdk-1/link", "/etc", 0120777}, "is a symbolic link"},
        {"safe UTF-8 name", {"sdk-1/a.txt", "x", 0100644, test::UnicodePathField("sdk-1/a.txt", "sdk-1/\xc3\xa4.txt")},
         nullptr},
    };
    qv::test::TempFolder root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry under test follows an ordinary one, so the check has to go past the first.
        const QByteArray zip = MakeZip({{"sdk-1/CMakeLists.txt", "project(x)"}, c.entry});
        const std::string path = root.Write("a.zip", zip.toStdString());
        const auto checked = CheckZipEntries(QString::fromStdString(path));
        if (c.reason == nullptr) {
            EXPECT_TRUE(checked.ok) << checked.error.message;
        } else {
            ASSERT_FALSE(checked.ok);
            // The name is quoted as it stands in the archive, with its backslashes unchanged.
            EXPECT_EQ(checked.error.message, "Refused " + path + ": the entry \"" + c.entry.name + "\" " + c.reason);
        }
    }
}

TEST(ZipEntryCheckTest, ChecksTheUtf8NameThatUnzipPrefers) {
    qv::test::TempFolder root;
    // The plain name is harmless and only the UTF-8 name in the extra field steps out, so the
    // message must quote the latter.
    const QByteArray zip = MakeZip({{"sdk-1/a.txt", "x", 0100644, test::UnicodePathField("sdk-1/a.txt", "../../a.txt")}});
    const std::string path = root.Write("a.zip", zip.toStdString());
    const auto checked = CheckZipEntries(QString::fromStdString(path));
    ASSERT_FALSE(checked.ok);
    EXPECT_EQ(checked.error.message, "Refused " + path + ": the entry \"../../a.txt\" steps out of its folder");
}

TEST(ZipEntryCheckTest, EntriesBeyondTheClaimedCountAreCheckedToo) {
    qv::test::TempFolder root;
    QByteArray zip = MakeZip({{"a.txt", "a"}, {"../b.txt", "b"}});
    // The end record claims one entry; unzip would still read the second.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // Offsets 8 and 10 hold the number of entries on this disk and in total, each in two bytes
    // with the low one first. Changing the low bytes turns 2 into 1.
    zip[end + 8] = 1;
    zip[end + 10] = 1;
    const std::string path = root.Write("a.zip", zip.toStdString());
    const auto checked = CheckZipEntries(QString::fromStdString(path));
    ASSERT_FALSE(checked.ok);
    EXPECT_EQ(checked.error.message, "Refused " + path + ": the entry \"../b.txt\" steps out of its folder");
}

TEST(ZipEntryCheckTest, RefusesWhatIsNotAZipArchive) {
    qv::test::TempFolder root;
    const QByteArray zip = MakeZip({{"a.txt", "a"}, {"b.txt", "b"}});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    // The last 40 bytes of the cut archive still contain the 22-byte end record, but only 18 of
    // the 102 bytes of the list it refers to.
    const Case cases[] = {
        {"empty file", QByteArray(), " is not a zip archive"},
        {"text", QByteArray("<html>rate limited</html>"), " is not a zip archive"},
        {"cut directory", zip.left(30) + zip.right(40), " is not a zip archive"},
        {"entry list elsewhere than its end says", DecoyEntryList(), " has a damaged entry list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root.Write("bad.zip", c.bytes.toStdString());
        const auto checked = CheckZipEntries(QString::fromStdString(path));
        ASSERT_FALSE(checked.ok);
        // These messages begin with the path and not with "Refused", which is kept for archives
        // whose entries could be read.
        EXPECT_EQ(checked.error.message, path + c.error);
    }
    // A file that cannot be opened gets its own message, so it is not mistaken for a damaged
    // archive.
    const auto missing = CheckZipEntries(QString::fromStdString(root / "missing.zip"));
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.message, "Could not read " + (root / "missing.zip"));
}

} // namespace
} // namespace qv::designer
