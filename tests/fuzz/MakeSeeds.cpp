// Writes the image seeds of the fuzz corpora: a few small sheets in every
// format and layout the decoders read, made by the reference encoders.
// Usage: qv_fuzz_make_seeds <corpus folder>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
    return 0;
}
