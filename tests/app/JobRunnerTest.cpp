/*
 * Checks how JobRunner runs a body on a second thread while the calling thread waits in an event
 * loop. Begin hands out a job, Run keeps handling events until the body has ended, Finish reports
 * a status, and destroying the job frees the runner and runs the commands deferred meanwhile.
 * Bodies and GUI callbacks signal each other through atomics, so the tests do not depend on
 * timing.
 */
#include "app/JobRunner.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <QStringList>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/app/HistoryFixture.h"
#include "tests/app/PrintQString.h"

namespace qv::designer {
namespace {

using fixture::InstalledClock;

// Collects what a job reports. The callbacks capture this, so an Observed must stay in place and
// outlive its job, which the tests ensure by declaring it first.
struct Observed {
    int loadingEnded = 0;
    QStringList statuses;

    std::function<void()> EndLoading() {
        return [this] { ++loadingEnded; };
    }
    JobRunner::StatusSink Status() {
        return [this](const QString& text) { statuses << text; };
    }
};

TEST(JobRunnerTest, BodyRunsOnAThreadOfItsOwnAndItsResultComesBack) {
    InstalledClock clock;
    JobRunner runner;
    Observed seen;
    auto job = runner.Begin(JobKind::Generation, seen.EndLoading(), seen.Status());
    ASSERT_TRUE(job);
    EXPECT_TRUE(runner.Busy());
    const std::thread::id gui = std::this_thread::get_id();
    // A plain variable is enough, because it is read only after Run has returned the body's
    // result.
    std::thread::id worker;
    auto result = job->Run<uint32_t>([&]() -> qv::Result<uint32_t> {
        worker = std::this_thread::get_id();
        return 7u;
    });
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, 7u);
    EXPECT_NE(worker, gui);

    // Ends the loading state early. The Finish calls and the end of the job below must not end it
    // a second time, so the count stays at 1.
    job->EndLoading();
    EXPECT_EQ(seen.loadingEnded, 1);
    EXPECT_TRUE(seen.statuses.isEmpty());
    job->Finish("done");
    job->Finish("saved later");
    // An empty text adds no status, while each of the two texts before it is passed on.
    job->Finish(QString());
    EXPECT_EQ(seen.loadingEnded, 1);
    EXPECT_EQ(seen.statuses, QStringList({"done", "saved later"}));
    job.reset();
    EXPECT_FALSE(runner.Busy());
    EXPECT_EQ(seen.loadingEnded, 1);
}

TEST(JobRunnerTest, AThrowingJobIsAnErrorAndTheLoadingStateStillEnds) {
    InstalledClock clock;
    JobRunner runner;
    Observed seen;
    {
        auto job = runner.Begin(JobKind::BackgroundExtraction, seen.EndLoading(), seen.Status());
        // An exception that left a thread's function would end the process, so Run has to turn it
        // into an error result.
        auto result = job->Run<int>([]() -> qv::Result<int> { throw std::runtime_error("out of pixels"); });
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.message, "unexpected failure: out of pixels");
        // A thrown int carries no message, so only the general text remains. The same job can run
        // a second body after a failed one.
        auto odd = job->Run<int>([]() -> qv::Result<int> { throw 42; });
        EXPECT_EQ(odd.error.message, "unexpected failure");
        // The caller forgets to finish: leaving the scope ends the state.
    }
    EXPECT_EQ(seen.loadingEnded, 1);
    EXPECT_EQ(seen.statuses, QStringList({"Background extraction stopped"}));
    EXPECT_FALSE(runner.Busy());
}

TEST(JobRunnerTest, CommandsWhileAJobRunsAreRefusedOrDeferred) {
    InstalledClock clock;
    JobRunner runner;
    Observed seen;
    QStringList events;
    std::atomic<bool> release{false};
    bool secondRefused = false;
    QString refusal;

    auto job = runner.Begin(JobKind::Generation, seen.EndLoading(), seen.Status());
    // Runs from the wait loop on the GUI thread while the body waits.
    QTimer::singleShot(0, [&] {
        secondRefused = runner.Begin(JobKind::ElementsExtraction, {}, {}) == nullptr;
        runner.RefuseWhileBusy([&](const QString& text) { refusal = text; });
        EXPECT_TRUE(runner.DeferWhileBusy("settings", [&] { events << "first edit"; }));
        // The same key replaces the earlier command, so only the latest edit is kept.
        EXPECT_TRUE(runner.DeferWhileBusy("settings", [&] { events << "latest edit"; }));
        EXPECT_TRUE(runner.DeferWhileBusy("other", [&] { events << "other"; }));
        // Set last, so the body cannot end before all the checks above have been made.
        release = true;
    });
    auto result = job->Run<int>([&]() -> qv::Result<int> {
        while (!release) std::this_thread::yield();
        return 1;
    });
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(secondRefused);
    EXPECT_EQ(refusal, "Please wait until the current generation has finished");
    EXPECT_TRUE(events.isEmpty()) << "deferred until the job has ended";
    // With the result taken, handing it out may read the session again.
    EXPECT_FALSE(runner.Busy());
    EXPECT_FALSE(runner.DeferWhileBusy("settings", [&] { events << "while handing out"; }));
    EXPECT_FALSE(runner.Begin(JobKind::Generation, {}, {})) << "one job at a time";
    job->Finish("Variation #1 generated");
    EXPECT_TRUE(events.isEmpty());
    // Destroying the job, not Finish, runs the deferred commands, one for each key.
    job.reset();
    EXPECT_EQ(events, QStringList({"latest edit", "other"}));

    // Idle: nothing is refused or deferred.
    EXPECT_FALSE(runner.RefuseWhileBusy([&](const QString&) { events << "refused"; }));
    EXPECT_FALSE(runner.DeferWhileBusy("settings", [&] { events << "deferred"; }));
    EXPECT_EQ(events.size(), 2);
    EXPECT_TRUE(runner.BusyText().isEmpty());
    EXPECT_TRUE(runner.Begin(JobKind::ElementsExtraction, {}, {}));
}

// A window whose events never run dry (a running timer) gets the result once
// the job has ended, not at the end of the slice of events.
TEST(JobRunnerTest, TheResultComesBackOnceTheJobEndsWhileEventsKeepComing) {
    JobRunner runner;
    auto job = runner.Begin(JobKind::Generation, {}, {});
    std::atomic<bool> ticked{false};
    std::atomic<QThread*> worker{nullptr};
    int ticksAfterTheEnd = 0;
    QTimer ticker;
    // With an interval of 0 the timer fires on each pass of the event loop, so there is always
    // another event waiting.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ticked = true;
        if (QThread* thread = worker.load()) {
            // Waits for the worker thread to end, so each tick counted here surely comes after the
            // end of the job.
            thread->wait();
            ++ticksAfterTheEnd;
        }
    });
    ticker.start();
    auto result = job->Run<int>([&]() -> qv::Result<int> {
        while (!ticked) std::this_thread::yield();
        // Published as the last step before returning, so ticks that come earlier are not counted.
        worker = QThread::currentThread();
        return 5;
    });
    ticker.stop();
    EXPECT_EQ(result.value, 5);
    // The loop may see the end before the next tick or right after it, never
    // a slice of ticks later.
    EXPECT_LE(ticksAfterTheEnd, 1);
}

// Records the waits of the loop and lets the job end after the first.
class CountingEnvironment : public ShellEnvironment {
public:
    // Returns at once without sleeping. The flag releases the body, which spins until the loop has
    // asked for its first wait.
    void SleepFor(std::chrono::milliseconds duration) const override {
        sleeps.push_back(duration);
        slept = true;
    }
    mutable std::vector<std::chrono::milliseconds> sleeps;
    // Atomic because the body reads it on the worker thread, and mutable because SleepFor is
    // const.
    mutable std::atomic<bool> slept{false};
};

TEST(JobRunnerTest, TheWaitSleepsThroughTheShellEnvironment) {
    auto owned = std::make_unique<CountingEnvironment>();
    // Ownership moves to ShellEnvironment below. This pointer is for reading the records and is
    // not used once the environment has been replaced at the end.
    CountingEnvironment* environment = owned.get();
    ShellEnvironment::Install(std::move(owned));
    JobRunner runner;
    auto job = runner.Begin(JobKind::Generation, {}, {});
    auto result = job->Run<int>([environment]() -> qv::Result<int> {
        while (!environment->slept) std::this_thread::yield();
        return 3;
    });
    EXPECT_EQ(result.value, 3);
    // Fatal on purpose, as front() on an empty vector is undefined.
    ASSERT_FALSE(environment->sleeps.empty());
    EXPECT_EQ(environment->sleeps.front(), std::chrono::milliseconds(16));
    job.reset();
    ShellEnvironment::Install(nullptr);
}

} // namespace
} // namespace qv::designer
