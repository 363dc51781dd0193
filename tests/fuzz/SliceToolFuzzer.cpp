#include <cstddef>
#include <cstdint>
#include <string>

#include <stb/stb_image.h>

#include "core/gfx/BmpDecode.h"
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
    // A BMP's size comes from the reading the tool shares with the designer,
    // which knows run-length pictures and top-down heights.
    int w = 0, h = 0, channels = 0;
    qv::slice::Image probe;
    qv::gfx::BmpLayout bmp;
    if (!sheet.empty() && static_cast<uint8_t>(sheet[0]) == 0xFF) {
        if (qv::slice::LoadPng(sheetPath.c_str(), probe)) w = probe.width, h = probe.height;
    } else if (qv::gfx::ReadBmpLayout(reinterpret_cast<const uint8_t*>(sheet.data()), sheet.size(), bmp)) {
        if (uint64_t(bmp.width) * bmp.height > (1 << 20)) return 0;
    } else if (!stbi_info(sheetPath.c_str(), &w, &h, &channels)) {
        w = h = 0;
    }
    if (int64_t(w) * h > (1 << 20)) return 0;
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
