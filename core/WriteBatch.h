#pragma once

#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "core/Path.h"
#include "core/Result.h"

namespace qv {

// Atomic writes of several files that share their flushes. Add writes each
// text to a sibling temporary file and starts flushing it to storage beside
// the caller's further work; Commit waits until all of them are flushed,
// renames each over its target and then flushes each of their folders once. As with File::WriteAllTextAtomically, a failure or a
// power loss leaves every target as it was or wholly new, and a save through
// a symbolic link writes the file the link leads to.
class WriteBatch {
public:
    WriteBatch() = default;
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
    // Writes never committed leave no temporary file behind.
    ~WriteBatch();

    Result<void, Error> Add(const Path& path, std::string_view text);
    // Puts the files in place in the order they were added, up to the first
    // that fails, and returns that failure.
    Result<void, Error> Commit();

private:
    struct Pending {
        Path target;
        Path temporary;
        std::FILE* file = nullptr;
        bool flushed = false;
        std::thread flusher;
    };
    void Flush(Pending& p);
    void WaitForFlushes();
    std::vector<std::unique_ptr<Pending>> pending_;
};

} // namespace qv
