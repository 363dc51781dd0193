#pragma once

#include <cstddef>
#include <functional>

namespace qv {

// Calls `each` once for every index below `count`, spread over up to eight
// threads; each index goes to one thread, in rising order of start.
void ForEachInParallel(size_t count, const std::function<void(size_t)>& each);

} // namespace qv
