#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "core/Result.h"

namespace qv::designer {

enum class JobKind { Generation = 0, BackgroundExtraction = 1, ElementsExtraction = 2 };

// Runs the designer's long jobs (a generation, an extraction) one at a time,
// each on a thread of its own, while the GUI thread keeps processing events.
// The job uses the session and the pipeline without locks, so until its
// result is taken every command that would replace or read them asks Busy()
// first and is refused with BusyText(), or is deferred until the job has
// ended (after its result has been handed out).
class JobRunner {
public:
    using StatusSink = std::function<void(const QString& text)>;

    class Job;

    JobRunner() = default;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // From Begin until the job's result is taken.
    bool Busy() const { return working; }
    // The status text of a command refused while a job runs; empty when idle.
    QString BusyText() const;
    // When a job runs, shows BusyText() and returns true; else returns false.
    bool RefuseWhileBusy(const StatusSink& status) const;
    // When a job runs, keeps the action to run once the job has ended (a
    // later action under the same key replaces the earlier one) and returns
    // true; when idle returns false and the caller goes on at once.
    bool DeferWhileBusy(const QString& key, std::function<void()> action);

    // Takes the runner for one job. The loading state that the caller shows
    // next is ended through endLoading exactly once: by EndLoading or Finish,
    // or at the latest when the job is destroyed, which also lets the next
    // job begin and runs the deferred actions. Null while another job holds
    // the runner.
    std::unique_ptr<Job> Begin(JobKind kind, std::function<void()> endLoading, StatusSink status);

    // What a job shows when it ends without an outcome of its own.
    static QString FallbackText(JobKind kind);

private:
    void End();

    // The kind of the job that holds the runner, from Begin until it is destroyed.
    std::optional<JobKind> running;
    bool working = false;
    std::vector<std::pair<QString, std::function<void()>>> deferred;
};

class JobRunner::Job {
public:
    Job(JobRunner& runner, JobKind kind, std::function<void()> endLoading, StatusSink status);
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job();

    // Runs body on a new thread and returns its result once it has ended;
    // meanwhile the GUI thread processes events for at most 50 ms at a time,
    // no longer once the body has ended, and then sleeps 16 ms (through the
    // shell environment). An exception leaving the body becomes an error
    // result.
    template <typename T>
    qv::Result<T> Run(std::function<qv::Result<T>()> body);

    // Ends the loading state; only the first call (of this or Finish) acts.
    void EndLoading();
    // Ends the loading state when it is still on and shows the outcome; an
    // empty text keeps the status that the outcome has shown already.
    void Finish(const QString& statusText);

private:
    void RunOnOwnThread(const std::function<void()>& work);
    static qv::String DescribeException(std::exception_ptr failure);

    JobRunner& runner;
    JobKind kind;
    std::function<void()> endLoading;
    StatusSink status;
    bool loadingEnded = false;
    bool finished = false;
};

template <typename T>
qv::Result<T> JobRunner::Job::Run(std::function<qv::Result<T>()> body) {
    std::optional<qv::Result<T>> result;
    RunOnOwnThread([&result, &body] {
        try {
            result.emplace(body());
        } catch (...) {
            result.emplace(qv::Error{DescribeException(std::current_exception()), 0});
        }
    });
    return std::move(*result);
}

} // namespace qv::designer
