/*
 * Checks that a batch flushes new contents before they replace old ones. The fixture swaps the
 * library's file flush for LoggingSync, which finds out what is being flushed and compares the
 * targets at that moment with the texts Add registered. The tests then read the log and the folder
 * tree once the batch is gone. The hook is a plain function and reaches the running test's
 * FlushLog through the global pointer log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/FileSync.h"
#include "core/WriteBatch.h"
#include "tests/support/TestFiles.h"

#ifdef __linux__
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What each flush saw: a file's text or a folder's name, and what the
// targets held at that moment. Flushes come from several threads.
struct FlushLog {
    std::mutex lock;
    std::vector<fs::path> targets;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::string failFor;
    bool renamedBeforeAFileFlush = false;
    bool folderFlushedBeforeARename = false;
    std::map<fs::path, std::string> newTexts;
};
FlushLog* log = nullptr;

std::string Read(const fs::path& path) {
    // A missing target reads as "(none)", which differs from the new texts, so a file not yet
    // created counts as not renamed.
    return fs::exists(path) ? qv::test::ReadFile(path.string()) : std::string("(none)");
}

bool AllNew() {
    return std::all_of(log->targets.begin(), log->targets.end(),
                       [](const fs::path& t) { return Read(t) == log->newTexts[t]; });
}

bool AnyNew() {
    return std::any_of(log->targets.begin(), log->targets.end(),
                       [](const fs::path& t) { return Read(t) == log->newTexts[t]; });
}

int LoggingSync(int descriptor) {
    // Held to the end, so that targets cannot grow during the comparison.
    std::lock_guard<std::mutex> hold(log->lock);
    // On Linux this link names the file behind a descriptor, which is all the hook is given.
    const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor));
    struct stat flushed {};
    fstat(descriptor, &flushed);
    if (S_ISDIR(flushed.st_mode)) {
        log->folders.push_back(path.filename().string());
        // Flushing a folder makes its renames lasting, so it must come after them; one target
        // still old is enough to set this flag.
        if (!AllNew()) log->folderFlushedBeforeARename = true;
        return 0;
    }
    const std::string text = Read(path);
    log->files.push_back(text);
    if (AnyNew()) log->renamedBeforeAFileFlush = true;
    if (text != log->failFor) return 0;
    errno = EIO;
    return -1;
}

class WriteBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the hook goes in, and cleared in TearDown after the hook is out, because
        // LoggingSync uses the pointer unchecked.
        log = &log_;
        previous_ = qv::SetFileSyncForTesting(LoggingSync);
        fs::create_directories(root_ / "sub");
        for (const char* name : {"a.txt", "sub/b.txt"}) qv::test::WriteFile((root_ / name).string(), "old");
    }
    void TearDown() override {
        qv::SetFileSyncForTesting(previous_);
        log = nullptr;
    }

    // Earlier files are being flushed meanwhile.
    void Add(qv::WriteBatch& batch, const std::string& name, const std::string& text) {
        {
            std::lock_guard<std::mutex> hold(log_.lock);
            // Registered before batch.Add, because the flush of this file compares against the
            // entry.
            log_.targets.push_back(root_ / name);
            log_.newTexts[root_ / name] = text;
        }
        ASSERT_TRUE(batch.Add(qv::Path((root_ / name).string()), text).ok);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root_))
            names.push_back(entry.path().lexically_relative(root_).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    qv::test::TempFolder temp_;
    // Initialised from temp_, so it must stay declared after it.
    fs::path root_ = temp_.Root();
    FlushLog log_;
    qv::FileSyncFunction previous_ = nullptr;
};

TEST_F(WriteBatchTest, FlushesEveryFileBeforeAnyRenameAndEachFolderOnce) {
    {
        qv::WriteBatch batch;
        Add(batch, "a.txt", "new a");
        Add(batch, "sub/b.txt", "new b");
        Add(batch, "sub/c.txt", "new c");
        Add(batch, "d.txt", "new d");
        ASSERT_TRUE(batch.Commit().ok);
    }
    std::sort(log_.files.begin(), log_.files.end());
    EXPECT_EQ(log_.files, (std::vector<std::string>{"new a", "new b", "new c", "new d"}));
    EXPECT_FALSE(log_.renamedBeforeAFileFlush);
    std::sort(log_.folders.begin(), log_.folders.end());
    // Four files in two folders give two entries. The fixed order needs the root's name to sort
    // before "sub".
    EXPECT_EQ(log_.folders, (std::vector<std::string>{root_.filename().string(), "sub"}));
    EXPECT_FALSE(log_.folderFlushedBeforeARename);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "d.txt", "sub", "sub/b.txt", "sub/c.txt"}));
    EXPECT_EQ(Read(root_ / "sub/c.txt"), "new c");
}

TEST_F(WriteBatchTest, StopsAtTheFirstFailedFlushInItsOrder) {
    log_.failFor = "new b";
    qv::Result<void> committed;
    {
        qv::WriteBatch batch;
        Add(batch, "a.txt", "new a");
        Add(batch, "sub/b.txt", "new b");
        Add(batch, "sub/c.txt", "new c");
        // The result outlives the batch, so the checks below also see what its destruction leaves
        // behind.
        committed = batch.Commit();
    }
    ASSERT_FALSE(committed.ok);
    EXPECT_EQ(committed.error.message, "write error");
    EXPECT_EQ(committed.error.code, 3);
    // a.txt was added before the failed b and is renamed; c.txt was added after it and does not
    // appear.
    EXPECT_EQ(Read(root_ / "a.txt"), "new a");
    EXPECT_EQ(Read(root_ / "sub/b.txt"), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "sub", "sub/b.txt"}));
}

TEST_F(WriteBatchTest, WritesNeverCommittedChangeNothing) {
    {
        qv::WriteBatch batch;
        Add(batch, "a.txt", "new a");
        Add(batch, "sub/c.txt", "new c");
    }
    EXPECT_EQ(Read(root_ / "a.txt"), "old");
    // No temporary file may remain once the batch is destroyed without Commit.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "sub", "sub/b.txt"}));
}

} // namespace
#endif
