// Runs the editor scaffold of a generated entry source inside the test: the
// generated file (built for the standalone format with the Linux editor) is
// included with its main renamed.
//
//   harness image    a knob image: hit area, angles, drag, wheel, and its
//                    rotated picture in an offscreen render
//   harness vector   the vector panel's knob grid, spectrum area and texts,
//                    and every drawn element inside the editor at a few
//                    sizes; with a path, also writes the full panel there

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#define main QvGeneratedMain
#include "PluginEntry.cpp"
#undef main

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

bool Near(double a, double b) {
    return std::fabs(a - b) < 1e-4;
}

// One parameter of 0..10 the harness holds itself, with gesture counts.
double gValue = 0;
int gBegins = 0;
int gEnds = 0;

const char* Name(void*, uint32_t) {
    return "Drive";
}
double Value(void*, uint32_t) {
    return gValue;
}
double Min(void*, uint32_t) {
    return 0;
}
double Max(void*, uint32_t) {
    return 10;
}
void Set(void*, uint32_t, double value) {
    gValue = value;
}
void Begin(void*, uint32_t) {
    ++gBegins;
}
void End(void*, uint32_t) {
    ++gEnds;
}

void Wire(QvEditorState& state, uint32_t count) {
    state.params.count = count;
    state.params.name = Name;
    state.params.value = Value;
    state.params.minValue = Min;
    state.params.maxValue = Max;
    state.params.setValue = Set;
    state.params.editBegin = Begin;
    state.params.editEnd = End;
    state.params.assetPath = QvAssetPathImpl;
}

int Spectrum(void*, float* outDb, int maxBands) {
    for (int b = 0; b < maxBands; ++b) outDb[b] = -6.0f;
    return maxBands;
}
void Levels(void*, float* peakL, float* peakR, float* rmsL, float* rmsR) {
    *peakL = *peakR = 1.0f;
    *rmsL = *rmsR = 0.5f;
}

// The box a command covers, texts as cairo sets them (baseline at the top
// plus the font size), strokes with half their width around the line.
struct Box {
    double x0, y0, x1, y1;
};

Box Extent(const QvDrawCmd& c) {
    const double half = c.strokeWidth / 2.0;
    switch (c.kind) {
    case QvCmdKind::Rect:
    case QvCmdKind::Image:
        return {c.x0, c.y0, c.x0 + c.x1, c.y0 + c.y1};
    case QvCmdKind::Circle:
        return {c.x0 - c.x1, c.y0 - c.x1, c.x0 + c.x1, c.y0 + c.x1};
    case QvCmdKind::Line: {
        // Butt ends: the width lies across the line only.
        const double length = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
        const double nx = length > 0 ? -(c.y1 - c.y0) / length * half : half;
        const double ny = length > 0 ? (c.x1 - c.x0) / length * half : half;
        return {std::min(c.x0, c.x1) - std::fabs(nx), std::min(c.y0, c.y1) - std::fabs(ny),
                std::max(c.x0, c.x1) + std::fabs(nx), std::max(c.y0, c.y1) + std::fabs(ny)};
    }
    case QvCmdKind::Path: {
        Box box{1e9, 1e9, -1e9, -1e9};
        const double grow = c.filled ? 0.0 : half;
        for (const QvPt& p : c.points)
            box = {std::min<double>(box.x0, p.x - grow), std::min<double>(box.y0, p.y - grow),
                   std::max<double>(box.x1, p.x + grow), std::max<double>(box.y1, p.y + grow)};
        return box;
    }
    case QvCmdKind::Text: {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, c.fontSize);
        cairo_text_extents_t text;
        cairo_text_extents(cr, c.text.c_str(), &text);
        cairo_font_extents_t font;
        cairo_font_extents(cr, &font);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        const double baseline = c.y0 + c.fontSize;
        // The font's descent counts even for letters without one: "L" must
        // leave room for what a "g" would need.
        return {c.x0 + text.x_bearing, baseline + text.y_bearing, c.x0 + text.x_bearing + text.width,
                baseline + std::max(text.y_bearing + text.height, font.descent)};
    }
    }
    return {0, 0, 0, 0};
}

const QvDrawCmd* FirstOf(const QvEditorCanvas& canvas, QvCmdKind kind) {
    for (const QvDrawCmd& c : canvas.cmds)
        if (c.kind == kind) return &c;
    return nullptr;
}

std::string ExeFolder() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    self[length] = '\0';
    std::string folder(self);
    folder.erase(folder.find_last_of('/') + 1);
    return folder;
}

// A pixel of an ARGB32 surface as 0xAARRGGBB.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
}

bool IsColour(uint32_t pixel, uint32_t rgb) {
    return (pixel & 0xFF000000u) == 0xFF000000u && (pixel & 0xFFFFFFu) == rgb;
}

int Image() {
    QvEditorState state;
    Check(state.width == 320 && state.height == 200, "the editor takes the design size");
    Wire(state, 1);
    gValue = 0;
    QvEditorRecordPaint(state, state.width, state.height);
    Check(state.hits.size() == 1, "one hit area for the knob image");
    if (state.hits.size() != 1) return 1;
    const QvKnobHit& hit = state.hits[0];
    Check(Near(hit.cx, 132) && Near(hit.cy, 82) && Near(hit.r, 32),
          "the knob turns around (132, 82), radius 32");
    Check(QvEditorHitTest(state.hits, 132 + 38, 82) == 0, "a click 38 pixels from the centre hits");
    Check(QvEditorHitTest(state.hits, 132 + 38.5f, 82) == -1, "a click 38.5 pixels from the centre misses");
    const QvDrawCmd* image = FirstOf(state.canvas, QvCmdKind::Image);
    Check(image && Near(image->angleDeg, -135) && Near(image->pivotX, 132) && Near(image->pivotY, 82),
          "at 0 the image is turned -135 degrees around its centre");
    Check(!FirstOf(state.canvas, QvCmdKind::Text), "a sliced design draws no title or labels");
    gValue = 10;
    QvEditorRecordPaint(state, state.width, state.height);
    image = FirstOf(state.canvas, QvCmdKind::Image);
    Check(image && Near(image->angleDeg, 135), "at 1 the image is turned +135 degrees");

    // Drag: 150 pixels upward cover the range.
    gValue = 2;
    Check(!QvEditorMouseDown(state, 10, 10), "a press away from the knob starts nothing");
    Check(gBegins == 0, "no gesture without a hit");
    Check(QvEditorMouseDown(state, 132, 82), "a press on the knob starts a drag");
    Check(gBegins == 1, "the drag begins a gesture");
    QvEditorMouseMove(state, 132, 82 - 75);
    Check(Near(gValue, 7), "75 pixels upward from 0.2 set 0.7");
    QvEditorMouseMove(state, 132, 82 - 200);
    Check(Near(gValue, 10), "200 pixels upward set 1");
    QvEditorMouseMove(state, 132, 82 + 400);
    Check(Near(gValue, 0), "far below clamps to 0");
    QvEditorMouseUp(state);
    Check(gEnds == 1, "the release ends the gesture");
    QvEditorMouseMove(state, 132, 82 - 75);
    Check(Near(gValue, 0), "moving after the release changes nothing");
    QvEditorMouseUp(state);
    Check(gEnds == 1, "a second release ends nothing");

    // Wheel: one notch is 0.04 of the range, as a gesture of its own.
    gValue = 5;
    Check(QvEditorMouseWheel(state, 132, 82, kQvWheelNotch) && Near(gValue, 5.4), "a notch up adds 0.04");
    Check(gBegins == 2 && gEnds == 2, "a notch is one gesture");
    gValue = 9.9;
    QvEditorMouseWheel(state, 132, 82, kQvWheelNotch);
    Check(Near(gValue, 10), "the wheel stops at the end of the range");
    Check(!QvEditorMouseWheel(state, 10, 10, kQvWheelNotch), "the wheel away from the knob does nothing");

    // Closing the editor during a drag ends the gesture the host was told of.
    Check(QvEditorMouseDown(state, 132, 82), "a drag starts");
    QvEditorDestroyWindow(state);
    Check(gBegins == 4 && gEnds == 4 && state.dragParam < 0, "closing the editor ends the drag's gesture");

    // The picture: a knob image red on its left half, blue on its right,
    // found beside the program.
    const std::string folder = ExeFolder() + "UI Generation/Ui Elements";
    std::filesystem::create_directories(folder);
    cairo_surface_t* knob = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(knob);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 32, 64);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 32, 0, 32, 64);
    cairo_fill(cr);
    cairo_destroy(cr);
    Check(cairo_surface_write_to_png(knob, (folder + "/knob.png").c_str()) == CAIRO_STATUS_SUCCESS,
          "knob written");
    cairo_surface_destroy(knob);

    const std::string png = ExeFolder() + "knob-render.png";
    gValue = 5;
    Check(QvEditorRenderOffscreen(state, png.c_str()), "the offscreen render writes the picture");
    cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
    Check(cairo_image_surface_get_width(shot) == 320 && cairo_image_surface_get_height(shot) == 200,
          "the picture has the editor's size");
    Check(IsColour(PixelAt(shot, 110, 82), 0xFF0000) && IsColour(PixelAt(shot, 154, 82), 0x0000FF),
          "at the middle of its range the knob image stands upright");
    Check((PixelAt(shot, 20, 20) >> 24) == 0, "outside the images the picture is clear");
    cairo_surface_destroy(shot);
    // Turned clockwise by 135 degrees, the red half points up and right.
    gValue = 10;
    Check(QvEditorRenderOffscreen(state, png.c_str()), "second render");
    shot = cairo_image_surface_create_from_png(png.c_str());
    Check(IsColour(PixelAt(shot, 147, 67), 0xFF0000) && IsColour(PixelAt(shot, 117, 97), 0x0000FF),
          "at the end of its range the knob image is turned clockwise");
    cairo_surface_destroy(shot);
    std::filesystem::remove_all(ExeFolder() + "UI Generation");
    std::filesystem::remove(png);

    Check(!QvEditorRenderOffscreen(state, ""), "an empty path fails");
    Check(!QvEditorRenderOffscreen(state, nullptr), "a null path fails");
    QvEditorState empty;
    empty.width = 0;
    Check(!QvEditorRenderOffscreen(empty, png.c_str()) && !std::filesystem::exists(png), "a zero size fails");
    return failures ? 1 : 0;
}

int Vector(const char* screenshot) {
    QvEditorState state;
    Check(state.width == 640 && state.height == 360, "without images the editor is 640 by 360");
    Wire(state, 7);
    QvEditorRecordPaint(state, 640, 360);
    // Seven knobs: 4 columns and 2 rows of 148 by 148 pixels.
    Check(state.hits.size() == 7, "a hit area per knob");
    if (state.hits.size() == 7) {
        Check(Near(state.hits[3].cx, 542) && Near(state.hits[3].cy, 115.2),
              "the fourth knob ends the first row");
        Check(Near(state.hits[4].cx, 98) && Near(state.hits[4].cy, 263.2),
              "the fifth knob starts the second row");
        Check(Near(state.hits[0].r, 42), "the radius is capped at 42");
    }
    Wire(state, 2);
    QvEditorRecordPaint(state, 640, 360);
    Check(state.hits.size() == 2 && Near(state.hits[0].cx, 172) && Near(state.hits[1].cx, 468),
          "two knobs lay out in two columns");

    const QvRect spectrum = QvSpectrumRect(640, 360, true);
    Check(Near(spectrum.x0, 14) && Near(spectrum.y0, 216) && Near(spectrum.x1, 562) && Near(spectrum.y1, 348),
          "with meters the spectrum lies between x 14 and 562, y 216 and 348");

    Wire(state, 0);
    QvEditorRecordPaint(state, 640, 360);
    bool noParameters = false;
    for (const QvDrawCmd& c : state.canvas.cmds)
        noParameters = noParameters || (c.kind == QvCmdKind::Text && c.text == "No parameters" &&
                                        Near(c.x0, 14) && Near(c.y0, 52));
    Check(noParameters, "without parameters the panel says so");
    Check(state.hits.empty(), "and has nothing to turn");
    Check(!QvEditorRenderOffscreen(state, ""), "an empty path fails");

    // Spectrum, meters, labels, knobs and their texts stay inside the
    // editor at its default size and at sizes a host may give it.
    struct Size {
        int w, h;
    };
    constexpr Size kSizes[] = {{640, 360}, {800, 480}, {480, 270}, {1280, 720}};
    for (uint32_t count : {3u, 7u}) {
        Wire(state, count);
        state.params.spectrumBands = Spectrum;
        state.params.levels = Levels;
        for (const Size& size : kSizes) {
            QvEditorRecordPaint(state, size.w, size.h);
            for (const QvDrawCmd& c : state.canvas.cmds) {
                const Box box = Extent(c);
                if (box.x0 >= 0 && box.y0 >= 0 && box.x1 <= size.w && box.y1 <= size.h) continue;
                std::fprintf(stderr, "at %dx%d with %u knobs: kind %d \"%s\" covers (%.1f, %.1f)-(%.1f, %.1f)\n",
                             size.w, size.h, count, static_cast<int>(c.kind), c.text.c_str(), box.x0, box.y0, box.x1,
                             box.y1);
                Check(false, "every element inside the editor");
            }
        }
    }
    if (screenshot) {
        Wire(state, 3);
        state.params.spectrumBands = Spectrum;
        state.params.levels = Levels;
        state.title = "Harness";
        Check(QvEditorRenderOffscreen(state, screenshot), "the screenshot is written");
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "image") return Image();
    if (mode == "vector") return Vector(argc > 2 ? argv[2] : nullptr);
    std::fprintf(stderr, "usage: %s image|vector\n", argv[0]);
    return 2;
}
