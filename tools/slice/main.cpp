#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tools/slice/Analyze.h"
#include "tools/slice/Slice.h"

namespace {

constexpr const char kUsage[] = "usage:\n"
                                "  qv_ui_slice analyze <elements.png> [mergeDist] [alphaThresh]\n"
                                "  qv_ui_slice slice <elements.png> <manifest.json> <outDir>\n";

// strtol's reading: a text without leading digits is 0, trailing characters
// are ignored. Values beyond 32 bits saturate.
int32_t ReadNumber(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Image-sized buffers get mappings of their own, so each one freed goes
    // back to the system before the next is made; otherwise the allocator's
    // adaptive threshold keeps them in its heap and the peak adds them up.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    if (argc < 3) return Usage();
    if (std::strcmp(argv[1], "analyze") == 0) {
        const int32_t mergeDist = argc > 3 ? ReadNumber(argv[3]) : 16;
        const int32_t alphaThresh = argc > 4 ? ReadNumber(argv[4]) : 16;
        return qv::slice::RunAnalyze(argv[2], mergeDist, alphaThresh);
    }
    if (std::strcmp(argv[1], "slice") == 0 && argc >= 5) return qv::slice::RunSlice(argv[2], argv[3], argv[4]);
    return Usage();
}
