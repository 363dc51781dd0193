/*
 * Replaces the clock and the delayed calls of ShellEnvironment with ones a test moves by hand.
 * CallAfter stores a call with its due time, and only Pass runs stored calls, on the thread that
 * calls it.
 */
#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/ShellEnvironment.h"

namespace qv::designer::test {

// Time stands still until Pass moves it; calls asked for later run when
// their time has come, in the order of their times.
class DueCallsEnvironment : public ShellEnvironment {
public:
    std::chrono::nanoseconds MonotonicNow() const override { return now; }
    void CallAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> call) const override {
        calls.push_back({now + delay, QPointer<QObject>(context), std::move(call)});
    }

    void Pass(std::chrono::nanoseconds step) {
        now += step;
        for (;;) {
            auto due = calls.end();
            // The strict comparison of times lets calls due at the same moment run in the order
            // they were added.
            for (auto it = calls.begin(); it != calls.end(); ++it)
                if (it->at <= now && (due == calls.end() || it->at < due->at)) due = it;
            if (due == calls.end()) return;
            // Taken out before it runs, because the call may use CallAfter, which changes the
            // vector. The search then starts afresh and also finds a new call that is already due.
            Call call = std::move(*due);
            calls.erase(due);
            // A call whose context is null or already destroyed is dropped without running.
            if (call.context) call.call();
        }
    }
    size_t Waiting() const { return calls.size(); }

private:
    struct Call {
        std::chrono::nanoseconds at;
        QPointer<QObject> context;
        std::function<void()> call;
    };
    std::chrono::nanoseconds now{std::chrono::seconds(1000)};
    mutable std::vector<Call> calls;
};

} // namespace qv::designer::test
