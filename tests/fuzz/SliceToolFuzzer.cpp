#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzInput.h"
#include "tools/slice/Analyze.h"
#include "tools/slice/Image.h"
#include "tools/slice/Slice.h"

// Input: a sheet in any format the tool reads, the marker, a manifest. An
// input without a manifest is analysed instead, with the merge distance and
// alpha threshold taken from its last bytes, which decoders ignore. Run with
// -close_fd_mask=3: the tool reports on standard output and error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [sheet, manifest] = qv::fuzz::SplitInput(data, size);
    qv::fuzz::ClearScratch();
    const std::string sheetPath = qv::fuzz::WriteScratch("in/sheet.png", sheet);
    // A few hundred bytes can claim a sheet of many megapixels that the
    // decoder fills in; labelling and encoding it takes seconds under the
    // sanitizers and adds no new paths.
    qv::slice::Image probe;
    if (qv::slice::LoadPng(sheetPath.c_str(), probe) && int64_t(probe.width) * probe.height > (1 << 20)) return 0;
    if (manifest.empty()) {
        const int32_t mergeDist = size > 1 ? static_cast<int8_t>(data[size - 2]) : 16;
        const int32_t alphaThresh = size > 0 ? data[size - 1] : 16;
        qv::slice::RunAnalyze(sheetPath.c_str(), mergeDist, alphaThresh);
        return 0;
    }
    const std::string manifestPath = qv::fuzz::WriteScratch("in/manifest.json", manifest);
    const std::string outDir = (qv::fuzz::ScratchFolder() / "out").string();
    qv::slice::RunSlice(sheetPath.c_str(), manifestPath.c_str(), outDir.c_str());
    return 0;
}
