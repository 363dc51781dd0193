#include "tools/slice/Analyze.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/Json.h"
#include "tools/slice/Components.h"
#include "tools/slice/Image.h"
#include "tools/slice/Overview.h"

namespace qv::slice {

namespace {

constexpr int kHistogramThresholds[] = {16, 64, 128, 200, 250};

qv::Json Number(double value) { return qv::Json(value); }

qv::Json ComponentJson(const Comp& c) {
    qv::Json box = qv::Json::Array();
    box.PushBack(Number(c.minX));
    box.PushBack(Number(c.minY));
    box.PushBack(Number(static_cast<double>(c.maxX) - c.minX + 1));
    box.PushBack(Number(static_cast<double>(c.maxY) - c.minY + 1));
    qv::Json centroid = qv::Json::Array();
    centroid.PushBack(Number(std::round(c.sumX / c.pixels)));
    centroid.PushBack(Number(std::round(c.sumY / c.pixels)));
    qv::Json entry = qv::Json::Object();
    entry.Set("box", std::move(box));
    entry.Set("pixels", Number(c.pixels));
    entry.Set("centroid", std::move(centroid));
    return entry;
}

// Prints the pretty array one element at a time: a whole document of 100,000
// regions held as one value would take far more memory than the sheet. Each
// element's own pretty text, moved in by one level, is what the array's dump
// holds, since line feeds in a dump are only ever structure.
void PrintComponents(const std::vector<Comp>& comps) {
    if (comps.empty()) {
        std::fputs(qv::Json::Array().Dump(true).c_str(), stdout);
        std::fputc('\n', stdout);
        return;
    }
    std::string line = "[";
    for (size_t i = 0; i < comps.size(); ++i) {
        line += "\n    ";
        for (char ch : ComponentJson(comps[i]).Dump(true)) {
            line += ch;
            if (ch == '\n') line += "    ";
        }
        if (i + 1 < comps.size()) line += ',';
        std::fwrite(line.data(), 1, line.size(), stdout);
        line.clear();
    }
    std::fputs("\n]\n", stdout);
}

} // namespace

int RunAnalyze(const char* imagePath, int32_t mergeDist, int32_t alphaThresh) {
    Image image;
    std::string why;
    if (!LoadPng(imagePath, image, &why)) {
        std::fprintf(stderr, "error: cannot load %s%s\n", imagePath, why.empty() ? "" : (": " + why).c_str());
        return 1;
    }
    const int32_t pixelCount = image.width * image.height;

    // One pass over the alpha bytes builds the histogram and the mask.
    size_t above[5] = {};
    std::vector<uint8_t> marks(static_cast<size_t>(pixelCount));
    const uint8_t* alpha = image.rgba.data() + 3;
    for (int32_t i = 0; i < pixelCount; ++i) {
        const int a = alpha[static_cast<size_t>(i) * 4];
        for (int t = 0; t < 5; ++t) above[t] += a > kHistogramThresholds[t];
        marks[static_cast<size_t>(i)] = a > alphaThresh;
    }
    for (int t = 0; t < 5; ++t)
        std::fprintf(stderr, "alpha>%d: %.1f%%\n", kHistogramThresholds[t],
                     static_cast<double>(above[t]) * 100.0 / static_cast<double>(pixelCount));

    std::vector<Comp> comps = FindComponents(marks, image.width, image.height);
    std::vector<uint8_t>().swap(marks);
    std::fprintf(stderr, "components: %zu (before merge)\n", comps.size());
    MergeFast(comps, mergeDist);
    std::fprintf(stderr, "components: %zu (after merge %d)\n", comps.size(), mergeDist);
    SortComponents(comps);

    // Nothing reads the sheet's own pixels after the mask, so the overview is
    // drawn over them instead of over a copy.
    DrawOverview(image, comps);
    const std::string overviewPath = OverviewPath(imagePath);
    const bool saved = WritePng(overviewPath, image.rgba.data(), image.width, image.height);
    if (saved) std::fprintf(stderr, "overlay: %s\n", overviewPath.c_str());
    std::vector<uint8_t>().swap(image.rgba);

    PrintComponents(comps);

    if (!saved) {
        std::fprintf(stderr, "error: cannot save %s\n", overviewPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace qv::slice
