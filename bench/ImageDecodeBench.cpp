// DecodePng against the plain libpng and libjpeg-turbo calls on the same
// bytes, with the peak heap of one decode beside the time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "core/gfx/Canvas.h"
#include "tests/core/gfx/ImageEncoders.h"

// ---- heap accounting: every allocation of the process goes through here --

extern "C" {
// The glibc entry points beneath the public names. The replacements below must call these, as
// calling malloc from within malloc would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Constant-initialised, so they are usable by allocations made before any static constructor runs.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

// Counts the usable size of the block, which can exceed the size asked for; Untrack reads the same
// figure, so the two cancel out.
void Track(void* p) {
    if (!p) return;
    const int64_t now = g_live.fetch_add(int64_t(malloc_usable_size(p))) + int64_t(malloc_usable_size(p));
    int64_t peak = g_peak.load();
    // Raises the peak unless another thread has already recorded a higher one; a failed exchange
    // reloads peak and the test is repeated.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void Untrack(void* p) {
    if (p) g_live.fetch_sub(int64_t(malloc_usable_size(p)));
}

} // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Track(p);
    return p;
}
void* calloc(size_t count, size_t n) {
    void* p = __libc_calloc(count, n);
    Track(p);
    return p;
}
void* realloc(void* old, size_t n) {
    // The old size must be read before the call, because the block may be gone afterwards.
    Untrack(old);
    void* p = __libc_realloc(old, n);
    // A failed realloc with n above 0 leaves the old block alive, so it is counted again. With n
    // of 0, a null result means it was freed, and nothing is added.
    Track(p ? p : (n ? old : nullptr));
    return p;
}
void free(void* p) {
    // Comes before the release, since the size is read from the block itself.
    Untrack(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    Track(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
// Reports failure through its return value and leaves *out untouched in that case.
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1365;

// A panel-like picture: soft gradients, flat areas and a little grain.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    uint32_t state = 7;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // A linear congruential generator with a fixed start, so the picture is the same on
            // each run. The top three bits give a grain of 0 to 7.
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 29);
            uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
            // A disc of radius 80 in the middle of each 256 pixel tile.
            const bool knob = ((x % 256) - 128) * ((x % 256) - 128) + ((y % 256) - 128) * ((y % 256) - 128) < 80 * 80;
            // Cannot overflow a byte: the gradient reaches at most 254 / 2 = 127, plus 7 of grain.
            p[0] = uint8_t(knob ? 200 : (x * 255 / kWidth) / 2 + grain);
            p[1] = uint8_t(knob ? 190 : (y * 255 / kHeight) / 3 + grain);
            p[2] = uint8_t(knob ? 180 : 60 + grain);
            p[3] = 255;
        }
    }
    return rgba;
}

// Encoded once and kept, because the library may call a benchmark function several times.
const std::vector<uint8_t>& PngBytes() {
    static const std::vector<uint8_t> bytes = qv::gfx::testing::EncodePng(Picture(), kWidth, kHeight);
    return bytes;
}

const std::vector<uint8_t>& JpegBytes() {
    static const std::vector<uint8_t> bytes = qv::gfx::testing::EncodeJpeg(Picture(), kWidth, kHeight, 90);
    return bytes;
}

// ---- the direct calls, as an application would write them ---------------

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void PngRead(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap. png_error does not return; it jumps
    // to the setjmp point in LibpngDecode.
    if (n > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

bool LibpngDecode(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& pixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource src{bytes.data(), bytes.size(), 0};
    std::vector<png_bytep> rows;
    // Reached a second time, with a nonzero value, when libpng reports an error in any call below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, PngRead);
    png_read_info(png, info);
    // These transformations bring the supported PNG formats to four 8-bit channels, matching one
    // uint32_t per pixel. They must be set before png_read_update_info, which applies them to the
    // row layout.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    pixels.assign(size_t(w) * h, 0u);
    rows.resize(h);
    // The rows point straight into the result, so no second pixel buffer is needed.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * w);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool LibjpegDecode(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& pixels) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // A libjpeg-turbo extension that writes four bytes per pixel, so scanlines can go directly
    // into the 32-bit pixels. It must be set between reading the header and starting the
    // decompression.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    pixels.assign(size_t(cinfo.output_width) * cinfo.output_height, 0u);
    while (cinfo.output_scanline < cinfo.output_height) {
        // output_scanline advances with each line read, so it also selects the destination row.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Heap growth of one decode beyond what was live before it, set beside the
// bound: the decoded pixels plus a small constant (the input is live already).
template <typename Decode>
void ReportPeak(benchmark::State& state, const std::vector<uint8_t>& input, Decode decode) {
    const int64_t before = g_live.load();
    // Restarting the peak from the current live count discards earlier, higher peaks.
    g_peak.store(before);
    decode();
    const int64_t extra = g_peak.load() - before;
    // 2048 * 1365 * 4 is 11,182,080 bytes, or 10,920 KiB; over_pixels_KiB shows what a decode used
    // beyond that.
    const int64_t pixels = int64_t(kWidth) * kHeight * 4;
    state.counters["input_KiB"] = double(input.size()) / 1024;
    state.counters["peak_extra_KiB"] = double(extra) / 1024;
    state.counters["over_pixels_KiB"] = double(extra - pixels) / 1024;
}

// One decode into a fresh buffer, as in every timed iteration and the peak run.
bool QvDecode(const std::vector<uint8_t>& bytes) {
    qv::gfx::Image image;
    const bool ok = qv::gfx::Image::DecodePng(bytes.data(), bytes.size(), image);
    benchmark::DoNotOptimize(image.pixels.data());
    return ok;
}

// Taking the decoder as a template argument yields a plain function with the signature Measure
// expects, and gives it the same fresh buffer per call as QvDecode.
template <bool (*Direct)(const std::vector<uint8_t>&, std::vector<uint32_t>&)>
bool DirectDecode(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> pixels;
    const bool ok = Direct(bytes, pixels);
    benchmark::DoNotOptimize(pixels.data());
    return ok;
}

void Measure(benchmark::State& state, const std::vector<uint8_t>& bytes,
             bool (*decode)(const std::vector<uint8_t>&)) {
    for (auto _ : state)
        if (!decode(bytes)) state.SkipWithError("decode failed");
    // One more decode after the timed loop, so the peak bookkeeping does not affect the timings.
    ReportPeak(state, bytes, [&] { decode(bytes); });
}

void BM_DecodePng_Qv(benchmark::State& state) { Measure(state, PngBytes(), QvDecode); }
void BM_DecodePng_Libpng(benchmark::State& state) { Measure(state, PngBytes(), DirectDecode<LibpngDecode>); }
// The JPEG bytes go through the same DecodePng call as the PNG ones.
void BM_DecodeJpeg_Qv(benchmark::State& state) { Measure(state, JpegBytes(), QvDecode); }
void BM_DecodeJpeg_Libjpeg(benchmark::State& state) {
    Measure(state, JpegBytes(), DirectDecode<LibjpegDecode>);
}

} // namespace

BENCHMARK(BM_DecodePng_Qv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg_Qv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg_Libjpeg)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
