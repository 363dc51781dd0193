#include "app/HistoryWriter.h"

#include "app/VariationImages.h"
#include "core/File.h"

namespace qv::designer {

namespace {

std::optional<uint64_t> RegularFileSize(const qv::Path& path) {
    auto info = qv::File::Info(path);
    if (!info.ok || !info.value.exists || info.value.kind != 1) return std::nullopt;
    return info.value.size;
}

} // namespace

HistoryWriter::HistoryWriter() = default;

HistoryWriter::~HistoryWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
}

void HistoryWriter::Write(const qv::Path& path, std::vector<std::shared_ptr<const qv::ai::Variation>> variations,
                          Failed failed) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        waiting = Job{path, std::move(variations), std::move(failed)};
        if (!thread.joinable()) thread = std::thread([this] { Run(); });
    }
    changed.notify_all();
}

bool HistoryWriter::Wait() {
    bool written = true;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !waiting && !writing; });
        written = lastWritten;
    }
    Deliver();
    return written;
}

void HistoryWriter::Know(const qv::Path& path) {
    std::lock_guard<std::mutex> lock(mutex);
    known = {};
    if (auto size = RegularFileSize(path)) known = Known{path, *size};
}

void HistoryWriter::SetBeforeWrite(BeforeWrite hook) {
    std::lock_guard<std::mutex> lock(mutex);
    beforeWrite = std::move(hook);
}

void HistoryWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
        changed.wait(lock, [this] { return stopping || waiting; });
        if (!waiting) return;
        std::optional<Job> job = std::move(waiting);
        waiting.reset();
        writing = true;
        const BeforeWrite hook = beforeWrite;
        lock.unlock();
        bool written = false;
        Failed failed = std::move(job->failed);
        {
            // Made and let go of outside the lock, which a new save waits for.
            const qv::Json document = qv::ai::GenerationSession::ToJson(job->variations);
            if (hook) hook(document);
            written = WriteNow(job->path, document);
            job.reset();
        }
        lock.lock();
        writing = false;
        lastWritten = written;
        if (!written && failed) {
            failures.push_back(std::move(failed));
            QMetaObject::invokeMethod(
                &context, [this] { Deliver(); }, Qt::QueuedConnection);
        }
        changed.notify_all();
    }
}

bool HistoryWriter::WriteNow(const qv::Path& path, const qv::Json& document) {
    bool mayBeReplaced = true;
    if (auto size = RegularFileSize(path)) {
        // Anything else may hold variations this session never read: one
        // that appeared since the load, or one at a new path after a rename.
        const bool isKnown = known.file == path && known.size == *size;
        if (!isKnown) mayBeReplaced = qv::File::Rename(path, VariationImages::KeptPath(path)).ok;
    }
    // The history sits beside a project file that may have come from someone
    // else; a link there leading out of its folder is not followed. Through a
    // sibling temporary file, so a failed save keeps the old history.
    const bool written = mayBeReplaced && qv::File::KeepWithin(qv::Path(path.Parent()), path).ok &&
                         qv::File::WriteAllTextAtomically(path, document.Dump(true)).ok;
    known = {};
    if (written) {
        if (auto size = RegularFileSize(path)) known = Known{path, *size};
    }
    return written;
}

void HistoryWriter::Deliver() {
    std::vector<Failed> due;
    {
        std::lock_guard<std::mutex> lock(mutex);
        due.swap(failures);
    }
    for (Failed& failed : due) failed();
}

} // namespace qv::designer
