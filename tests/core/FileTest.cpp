/*
 * Checks the file functions of qv::File in a fresh temporary folder, with std::filesystem as a
 * second opinion on what is on disk. Failures come in two shapes: a fixed message with a small
 * code, or the name of the failing operation followed by the system's text and code. The later
 * tests follow atomic writes, which fill a temporary file beside the target, flush it, rename it
 * over the target and then flush the folder. For the flush tests a scope object swaps in a
 * watching function that reports through a global pointer, so one watch runs at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/File.h"
#include "core/FileSync.h"
#include "tests/support/TestFiles.h"

#ifdef __unix__
#include <cerrno>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
protected:
    qv::Path At(const std::string& name) const { return qv::Path((root_ / name).string()); }

    // Creates the parent folders first, since the write itself fails without them. A failed ASSERT
    // here ends this helper only, and the calling test goes on.
    void Write(const std::string& name, const std::string& text) const {
        fs::create_directories((root_ / name).parent_path());
        ASSERT_TRUE(qv::File::WriteAllText(At(name), text).ok);
    }

    std::string Read(const std::string& name) const {
        auto r = qv::File::ReadAllText(At(name));
        EXPECT_TRUE(r.ok) << r.error.message;
        return r.value;
    }

    // Lists only the top level, sorted because directory order is unspecified. Atomic write tests
    // compare it with the exact names expected, which would expose a temporary file left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must come before root_, which is bound to this object's folder path when the fixture is
    // built.
    qv::test::TempFolder folder_;
    const fs::path& root_ = folder_.Root();
};

void ExpectSystemError(const qv::Error& error, const char* operation) {
    // With position 0, rfind looks at the start only, so this is a prefix test. The size check
    // then asks for text after the colon and space: for "remove" the prefix has 8 characters, so
    // the message needs 9 or more.
    EXPECT_EQ(error.message.rfind(std::string(operation) + ": ", 0), 0u) << error.message;
    EXPECT_GT(error.message.size(), std::string(operation).size() + 2);
    EXPECT_NE(error.code, 0);
}

} // namespace

TEST_F(FileTest, ExistsInfoAndDirectoryTests) {
    Write("ten", "0123456789");
    fs::create_directory(root_ / "dir");
    fs::create_symlink(root_ / "missing", root_ / "dangling");
    fs::create_directory_symlink(root_ / "dir", root_ / "dirlink");

    EXPECT_TRUE(qv::File::Exists(At("ten")));
    EXPECT_FALSE(qv::File::Exists(At("dangling")));
    EXPECT_FALSE(qv::File::Exists(qv::Path("")));
    EXPECT_TRUE(qv::File::IsDirectory(At("dirlink")));
    EXPECT_FALSE(qv::File::IsDirectory(At("ten")));

    auto file = qv::File::Info(At("ten"));
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.value.path, At("ten"));
    // Kind 1 is a file and kind 2 a folder, whose size is reported as 0.
    EXPECT_EQ(file.value.kind, 1);
    EXPECT_EQ(file.value.size, 10u);
    EXPECT_TRUE(file.value.exists);

    auto dir = qv::File::Info(At("dir"));
    ASSERT_TRUE(dir.ok);
    EXPECT_EQ(dir.value.kind, 2);
    EXPECT_EQ(dir.value.size, 0u);

    auto missing = qv::File::Info(At("nothing"));
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.message, "path does not exist");
    EXPECT_EQ(missing.error.code, 2);
    EXPECT_FALSE(missing.value.exists);
}

TEST_F(FileTest, StampsTellAFilesVersionsApart) {
    Write("ten", "0123456789");
    fs::create_directory(root_ / "dir");
    fs::create_symlink(root_ / "missing", root_ / "dangling");

    auto first = qv::File::Stamp(At("ten"));
    ASSERT_TRUE(first.ok) << first.error.message;
    EXPECT_EQ(first.value.size, 10u);
    auto again = qv::File::Stamp(At("ten"));
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.value, first.value);

    Write("ten", "01234");
    auto shorter = qv::File::Stamp(At("ten"));
    ASSERT_TRUE(shorter.ok);
    EXPECT_EQ(shorter.value.size, 5u);
    EXPECT_NE(shorter.value, first.value);
    // The same size, written at another time.
    const auto later = fs::last_write_time(root_ / "ten") + std::chrono::seconds(5);
    // Sets the time by hand instead of waiting; five seconds is more than the coarsest time stamps
    // of common file systems.
    fs::last_write_time(root_ / "ten", later);
    auto touched = qv::File::Stamp(At("ten"));
    ASSERT_TRUE(touched.ok);
    EXPECT_EQ(touched.value.size, 5u);
    EXPECT_NE(touched.value, shorter.value);

    // A stamp needs a file that can be reached: a folder, a link to nothing and a missing name all
    // fail.
    for (const char* name : {"dir", "dangling", "nothing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(qv::File::Stamp(At(name)).ok);
    }
}

TEST_F(FileTest, CreateAndRemove) {
    EXPECT_TRUE(qv::File::CreateDirectories(At("a/b/c")).ok);
    EXPECT_TRUE(qv::File::IsDirectory(At("a/b/c")));
    EXPECT_TRUE(qv::File::CreateDirectories(At("a/b")).ok);
    Write("plain", "x");
    auto below = qv::File::CreateDirectories(At("plain/sub"));
    ASSERT_FALSE(below.ok);
    ExpectSystemError(below.error, "create_directories");

    // Removing what does not exist counts as success, since the wanted state already holds.
    EXPECT_TRUE(qv::File::Remove(At("nothing")).ok);
    EXPECT_TRUE(qv::File::RemoveAll(At("nothing")).ok);
    // Below a regular file nothing can exist, and the file itself stays.
    EXPECT_TRUE(qv::File::Remove(At("plain/nothing")).ok);
    EXPECT_TRUE(qv::File::RemoveAll(At("plain/nothing")).ok);
    EXPECT_EQ(Read("plain"), "x");
    // The folder still holds b/c, and Remove takes no folder with content; RemoveAll below does.
    auto full = qv::File::Remove(At("a"));
    ASSERT_FALSE(full.ok);
    ExpectSystemError(full.error, "remove");
    EXPECT_TRUE(qv::File::RemoveAll(At("a")).ok);
    EXPECT_FALSE(qv::File::Exists(At("a")));
    EXPECT_TRUE(qv::File::Remove(At("plain")).ok);
    EXPECT_TRUE(Names().empty());
}

TEST_F(FileTest, CopyAndRename) {
    Write("src", "new");
    Write("dst", "old content");
    fs::create_directory(root_ / "dir");
    // The old text is longer than the new one, so bytes left over from it would show.
    ASSERT_TRUE(qv::File::Copy(At("src"), At("dst")).ok);
    EXPECT_EQ(Read("dst"), "new");
    // A folder as the source gives ok although nothing is made, so ok alone does not prove that
    // the target exists.
    ASSERT_TRUE(qv::File::Copy(At("dir"), At("dir2")).ok);
    EXPECT_FALSE(qv::File::Exists(At("dir2")));

    // A folder where the copy should go stays as it was, also through a link.
    Write("dir/kept", "kept");
    fs::create_directory_symlink(root_ / "dir", root_ / "dirlink");
    for (const char* target : {"dir", "dirlink"}) {
        SCOPED_TRACE(target);
        auto onFolder = qv::File::Copy(At("src"), At(target));
        ASSERT_FALSE(onFolder.ok);
        ExpectSystemError(onFolder.error, "copy");
        EXPECT_EQ(onFolder.error.code, int(std::errc::is_a_directory));
        std::vector<std::string> inside;
        for (const auto& entry : fs::directory_iterator(root_ / "dir"))
            inside.push_back(entry.path().filename().string());
        EXPECT_EQ(inside, std::vector<std::string>{"kept"});
        EXPECT_EQ(Read("dir/kept"), "kept");
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(root_ / "dir")));
    }
    fs::remove(root_ / "dirlink");
    // With both faults present, the missing source is reported, not the folder in the way.
    auto missingOntoFolder = qv::File::Copy(At("nothing"), At("dir"));
    ASSERT_FALSE(missingOntoFolder.ok);
    EXPECT_EQ(missingOntoFolder.error.code, int(std::errc::no_such_file_or_directory));

    auto missing = qv::File::Copy(At("nothing"), At("x"));
    ASSERT_FALSE(missing.ok);
    ExpectSystemError(missing.error, "copy");

    ASSERT_TRUE(qv::File::Rename(At("src"), At("dst")).ok);
    EXPECT_FALSE(qv::File::Exists(At("src")));
    EXPECT_EQ(Read("dst"), "new");
    auto gone = qv::File::Rename(At("src"), At("dst"));
    ASSERT_FALSE(gone.ok);
    ExpectSystemError(gone.error, "rename");
}

TEST_F(FileTest, ListDirectory) {
    fs::create_directory(root_ / "empty");
    auto empty = qv::File::ListDirectory(At("empty"));
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.value.empty());

    Write("list/a", "");
    fs::create_directory(root_ / "list" / "sub");
    // A final separator in the folder's name must not show up doubled in the entries: both
    // spellings give the same paths.
    for (const std::string& dir : {std::string(At("list").Text()), At("list").Text() + "/"}) {
        SCOPED_TRACE(dir);
        auto r = qv::File::ListDirectory(qv::Path(dir));
        ASSERT_TRUE(r.ok);
        std::vector<std::string> texts;
        for (const auto& p : r.value) texts.push_back(p.Text());
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{At("list/a").Text(), At("list/sub").Text()}));
    }

    auto file = qv::File::ListDirectory(At("list/a"));
    ASSERT_FALSE(file.ok);
    ExpectSystemError(file.error, "directory_iterator");
    EXPECT_TRUE(file.value.empty());
}

TEST_F(FileTest, WorkingDirectoryAndRelativeListing) {
    auto before = qv::File::CurrentWorkingDirectory();
    ASSERT_TRUE(before.ok);
    EXPECT_TRUE(before.value.IsAbsolute());
    Write("rel/x", "");
    ASSERT_TRUE(qv::File::SetCurrentWorkingDirectory(qv::Path(root_.string())).ok);
    auto listed = qv::File::ListDirectory(qv::Path("rel"));
    // The working directory belongs to the whole process. It is restored before the listing is
    // checked, because a failed ASSERT would leave the test early and keep later ones in this
    // test's folder.
    ASSERT_TRUE(qv::File::SetCurrentWorkingDirectory(before.value).ok);
    ASSERT_TRUE(listed.ok);
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_EQ(listed.value[0].Text(), "rel/x");

    auto bad = qv::File::SetCurrentWorkingDirectory(At("nothing"));
    ASSERT_FALSE(bad.ok);
    ExpectSystemError(bad.error, "current_path");
    auto temp = qv::File::TempDirectory();
    ASSERT_TRUE(temp.ok);
    EXPECT_TRUE(qv::File::IsDirectory(temp.value));
}

TEST_F(FileTest, ReadAndWriteKeepBytes) {
    // Covers each byte value, zero and both line-end bytes included, so that a conversion on the
    // way would change the data.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(qv::File::WriteAllBytes(At("bytes"), all).ok);
    auto bytes = qv::File::ReadAllBytes(At("bytes"));
    ASSERT_TRUE(bytes.ok);
    EXPECT_EQ(bytes.value, all);

    // A name with multi-byte UTF-8 characters reaches the disk and comes
    // back from a listing with the same bytes.
    const std::string name = "Gr\xC3\xBC\xC3\x9F"
                             "e.json";
    // The name above is split into two literals because a hex escape takes in all hex digits that
    // follow, and the "e" would otherwise join the 9F.
    fs::create_directory(root_ / "utf8");
    ASSERT_TRUE(qv::File::WriteAllText(At("utf8/" + name), "x").ok);
    auto listed = qv::File::ListDirectory(At("utf8"));
    ASSERT_TRUE(listed.ok);
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_EQ(listed.value[0].Filename(), name);
    EXPECT_EQ(Read("utf8/" + name), "x");

    // The byte order mark and the CRLF line ends are content here and must be neither dropped nor
    // converted.
    const std::string text = "\xEF\xBB\xBFline\r\nnext\r\n";
    Write("text", text);
    EXPECT_EQ(Read("text"), text);
    Write("text", "");
    EXPECT_EQ(Read("text"), "");
    EXPECT_EQ(fs::file_size(root_ / "text"), 0u);
}

TEST_F(FileTest, ReadAndWriteFailures) {
    auto missing = qv::File::ReadAllText(At("nothing"));
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.message, "cannot open for read");
    // Code 1 stands for a failed open, for reading and writing alike; only the message tells
    // which.
    EXPECT_EQ(missing.error.code, 1);
    auto missingBytes = qv::File::ReadAllBytes(At("nothing"));
    ASSERT_FALSE(missingBytes.ok);
    EXPECT_EQ(missingBytes.error.code, 1);

    auto noFolder = qv::File::WriteAllText(At("no/such/file"), "x");
    ASSERT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.error.message, "cannot open for write");
    EXPECT_EQ(noFolder.error.code, 1);
    EXPECT_FALSE(qv::File::Exists(At("no")));

    fs::create_directory(root_ / "folder");
    auto onFolder = qv::File::WriteAllBytes(At("folder"), {1, 2});
    ASSERT_FALSE(onFolder.ok);
    EXPECT_EQ(onFolder.error.message, "cannot open for write");
}

#ifdef __unix__
TEST_F(FileTest, FailedFlushIsAWriteError) {
    // The device accepts the open and fails the bytes only when they are
    // flushed at the close.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto r = qv::File::WriteAllText(qv::Path("/dev/full"), "some text");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.message, "write error");
    // Code 3 sets a write that failed after the open apart from code 1, the failed open.
    EXPECT_EQ(r.error.code, 3);
}
#endif

TEST_F(FileTest, AtomicWriteReplacesTheTarget) {
    Write("doc.json", "old");
    ASSERT_TRUE(qv::File::WriteAllTextAtomically(At("doc.json"), "new text").ok);
    EXPECT_EQ(Read("doc.json"), "new text");
    ASSERT_TRUE(qv::File::WriteAllTextAtomically(At("fresh.json"), "").ok);
    EXPECT_EQ(Read("fresh.json"), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.json", "fresh.json"}));
}

TEST_F(FileTest, AtomicWriteFailuresLeaveNoTrace) {
    // A folder where the target should go: the rename fails, the folder and
    // its content stay, and the temporary file is gone.
    Write("target/inside", "keep");
    auto onFolder = qv::File::WriteAllTextAtomically(At("target"), "new");
    ASSERT_FALSE(onFolder.ok);
    ExpectSystemError(onFolder.error, "rename");
    EXPECT_EQ(Read("target/inside"), "keep");
    EXPECT_EQ(Names(), (std::vector<std::string>{"target"}));

    // A file where the folder should go: the temporary file cannot be opened.
    auto underFile = qv::File::WriteAllTextAtomically(At("target/inside/doc"), "new");
    ASSERT_FALSE(underFile.ok);
    EXPECT_EQ(underFile.error.message, "cannot open for write");
    EXPECT_EQ(underFile.error.code, 1);
    EXPECT_EQ(Read("target/inside"), "keep");
}

#ifdef __unix__
TEST_F(FileTest, AtomicWriteThatFailsMidwayKeepsTheOldFile) {
    // A file-size limit makes the write itself fail after the open.
    Write("doc.json", "old content");
    qv::Result<void> r;
    // 100000 bytes meet a limit of 4096, so the open succeeds and the write breaks off. The result
    // is carried out of the lambda and checked after the limited call has returned.
    qv::test::WithFileSizeLimit(4096, [&] { r = qv::File::WriteAllTextAtomically(At("doc.json"), std::string(100000, 'x')); });

    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.message, "write error");
    EXPECT_EQ(r.error.code, 3);
    EXPECT_EQ(Read("doc.json"), "old content");
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.json"}));
}

TEST_F(FileTest, AtomicWriteKeepsLinksAndPermissions) {
    Write("real.json", "old");
    // Owner read and write plus group read is mode 0640, which differs from the 0644 a new file
    // gets under the common umask 022. The mode therefore has to be taken over from the old file.
    fs::permissions(root_ / "real.json", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.json", root_ / "link.json");
    ASSERT_TRUE(qv::File::WriteAllTextAtomically(At("link.json"), "new").ok);
    // A rename onto the link's own name would replace the link by a plain file, so the write has
    // to resolve the link first and rename over real.json.
    EXPECT_TRUE(fs::is_symlink(root_ / "link.json"));
    EXPECT_EQ(Read("real.json"), "new");
    EXPECT_EQ(fs::status(root_ / "real.json").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.json", "real.json"}));
}

TEST_F(FileTest, AtomicWriteKeepsADanglingLinkALink) {
    fs::create_symlink("missing.json", root_ / "link.json");
    ASSERT_TRUE(qv::File::WriteAllTextAtomically(At("link.json"), "new").ok);
    EXPECT_TRUE(fs::is_symlink(root_ / "link.json"));
    EXPECT_EQ(Read("missing.json"), "new");

    // A chain of links ends in the file that is written.
    fs::create_symlink(root_ / "link.json", root_ / "outer.json");
    // The path leads from outer.json to link.json and on to missing.json; both links must be
    // followed and neither replaced.
    ASSERT_TRUE(qv::File::WriteAllTextAtomically(At("outer.json"), "newer").ok);
    EXPECT_TRUE(fs::is_symlink(root_ / "outer.json"));
    EXPECT_TRUE(fs::is_symlink(root_ / "link.json"));
    EXPECT_EQ(Read("missing.json"), "newer");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.json", "missing.json", "outer.json"}));
}

TEST_F(FileTest, WriteWithinAFolderNeverLeavesItThroughALink) {
    // "project" came from someone else; "home" stands for the user's files.
    fs::create_directories(root_ / "project" / "sub");
    fs::create_directories(root_ / "home");
    Write("home/.profile", "mine");
    Write("project/real.json", "old");
    const std::string absoluteOut = (root_ / "home" / "absolute").string();
    struct Case {
        const char* file; // the link, in "project"
        std::string target;
        const char* written; // where the new text lands
        bool staysALink;
    };
    // A link stays when following it to its end leads to a place inside the folder; otherwise a
    // plain file with the new text replaces it. So real.json gets the text through inside.json,
    // while dangling.json, which leads to home/.bash_aliases, becomes a file itself. chain.json
    // first points inside and leaves only at the second step, so looking at one step is not
    // enough. loop.json never ends and is replaced too, where WriteAllTextAtomically reports an
    // error.
    const Case cases[] = {
        {"dangling.json", "../home/.bash_aliases", "project/dangling.json", false},
        {"out.json", "../home/.profile", "project/out.json", false},
        {"absolute.json", absoluteOut, "project/absolute.json", false},
        {"inside.json", "real.json", "project/real.json", true},
        {"chain.json", "dangling-again.json", "project/chain.json", false},
        {"loop.json", "loop.json", "project/loop.json", false},
    };
    // Has to exist before the loop, as chain.json leads through it; without it that case would
    // point to a free name inside the folder.
    fs::create_symlink("../home/.bashrc", root_ / "project" / "dangling-again.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path link = root_ / "project" / c.file;
        fs::create_symlink(c.target, link);
        // Each case writes its own file name as the text, so the read below shows which write
        // landed there.
        auto r = qv::File::WriteAllTextAtomicallyWithin(At("project"), qv::Path(link.string()), c.file);
        ASSERT_TRUE(r.ok) << r.error.message;
        EXPECT_EQ(fs::is_symlink(link), c.staysALink);
        EXPECT_EQ(Read(c.written), c.file);
    }
    EXPECT_EQ(Read("home/.profile"), "mine");
    std::vector<std::string> home;
    for (const auto& entry : fs::directory_iterator(root_ / "home"))
        home.push_back(entry.path().filename().string());
    // A .bash_aliases, .bashrc or absolute in this list would mean that a link had been followed
    // out of the folder.
    EXPECT_EQ(home, std::vector<std::string>{".profile"});

    // A folder on the way that leads out is refused, naming the file.
    fs::create_directory_symlink(root_ / "home", root_ / "project" / "library");
    // Here the link is not the last part of the path, so replacing it would swap a whole folder
    // for something else; the write fails instead.
    const qv::Path through(At("project").Child("library").Child("index.json"));
    auto refused = qv::File::WriteAllTextAtomicallyWithin(At("project"), through, "x");
    ASSERT_FALSE(refused.ok);
    EXPECT_NE(refused.error.message.find(through.Text()), std::string::npos) << refused.error.message;
    EXPECT_FALSE(fs::exists(root_ / "home" / "index.json"));
    // A plain file, and a folder named with a final separator, stay as they are.
    ASSERT_TRUE(qv::File::WriteAllTextAtomicallyWithin(qv::Path(At("project").Text() + "/"),
                                                       At("project").Child("sub").Child("new.json"), "new")
                    .ok);
    EXPECT_EQ(Read("project/sub/new.json"), "new");
}

TEST_F(FileTest, AtomicWriteThroughABrokenLinkFailsAndKeepsIt) {
    fs::create_symlink("no/folder.json", root_ / "into-nothing.json");
    auto noFolder = qv::File::WriteAllTextAtomically(At("into-nothing.json"), "new");
    ASSERT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.error.message, "cannot open for write");
    EXPECT_TRUE(fs::is_symlink(root_ / "into-nothing.json"));

    fs::create_symlink("loop-b", root_ / "loop-a");
    fs::create_symlink("loop-a", root_ / "loop-b");
    // Two links that name each other have no end. The error names the reading of links, and the
    // listing below shows that nothing new was left.
    auto loop = qv::File::WriteAllTextAtomically(At("loop-a"), "new");
    ASSERT_FALSE(loop.ok);
    ExpectSystemError(loop.error, "read_symlink");
    EXPECT_TRUE(fs::is_symlink(root_ / "loop-a"));
    EXPECT_TRUE(fs::is_symlink(root_ / "loop-b"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"into-nothing.json", "loop-a", "loop-b"}));
}

namespace {

// What the flushes of one atomic write saw, in their order.
struct SyncWatch {
    fs::path target;
    std::vector<std::string> seen;
    // 0 lets the flushes succeed; another value is the errno they fail with.
    int failWith = 0;
};
// Global because the replaced function receives only a descriptor. It must be set while
// WatchingSync is installed, as that function reads it without a null test.
SyncWatch* watch = nullptr;

std::string Contents(const fs::path& path) {
    return qv::test::ReadFile(path.string());
}

// Takes the place of the real flush and flushes nothing. It records what the descriptor refers to
// together with the target's contents at that moment, which shows whether the rename has happened
// yet, and then returns 0, or -1 with errno set, as fsync does.
int WatchingSync(int descriptor) {
    struct stat flushed {};
    fstat(descriptor, &flushed);
    std::string entry;
    if (S_ISDIR(flushed.st_mode)) {
        struct stat folder {};
        stat(watch->target.parent_path().c_str(), &folder);
        // Inode numbers tell whether this is the same folder, since a descriptor brings no name to
        // compare.
        entry = flushed.st_ino == folder.st_ino ? "the target's folder" : "another folder";
    } else {
        // The file is open for writing only, so it is read by its name.
        std::string bytes = "(not in the target's folder)";
        // Finds the entry whose inode matches the descriptor. This works only if the temporary
        // file lies in the target's folder; otherwise the text above stays and the test's
        // comparison fails.
        for (const auto& item : fs::directory_iterator(watch->target.parent_path())) {
            struct stat listed {};
            if (stat(item.path().c_str(), &listed) == 0 && listed.st_ino == flushed.st_ino)
                bytes = Contents(item.path());
        }
        entry = "a file holding '" + bytes + "'";
    }
    watch->seen.push_back(entry + ", target holding '" + Contents(watch->target) + "'");
    if (watch->failWith == 0) return 0;
    errno = watch->failWith;
    return -1;
}

class SyncWatchScope {
public:
    // The pointer is set before the function goes in and cleared after it comes out, so
    // WatchingSync does not run without a watch. The watch object has to outlive the scope.
    explicit SyncWatchScope(SyncWatch& w) { watch = &w, previous_ = qv::SetFileSyncForTesting(WatchingSync); }
    ~SyncWatchScope() { qv::SetFileSyncForTesting(previous_), watch = nullptr; }

private:
    qv::FileSyncFunction previous_ = nullptr;
};

} // namespace

TEST_F(FileTest, AtomicWriteFlushesTheFileBeforeTheRenameAndTheFolderAfter) {
    Write("doc.json", "old");
    SyncWatch seen{root_ / "doc.json", {}, 0};
    {
        SyncWatchScope scope(seen);
        ASSERT_TRUE(qv::File::WriteAllTextAtomically(At("doc.json"), "new text").ok);
    }
    // The first flush sees the new text in the temporary file while the target is still old, so
    // the data is flushed before the name points to it. The second comes after the rename and is
    // for the changed folder entry itself, which a flush of the file alone need not cover.
    EXPECT_EQ(seen.seen, (std::vector<std::string>{"a file holding 'new text', target holding 'old'",
                                                   "the target's folder, target holding 'new text'"}));
}

TEST_F(FileTest, AtomicWriteWhoseFlushFailsKeepsTheOldFile) {
    Write("doc.json", "old");
    SyncWatch seen{root_ / "doc.json", {}, EIO};
    qv::Result<void> r;
    {
        SyncWatchScope scope(seen);
        r = qv::File::WriteAllTextAtomically(At("doc.json"), "new text");
    }
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.message, "write error");
    EXPECT_EQ(r.error.code, 3);
    // The single entry shows that the write stops at the failed file flush and does not go on to
    // flush the folder.
    EXPECT_EQ(seen.seen.size(), 1u);
    EXPECT_EQ(Read("doc.json"), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.json"}));
}
#endif
