/*
 * Lets tests fill a real session without a real image service or real waiting. SessionRig joins a
 * QueuedProvider to the pipeline and session, and its Add method queues a picture and generates
 * with it at once. InstalledClock replaces the process-wide ShellEnvironment for as long as it
 * lives.
 */
#pragma once

// A session whose provider hands out queued pictures, and the small pieces
// that the history and job tests share.
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include "ai/AiPipeline.h"
#include "ai/DefaultHeuristicDecomposer.h"
#include "ai/GenerationSession.h"
#include "app/GenerationJobs.h"
#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"
#include "core/File.h"

namespace qv::designer::fixture {

// The picture is RGB32 and so opaque, even when the colour is Qt::transparent. A format Qt cannot
// write yields an empty vector.
inline std::vector<uint8_t> EncodedPicture(int width, int height, const char* format,
                                           QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return ToBytes(bytes);
}

class QueuedProvider : public qv::ai::IImageProvider {
public:
    const char* Name() const override { return "queued"; }
    qv::Result<qv::ai::GenerationResult> Generate(const qv::ai::GenerationRequest& request) override {
        // Recorded before the queue is checked, so requests also counts calls that fail.
        requests.push_back(request);
        if (pictures.empty()) return qv::Error{"no picture queued", 0};
        qv::ai::GenerationResult result;
        result.png = std::move(pictures.front());
        pictures.pop_front();
        return result;
    }

    std::deque<std::vector<uint8_t>> pictures;
    std::vector<qv::ai::GenerationRequest> requests;
};

struct SessionRig {
    SessionRig() : pipeline(provider, decomposer, qv::ai::DecomposeHint{16, true}), session(pipeline) {
        pipeline.imageDecoder = RatioFrameDecoder(3, 2);
    }

    // Appends a variation with the given picture through the session's own road.
    uint32_t Add(std::vector<uint8_t> picture, const char* model = "openai/gpt-image-2", int width = 0,
                 int height = 0, int preset = 1) {
        // Pictures are handed out oldest first, so one already waiting in the queue would be used
        // before this one.
        provider.pictures.push_back(std::move(picture));
        auto id = session.Generate("a warm compressor", model, width, height, "", {}, preset);
        EXPECT_TRUE(id.ok) << id.error.message;
        return id.value;
    }

    // The order of these members matters: the pipeline is built on the provider and decomposer,
    // and the session on the pipeline. Destruction runs in reverse, so none outlives what it was
    // built on.
    QueuedProvider provider;
    qv::ai::DefaultHeuristicDecomposer decomposer;
    qv::ai::AiPipeline pipeline;
    qv::ai::GenerationSession session;
};

inline qv::Path PathIn(const QTemporaryDir& dir, const char* name = nullptr) {
    const qv::Path root = ToQvPath(dir.path());
    return name ? root.Child(name) : root;
}

// A file that cannot be read looks the same as an empty one.
inline std::vector<uint8_t> ReadBytes(const qv::Path& path) {
    auto bytes = qv::File::ReadAllBytes(path);
    return bytes.ok ? bytes.value : std::vector<uint8_t>{};
}

// A clock that only moves when told, and waits that return at once.
class FakeEnvironment : public ShellEnvironment {
public:
    explicit FakeEnvironment(std::chrono::nanoseconds* now) : now(now) {}
    std::chrono::nanoseconds MonotonicNow() const override { return *now; }
    // Sleeping does not move the clock, so code that loops until a deadline ends only if the test
    // advances now.
    void SleepFor(std::chrono::milliseconds) const override {}
    void WaitProcessingEvents(std::chrono::milliseconds) const override {}

private:
    std::chrono::nanoseconds* now;
};

// The environment points at now inside this object, so the destructor uninstalls it before now is
// gone. Time starts at 100 seconds, not zero.
struct InstalledClock {
    InstalledClock() { ShellEnvironment::Install(std::make_unique<FakeEnvironment>(&now)); }
    ~InstalledClock() { ShellEnvironment::Install(nullptr); }
    std::chrono::nanoseconds now{std::chrono::seconds(100)};
};

} // namespace qv::designer::fixture
