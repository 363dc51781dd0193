#include "tools/slice/Slice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ContentHash.h"
#include "core/File.h"
#include "core/Json.h"
#include "core/NumberConversion.h"
#include "tools/slice/Components.h"
#include "tools/slice/Image.h"
#include "core/Parallel.h"

namespace qv::slice {

namespace {

using Kind = qv::Json::Kind;

double ToCoordinate(double value) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                      static_cast<double>(std::numeric_limits<int32_t>::max()));
}

int32_t IntMember(const qv::Json& object, const char* key, int32_t fallback) {
    const qv::Json* value = qv::FindOfKind(object, key, Kind::Number);
    return value ? qv::number::SaturateToInt32(value->numberValue) : fallback;
}

bool BoolMember(const qv::Json& object, const char* key, bool fallback) {
    const qv::Json* value = qv::FindOfKind(object, key, Kind::Bool);
    return value ? value->boolValue : fallback;
}

qv::String StringMember(const qv::Json& object, const char* key, const char* fallback) {
    const qv::Json* value = qv::FindOfKind(object, key, Kind::String);
    return value ? value->stringValue : qv::String(fallback);
}

double ElementNumber(const qv::Json& element) {
    return element.kind == Kind::Number ? element.numberValue : 0.0;
}

bool ReadFile(const char* path, std::string& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    char block[8192];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

// Opaque pixels get the number of their 4-connected region, from 1 in scan
// order; the rest 0.
std::vector<int32_t> LabelMap(const Image& image, int32_t threshold) {
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<int32_t> labels(count);
    for (size_t i = 0; i < count; ++i) labels[i] = image.rgba[i * 4 + 3] > threshold ? -1 : 0;
    std::vector<int32_t> stack;
    int32_t next = 0;
    for (size_t seed = 0; seed < count; ++seed) {
        if (labels[seed] != -1) continue;
        const int32_t label = ++next;
        Fill4(
            static_cast<int32_t>(seed), image.width, image.height, stack, [&](int32_t p) { return labels[p] == -1; },
            [&](int32_t p) { labels[p] = label; }, [](int32_t, int32_t) {});
    }
    return labels;
}

// Distinct labels of a snap region: a short list, as a region rarely meets
// more than a few, with a set behind it for a noisy sheet.
class LabelSet {
public:
    void Add(int32_t label) {
        if (set_.empty()) {
            if (std::find(list_.begin(), list_.end(), label) != list_.end()) return;
            list_.push_back(label);
            if (list_.size() > 16) set_.insert(list_.begin(), list_.end());
        } else {
            set_.insert(label);
        }
    }
    size_t Size() const { return set_.empty() ? list_.size() : set_.size(); }

private:
    std::vector<int32_t> list_;
    std::unordered_set<int32_t> set_;
};

// Written beside and renamed into place: the designer may read the report at
// any moment (its import) and must never see it half written, and whatever
// stands under the name, a link included, is replaced, never written through.
bool WriteReplacing(const std::string& path, const qv::String& text) {
    const std::string temporary = path + ".partial";
    std::error_code error;
    std::filesystem::remove(temporary, error);
    if (!WriteWholeFile(temporary, text.data(), text.size())) return false;
    std::filesystem::rename(temporary, path, error);
    if (!error) return true;
    std::filesystem::remove(temporary, error);
    return false;
}

qv::String ImageFileName(const qv::String& name) {
    qv::String file = name;
    // Separators would leave the output folder; a zero byte would cut the
    // path short of the name the report gives.
    for (char& ch : file)
        if (ch == '/' || ch == '\\' || ch == '\0') ch = '_';
    file += ".png";
    return file;
}

// The opaque pixels of a part of the sheet: their bounding box, and how many
// regions of the label map they belong to.
struct Content {
    bool found = false;
    int64_t minX = 0;
    int64_t minY = 0;
    int64_t maxX = 0;
    int64_t maxY = 0;
    size_t regions = 0;
};

struct Settings {
    int32_t padding = 6;
    int32_t snapMargin = 24;
    int32_t alphaThreshold = 16;
    bool snap = true;
};

// What cutting one control gives: its lines for each stream, in order, and
// its report entry when its image was written.
struct Cut {
    std::string err;
    std::string out;
    bool failed = false;
    bool written = false;
    qv::Json entry;
};

template <typename... Args>
void Append(std::string& to, const char* format, Args... args) {
    const int size = std::snprintf(nullptr, 0, format, args...);
    if (size <= 0) return;
    const size_t at = to.size();
    to.resize(at + static_cast<size_t>(size) + 1);
    std::snprintf(to.data() + at, static_cast<size_t>(size) + 1, format, args...);
    to.resize(at + static_cast<size_t>(size));
}

class Slicer {
public:
    Slicer(const Image& image, const Settings& settings, std::string outDir)
        : image_(image), settings_(settings), outDir_(std::move(outDir)),
          labels_(LabelMap(image, settings.alphaThreshold)), report_(qv::Json::Array()) {}

    // Cuts every control and writes its lines in manifest order.
    void RunAll(const std::vector<qv::Json>& controls);
    int32_t failures = 0;
    const qv::Json& Report() const { return report_; }

    // Reads only the sheet, its labels and the control, so controls are cut
    // on several threads at once.
    Cut Run(const qv::Json& control) const;

private:
    // The content of the inclusive rectangle from (x0, y0) to (x1, y1).
    Content ContentIn(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;
    bool Opaque(int64_t x, int64_t y) const {
        return labels_[static_cast<size_t>(y) * static_cast<size_t>(image_.width) + static_cast<size_t>(x)] != 0;
    }

    const Image& image_;
    Settings settings_;
    std::string outDir_;
    std::vector<int32_t> labels_;
    qv::Json report_;
};

Content Slicer::ContentIn(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
    Content content;
    LabelSet met;
    for (int64_t py = y0; py <= y1; ++py) {
        const int32_t* row = &labels_[static_cast<size_t>(py) * static_cast<size_t>(image_.width)];
        for (int64_t px = x0; px <= x1; ++px) {
            const int32_t label = row[px];
            if (!label) continue;
            met.Add(label);
            if (!content.found) {
                content.minX = content.maxX = px;
                content.minY = content.maxY = py;
                content.found = true;
            } else {
                content.minX = std::min(content.minX, px);
                content.maxX = std::max(content.maxX, px);
                content.maxY = py;
            }
        }
    }
    content.regions = met.Size();
    return content;
}

Cut Slicer::Run(const qv::Json& control) const {
    Cut cut;
    const qv::String name = StringMember(control, "name", "control");
    const qv::String type = StringMember(control, "type", "");
    const qv::Json* box = qv::FindOfKind(control, "box", Kind::Array);
    if (!box || box->items.size() != 4) {
        Append(cut.err, "skip %s: bad box\n", name.c_str());
        cut.failed = true;
        return cut;
    }
    // Edges are computed in 64 bits: a box or margin near the 32-bit limits
    // must not wrap before the clamps to the sheet.
    const int64_t x = qv::number::SaturateToInt32(ElementNumber(box->items[0]));
    const int64_t y = qv::number::SaturateToInt32(ElementNumber(box->items[1]));
    const int64_t w = qv::number::SaturateToInt32(ElementNumber(box->items[2]));
    const int64_t h = qv::number::SaturateToInt32(ElementNumber(box->items[3]));
    const int64_t pad = IntMember(control, "padding", settings_.padding);
    const bool snap = BoolMember(control, "snap", settings_.snap);
    const int64_t W = image_.width;
    const int64_t H = image_.height;

    int64_t x0, y0, x1, y1;
    Content content;
    if (snap) {
        const int64_t m = IntMember(control, "snapMargin", settings_.snapMargin);
        content = ContentIn(std::max<int64_t>(0, x - m), std::max<int64_t>(0, y - m),
                            std::min(W - 1, x + w - 1 + m), std::min(H - 1, y + h - 1 + m));
        if (content.regions > 1)
            Append(cut.err,
                         "warn %s: snap region contains %zu components - box may include neighbours (try "
                         "snapMargin:0 or snap:false)\n",
                         name.c_str(), content.regions);
        if (content.found) {
            x0 = std::max<int64_t>(0, content.minX - pad);
            y0 = std::max<int64_t>(0, content.minY - pad);
            x1 = std::min(W - 1, content.maxX + pad);
            y1 = std::min(H - 1, content.maxY + pad);
        } else {
            Append(cut.err, "warn %s: no alpha in box, using manifest box\n", name.c_str());
            x0 = std::max<int64_t>(0, x);
            y0 = std::max<int64_t>(0, y);
            x1 = std::min(W - 1, x + w - 1);
            y1 = std::min(H - 1, y + h - 1);
        }
    } else {
        x0 = std::max<int64_t>(0, x - pad);
        y0 = std::max<int64_t>(0, y - pad);
        x1 = std::min(W - 1, x + w - 1 + pad);
        y1 = std::min(H - 1, y + h - 1 + pad);
    }

    const qv::String file = ImageFileName(name);
    const std::string path = outDir_ + "/" + file;
    if (x1 < x0 || y1 < y0) {
        Append(cut.err, "error: cannot save %s\n", path.c_str());
        cut.failed = true;
        return cut;
    }
    // The crop lies inside the sheet from here on, so 32 bits hold it.
    const int32_t cropW = static_cast<int32_t>(x1 - x0 + 1);
    const int32_t cropH = static_cast<int32_t>(y1 - y0 + 1);
    std::vector<uint8_t> pixels(static_cast<size_t>(cropW) * static_cast<size_t>(cropH) * 4);
    int64_t opaque = 0;
    for (int64_t row = 0; row < cropH; ++row) {
        const size_t from = (static_cast<size_t>(y0 + row) * static_cast<size_t>(W) + static_cast<size_t>(x0)) * 4;
        std::copy_n(image_.rgba.begin() + static_cast<std::ptrdiff_t>(from), static_cast<size_t>(cropW) * 4,
                    pixels.begin() + static_cast<std::ptrdiff_t>(row) * cropW * 4);
        for (int64_t col = 0; col < cropW; ++col) opaque += Opaque(x0 + col, y0 + row);
    }
    // The output folder may be someone else's: a link there is not followed out of it.
    if (!qv::File::KeepWithin(qv::Path(outDir_), qv::Path(path)).ok || !WritePng(path, pixels.data(), cropW, cropH)) {
        Append(cut.err, "error: cannot save %s\n", path.c_str());
        cut.failed = true;
        return cut;
    }

    double pivotX, pivotY;
    const qv::Json* pivot = qv::FindOfKind(control, "pivot", Kind::Array);
    if (pivot && pivot->items.size() == 2) {
        pivotX = ToCoordinate(ElementNumber(pivot->items[0])) - static_cast<double>(x0);
        pivotY = ToCoordinate(ElementNumber(pivot->items[1])) - static_cast<double>(y0);
    } else if (snap && content.found) {
        pivotX = static_cast<double>(content.minX + content.maxX) / 2 - static_cast<double>(x0);
        pivotY = static_cast<double>(content.minY + content.maxY) / 2 - static_cast<double>(y0);
    } else if (snap) {
        pivotX = static_cast<double>(x0 + x1) / 2 - static_cast<double>(x0);
        pivotY = static_cast<double>(y0 + y1) / 2 - static_cast<double>(y0);
    } else {
        pivotX = static_cast<double>(x + (x + w - 1)) / 2 - static_cast<double>(x0);
        pivotY = static_cast<double>(y + (y + h - 1)) / 2 - static_cast<double>(y0);
    }
    const double coverage = static_cast<double>(opaque) / (static_cast<double>(cropW) * static_cast<double>(cropH));

    qv::Json cropBox = qv::Json::Array();
    cropBox.PushBack(qv::Json(static_cast<double>(x0)));
    cropBox.PushBack(qv::Json(static_cast<double>(y0)));
    cropBox.PushBack(qv::Json(static_cast<double>(cropW)));
    cropBox.PushBack(qv::Json(static_cast<double>(cropH)));
    qv::Json pivotRel = qv::Json::Array();
    pivotRel.PushBack(qv::Json(std::round(pivotX)));
    pivotRel.PushBack(qv::Json(std::round(pivotY)));
    qv::Json entry = qv::Json::Object();
    entry.Set("name", qv::Json(name));
    entry.Set("type", qv::Json(type));
    entry.Set("file", qv::Json(file));
    // What a later re-slice checks before it replaces the file: a file of
    // that name showing other pixels is no longer this cut.
    entry.Set("pixelHash", qv::Json(qv::PixelHash(pixels.data(), cropW, cropH)));
    entry.Set("box", std::move(cropBox));
    entry.Set("pivotRel", std::move(pivotRel));
    entry.Set("alphaCoverage", qv::Json(std::round(coverage * 1000) / 1000));
    cut.entry = std::move(entry);
    cut.written = true;

    Append(cut.out, "%-18s box=[%d,%d,%d,%d] pivotRel=[%.0f,%.0f] cov=%.2f\n", name.c_str(), static_cast<int>(x0),
                static_cast<int>(y0), cropW, cropH, pivotX, pivotY, coverage);
    return cut;
}

// Cuts every control, on several threads. Controls whose images share a file
// name are cut in manifest order by one thread, so the file ends as the last
// of them left it.
std::vector<Cut> CutAll(const Slicer& slicer, const std::vector<qv::Json>& controls) {
    std::vector<std::vector<size_t>> groups;
    std::unordered_map<std::string, size_t> groupOf;
    for (size_t i = 0; i < controls.size(); ++i) {
        const std::string file = ImageFileName(StringMember(controls[i], "name", "control"));
        const auto [at, added] = groupOf.try_emplace(file, groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(i);
    }
    std::vector<Cut> cuts(controls.size());
    ForEachInParallel(groups.size(), [&](size_t g) {
        for (size_t i : groups[g]) cuts[i] = slicer.Run(controls[i]);
    });
    return cuts;
}

void Slicer::RunAll(const std::vector<qv::Json>& controls) {
    for (Cut& cut : CutAll(*this, controls)) {
        std::fputs(cut.err.c_str(), stderr);
        std::fputs(cut.out.c_str(), stdout);
        failures += cut.failed;
        if (cut.written) report_.PushBack(std::move(cut.entry));
    }
}

} // namespace

int RunSlice(const char* imagePath, const char* manifestPath, const char* outDir) {
    Image image;
    std::string why;
    if (!LoadPng(imagePath, image, &why)) {
        std::fprintf(stderr, "error: cannot load %s%s\n", imagePath, why.empty() ? "" : (": " + why).c_str());
        return 1;
    }
    std::string text;
    if (!ReadFile(manifestPath, text)) {
        std::fprintf(stderr, "error: cannot open %s\n", manifestPath);
        return 1;
    }
    auto parsed = qv::Json::Parse(text);
    if (!parsed.ok) {
        std::fprintf(stderr, "error: manifest parse failed\n");
        return 1;
    }
    const qv::Json& root = parsed.value;
    Settings settings;
    settings.padding = IntMember(root, "padding", settings.padding);
    settings.snapMargin = IntMember(root, "snapMargin", settings.snapMargin);
    settings.alphaThreshold = IntMember(root, "alphaThreshold", settings.alphaThreshold);
    settings.snap = BoolMember(root, "snap", settings.snap);
    const qv::Json* controls = qv::FindOfKind(root, "controls", Kind::Array);
    if (!controls) {
        std::fprintf(stderr, "error: manifest has no controls array\n");
        return 1;
    }
    // A folder that cannot be made shows as the saves that fail in it.
    std::error_code ignored;
    std::filesystem::create_directories(outDir, ignored);

    Slicer slicer(image, settings, outDir);
    slicer.RunAll(controls->items);

    const std::string reportPath = std::string(outDir) + "/slice-report.json";
    const qv::String report = slicer.Report().Dump(true);
    // The rename replaces a link standing under the report's name; nothing is written through it.
    if (!WriteReplacing(reportPath, report)) {
        std::fprintf(stderr, "error: cannot save %s\n", reportPath.c_str());
        ++slicer.failures;
    }
    std::printf("done: %zu controls, %d failures, report=%s\n", slicer.Report().items.size(), slicer.failures,
                reportPath.c_str());
    return slicer.failures > 0 ? 1 : 0;
}

} // namespace qv::slice
