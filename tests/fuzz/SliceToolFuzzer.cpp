#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <stb/stb_image.h>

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
    // A few bytes can claim a sheet of hundreds of megapixels that the
    // decoder fills in; decoding, labelling and encoding it takes seconds
    // and gigabytes under the sanitizers and adds no new paths. The size is
    // read from the header, except for a JPEG: stb_image reads its tables
    // for that, and only the tool's loader refuses the ones that overrun.
    int w = 0, h = 0, channels = 0;
    qv::slice::Image probe;
    const bool jpeg = !sheet.empty() && static_cast<uint8_t>(sheet[0]) == 0xFF;
    const bool known = jpeg ? qv::slice::LoadPng(sheetPath.c_str(), probe)
                            : stbi_info(sheetPath.c_str(), &w, &h, &channels) != 0;
    if (jpeg) w = probe.width, h = probe.height;
    // stb_image gives a top-down BMP's height as a negative number.
    if (known && std::llabs(int64_t(w) * h) > (1 << 20)) return 0;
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
