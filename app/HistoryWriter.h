#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>

#include "ai/GenerationSession.h"
#include "core/Json.h"
#include "core/Path.h"

namespace qv::designer {

// Writes the variation history file on a thread of its own, so that the GUI
// thread only copies the variations. Writes keep their order; one still
// waiting when a newer one arrives is dropped for it, since the newer holds
// all it did.
class HistoryWriter {
public:
    // Runs on the thread that made the writer, after a write that failed.
    using Failed = std::function<void()>;
    // Runs on the writing thread before each write.
    using BeforeWrite = std::function<void(const qv::Json& document)>;

    HistoryWriter();
    // Waits for the write under way and the one waiting; reports nothing.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // An existing file other than the one last read or written here is kept
    // as "<file name>.bak" first, so a history the session never read is
    // never overwritten.
    void Write(const qv::Path& path, std::vector<std::shared_ptr<const qv::ai::Variation>> variations,
               Failed failed);
    // Returns once nothing is waiting or being written, after running the
    // failure reports due; false when the last write failed.
    bool Wait();
    // The history file just read (or none): the next write may replace it.
    // Only while nothing is being written, after Wait.
    void Know(const qv::Path& path);
    void SetBeforeWrite(BeforeWrite hook);

private:
    struct Job {
        qv::Path path;
        std::vector<std::shared_ptr<const qv::ai::Variation>> variations;
        Failed failed;
    };
    struct Known {
        qv::Path file;
        uint64_t size = 0;
    };

    void Run();
    bool WriteNow(const qv::Path& path, const qv::Json& document);
    void Deliver();

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Job> waiting;
    bool writing = false;
    bool stopping = false;
    bool lastWritten = true;
    std::vector<Failed> failures;
    BeforeWrite beforeWrite;
    // Touched by the writing thread only while it writes.
    Known known;
    // Failure reports are posted to it; they go with the writer.
    QObject context;
    std::thread thread;
};

} // namespace qv::designer
