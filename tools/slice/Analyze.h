#pragma once

#include <cstdint>

namespace qv::slice {

// Reports the opaque regions of a sheet as JSON on standard output and writes
// the numbered overview image beside it. Returns the exit status.
int RunAnalyze(const char* imagePath, int32_t mergeDist, int32_t alphaThresh);

} // namespace qv::slice
