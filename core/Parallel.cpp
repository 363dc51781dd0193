/*
 * Runs a function over a range of indices on several threads. The calling thread and its helpers
 * draw the next index from one atomic counter, so a slow item does not hold up the rest.
 */
#include "core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace qv {

void ForEachInParallel(size_t count, const std::function<void(size_t)>& each) {
    const size_t workers = std::min<size_t>(count, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++) each(i);
    };
    std::vector<std::thread> threads;
    try {
        for (size_t i = 1; i < workers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads only take longer.
    }
    work();
    // The threads refer to this function's locals, so they must end before it returns.
    for (std::thread& t : threads) t.join();
}

} // namespace qv
