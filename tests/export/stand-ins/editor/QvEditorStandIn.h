#pragma once

// Stand-in for the generated editor scaffold, used only while the template's
// editor section is a placeholder: the interface the AAX and Audio Unit
// editors build on, so that they can be compiled before the scaffold lands.
// The check inserts it ahead of the format sections when the generated
// source does not define QV_EDITOR_SCAFFOLD itself.

#include <cstdint>
#include <string>

#define QV_EDITOR_SCAFFOLD 1
#if defined(__APPLE__) && defined(__OBJC__)
#define QV_EDITOR_MACOS 1
#include <Cocoa/Cocoa.h>
#endif

// The helper module defines the suffix from the plug-in id.
#ifndef QV_EDITOR_CLASS_SUFFIX
#define QV_EDITOR_CLASS_SUFFIX QvDefault
#endif
#define QV_CAT_IMPL(a, b) a##b
#define QV_CAT(a, b) QV_CAT_IMPL(a, b)
#define QV_STRINGIFY_IMPL(a) #a
#define QV_STRINGIFY(a) QV_STRINGIFY_IMPL(a)
#define QvEditorNSView QV_CAT(QvEditorNSView_, QV_EDITOR_CLASS_SUFFIX)
#define QvAUView QV_CAT(QvAUView_, QV_EDITOR_CLASS_SUFFIX)

namespace {

struct QvEditorCanvas {};

struct QvEditorParams {
    uint32_t count = 0;
    const char* (*name)(void* ctx, uint32_t index) = nullptr;
    double (*value)(void* ctx, uint32_t index) = nullptr;
    double (*minValue)(void* ctx, uint32_t index) = nullptr;
    double (*maxValue)(void* ctx, uint32_t index) = nullptr;
    void (*setValue)(void* ctx, uint32_t index, double real) = nullptr;
    void (*editBegin)(void* ctx, uint32_t index) = nullptr;
    void (*editEnd)(void* ctx, uint32_t index) = nullptr;
    int (*spectrumBands)(void* ctx, float* outDb, int maxBands) = nullptr;
    void (*levels)(void* ctx, float* peakL, float* peakR, float* rmsL, float* rmsR) = nullptr;
    void (*overlay)(void* ctx, QvEditorCanvas& canvas, int w, int h) = nullptr;
    const char* (*assetPath)(void* ctx, const char* relativePath) = nullptr;
    void* ctx = nullptr;
};

struct QvEditorState {
#if defined(QV_EDITOR_MACOS)
    void* view = nullptr;
#endif
    int width = 640;
    int height = 360;
    double scale = 1.0;
    std::string title;
    QvEditorParams params;
};

inline bool QvEditorCreateWindow(QvEditorState& /*state*/, void* /*parent*/) {
    return false;
}
inline void QvEditorDestroyWindow(QvEditorState& /*state*/) {}
inline void QvEditorRequestPaint(QvEditorState& /*state*/) {}
inline void QvEditorShowWindow(QvEditorState& /*state*/, bool /*show*/) {}

} // namespace

#if defined(QV_EDITOR_MACOS)
@interface QvEditorNSView : NSView
- (instancetype)initWithState:(QvEditorState*)state;
@end
#endif
