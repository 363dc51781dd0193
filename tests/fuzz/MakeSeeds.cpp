// Writes the generated seeds of the fuzz corpora: a few small sheets in every
// format and layout the decoders read, made by the reference encoders, the
// archives of the zip check, and the sequences and manifests of the assets
// page and the slice review with their pictures.
// Usage: qv_fuzz_make_seeds <corpus folder>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/ZipWriter.h"
#include "tests/core/gfx/ImageEncoders.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Two opaque blocks with a soft edge on a transparent ground, so the slicing
// tool finds regions and alpha levels in it.
Bytes Sheet(int w, int h) {
    Bytes rgba(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            const bool left = x >= 1 && x < w / 2 - 1 && y >= 1 && y < h - 1;
            const bool right = x >= w / 2 + 1 && x < w - 1 && y >= h / 3;
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = 128;
            p[3] = left ? 255 : right ? static_cast<uint8_t>(64 + x * 8) : 0;
        }
    return rgba;
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The same archive with its end records in the zip64 form: the classic end
// record only points at the zip64 one.
std::string Zip64(const std::string& zip) {
    const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    std::string out = zip.substr(0, end);
    out += qv::designer::test::Zip64EndRecords(zip, end, out.size());
    const auto put = [&](uint64_t value, int width) {
        for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    put(0x06054b50, 4);
    put(0, 4);
    put(0xffff, 2);
    put(0xffff, 2);
    put(0xffffffff, 4);
    put(0xffffffff, 4);
    put(0, 2);
    return out;
}

void Write(const fs::path& path, const Bytes& bytes, const std::string& tail = {}) {
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fwrite(tail.data(), 1, tail.size(), file);
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: qv_fuzz_make_seeds <corpus folder>\n", stderr);
        return 2;
    }
    using namespace qv::gfx::testing;
    const fs::path root = argv[1];
    const int w = 12, h = 8;
    const Bytes rgba = Sheet(w, h);
    Bytes gray(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = rgba[i * 4 + 3];
    Bytes cmyk(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = static_cast<uint8_t>(i * 7);
    Bytes palette{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    Bytes indexRows(static_cast<size_t>(h) * ((w + 3) / 4));
    for (size_t i = 0; i < indexRows.size(); ++i) indexRows[i] = static_cast<uint8_t>(i * 0x1b);
    Bytes rows16(static_cast<size_t>(h) * w * 2 * 2);
    for (size_t i = 0; i < rows16.size(); ++i) rows16[i] = static_cast<uint8_t>(i * 13);
    // The smallest GIF: one transparent pixel.
    const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, '!', 0xf9, 4,
                    1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};

    const std::vector<std::pair<std::string, Bytes>> images = {
        {"rgba.png", EncodePng(rgba, w, h)},
        {"interlaced.png", EncodePng(rgba, w, h, true)},
        {"palette-2bit.png", EncodePngRaw(indexRows, w, h, 3, 2, palette, {0, 128})},
        {"gray-alpha-16bit.png", EncodePngRaw(rows16, w, h, 4, 16)},
        {"baseline.jpg", EncodeJpeg(rgba, w, h, 80)},
        {"progressive.jpg", EncodeJpeg(rgba, w, h, 80, true)},
        {"gray.jpg", EncodeJpegComponents(gray, w, h, 1)},
        {"cmyk.jpg", EncodeJpegComponents(cmyk, w, h, -4)},
        {"lossless.webp", EncodeWebpLossless(rgba, w, h)},
        {"animated.webp", EncodeAnimatedWebp(rgba, Sheet(w, h), w, h)},
        {"sheet.bmp", EncodeBmp(rgba, w, h)},
        {"top-down.bmp", EncodeBmp(rgba, w, h, 3, true)},
        // Runs, an absolute block, a jump and ends of line, in both depths.
        {"rle8.bmp",
         WrapRunLengthBmp(8, w, h, palette, {12, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 2, 4, 1, 5, 2, 0, 0, 0, 1})},
        {"rle4.bmp",
         WrapRunLengthBmp(4, w, h, palette, {12, 0x12, 0, 0, 0, 3, 0x01, 0x20, 0, 2, 4, 1, 5, 0x21, 0, 1})},
        {"pixel.gif", gif},
    };
    const std::string manifest =
        "\n----\n{\"padding\": 1, \"snapMargin\": 2, \"controls\": ["
        "{\"name\": \"knob\", \"type\": \"knob\", \"box\": [1, 1, 4, 6]},"
        "{\"name\": \"fader\", \"type\": \"fader\", \"box\": [7, 3, 4, 4], \"snap\": false, \"pivot\": [8, 5]}]}";
    for (const auto& [name, bytes] : images) {
        Write(root / "image_decode" / name, bytes);
        Write(root / "slice_tool" / name, bytes);
        Write(root / "slice_tool" / (name + ".manifest"), bytes, manifest);
    }

    using qv::designer::test::MakeZip;
    using qv::designer::test::UnicodePathField;
    const std::vector<std::pair<std::string, std::vector<qv::designer::test::ZipEntry>>> archives = {
        {"sdk", {{"sdk/", "", 040755}, {"sdk/CMakeLists.txt", "project(sdk)"}, {"sdk/a..b/x", "x"}}},
        {"parent", {{"sdk/CMakeLists.txt", "x"}, {"sdk/../../x", "x"}}},
        {"absolute", {{"C:\\x", "x"}, {"/etc/x", "x"}}},
        {"link", {{"sdk/link", "/etc", 0120777}}},
        {"utf8-name", {{"sdk/a.txt", "x", 0100644, UnicodePathField("sdk/a.txt", "sdk/\xc3\xa4.txt")},
                       {"sdk/b.txt", "x", 0100644, UnicodePathField("sdk/b.txt", "../b.txt") + "\x01\x00\x00\x00"}}},
    };
    for (const auto& [name, entries] : archives) {
        const std::string zip = MakeZip(entries).toStdString();
        Write(root / "zip_entries" / (name + ".zip"), zip);
        Write(root / "zip_entries" / (name + "-zip64.zip"), Zip64(zip));
    }

    // A sequence as the assets page writes it, one that lists no frames and
    // one whose first frame lies outside its folder.
    const std::string frame = Text(EncodePng(rgba, w, h));
    const std::pair<const char*, std::string> sequences[] = {
        {"written", "{\"name\": \"Spin\", \"fps\": 30, \"frames\": [\"frame-1.png\", \"frame-2.png\"], "
                    "\"width\": 12, \"height\": 8}"},
        {"no-frames", "{\"fps\": 12.5, \"frames\": []}"},
        {"outside", "{\"name\": 7, \"fps\": -1, \"frames\": [\"../frame-1.png\", 3]}"},
    };
    for (const auto& [name, document] : sequences)
        Write(root / "asset_sequence" / name, document + "\n----\n" + frame);

    // Manifests over a 12 x 8 sheet, each with a press on a box, drags and a
    // press on a pivot (view positions, 16 bits each).
    const auto gestures = [](std::initializer_list<int> positions) {
        std::string out{12, 8};
        for (int value : positions) {
            out.push_back(static_cast<char>(value & 0xff));
            out.push_back(static_cast<char>((value >> 8) & 0xff));
        }
        return out;
    };
    const std::string drag = gestures({120, 100, 200, 150, 600, -40, 10, 300, 0, 0, 340, 200, 20, 20});
    const std::pair<const char*, std::string> reviews[] = {
        {"two-controls", "{\"padding\": 1, \"controls\": [{\"name\": \"knob\", \"type\": \"knob\", "
                         "\"box\": [1, 1, 4, 6], \"pivot\": [3, 4]}, {\"name\": \"fader\", \"type\": \"fader\", "
                         "\"box\": [7, 3, 4, 4]}]}"},
        {"far-boxes", "{\"controls\": [{\"name\": \"a\", \"box\": [-1e12, 0, 1e12, 8], \"pivot\": [1e12, 2]},"
                      "{\"name\": \"b\", \"box\": [2, 2, -3, 4]}, {\"name\": \"a\", \"box\": [0, 0, 1]}]}"},
    };
    for (const auto& [name, document] : reviews) Write(root / "slice_review" / name, document + "\n----\n" + drag);
    return 0;
}
