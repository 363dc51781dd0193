/*
 * Lets one long job at a time work on its own thread while the calling thread goes on handling
 * events. Begin hands out a Job, whose Run waits in RunOnOwnThread; destroying the Job calls End,
 * which frees the runner and runs the deferred actions. Two states are kept apart: working ends
 * with the thread, running only with the Job.
 */
#include "app/JobRunner.h"

#include <chrono>
#include <stdexcept>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QThread>

#include "app/ShellEnvironment.h"

namespace qv::designer {

namespace {

constexpr int kEventSliceMs = 50;
// Sleeping between bursts of events keeps the wait from spinning.
constexpr std::chrono::milliseconds kPause{16};

struct KindTexts {
    const char* busy;
    const char* fallback;
};

// Indexed by the value of JobKind, so the order must match the enum and a new kind needs its own
// entry here.
constexpr KindTexts kKindTexts[] = {
    {"Please wait until the current generation has finished", "Generation stopped"},
    {"Please wait until the current background extraction has finished", "Background extraction stopped"},
    {"Please wait until the current UI elements extraction has finished", "UI elements extraction stopped"},
};

const KindTexts& TextsOf(JobKind kind) {
    return kKindTexts[static_cast<int>(kind)];
}

} // namespace

QString JobRunner::BusyText() const {
    return running ? QString::fromUtf8(TextsOf(*running).busy) : QString();
}

bool JobRunner::RefuseWhileBusy(const StatusSink& status) const {
    if (!Busy()) return false;
    if (status) status(BusyText());
    return true;
}

// A replaced action keeps its place in the order: deferring A, B and then A again runs the new A
// before B.
bool JobRunner::DeferWhileBusy(const QString& key, std::function<void()> action) {
    if (!Busy()) return false;
    for (auto& entry : deferred) {
        if (entry.first == key) {
            entry.second = std::move(action);
            return true;
        }
    }
    deferred.emplace_back(key, std::move(action));
    return true;
}

std::unique_ptr<JobRunner::Job> JobRunner::Begin(JobKind kind, std::function<void()> endLoading,
                                                 StatusSink status) {
    // Tests running, not Busy(): after its thread has ended, a job still holds the runner until it
    // is destroyed.
    if (running) return nullptr;
    running = kind;
    working = true;
    return std::make_unique<Job>(*this, kind, std::move(endLoading), std::move(status));
}

QString JobRunner::FallbackText(JobKind kind) {
    return QString::fromUtf8(TextsOf(kind).fallback);
}

void JobRunner::End() {
    // Both are reset before the actions run, so an action that asks Busy() finds the runner idle.
    running.reset();
    working = false;
    // An action may itself defer again only while another job runs, which
    // cannot start from here; take the list first all the same.
    auto actions = std::move(deferred);
    deferred.clear();
    for (auto& entry : actions) {
        if (entry.second) entry.second();
    }
}

JobRunner::Job::Job(JobRunner& runner, JobKind kind, std::function<void()> endLoading, StatusSink status)
    : runner(runner), kind(kind), endLoading(std::move(endLoading)), status(std::move(status)) {}

JobRunner::Job::~Job() {
    if (!finished) Finish(FallbackText(kind));
    runner.End();
}

void JobRunner::Job::EndLoading() {
    if (loadingEnded) return;
    // Set before the callback, so a call made from within it does not end the loading twice.
    loadingEnded = true;
    if (endLoading) endLoading();
}

void JobRunner::Job::Finish(const QString& statusText) {
    // Set even for an empty text, or the destructor would show the fallback over the outcome's own
    // status.
    finished = true;
    EndLoading();
    if (status && !statusText.isEmpty()) status(statusText);
}

void JobRunner::Job::RunOnOwnThread(const std::function<void()>& work) {
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    const ShellEnvironment& environment = ShellEnvironment::Current();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (!thread->isFinished()) {
        // The slice ends with the job: a window whose events never run dry
        // (a running timer, an animation) would otherwise hold the result
        // back for the whole slice.
        QElapsedTimer slice;
        slice.start();
        // processEvents returns false when it handled nothing, which ends the burst early.
        while (dispatcher && dispatcher->processEvents(QEventLoop::AllEvents) && !thread->isFinished() &&
               slice.elapsed() < kEventSliceMs) {
        }
        if (thread->isFinished()) break;
        environment.SleepFor(kPause);
    }
    // The work refers to locals of Run, and the QThread must not be deleted while its thread still
    // runs.
    thread->wait();
    // Commands are accepted again from here, so the caller can apply the result, though no new job
    // can begin yet.
    runner.working = false;
}

qv::String JobRunner::Job::DescribeException(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return qv::String("unexpected failure: ") + error.what();
    } catch (...) {
        return qv::String("unexpected failure");
    }
}

} // namespace qv::designer
