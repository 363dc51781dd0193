/*
 * Declares the drawing, event, timer and view names that an Objective-C++ editor view compiles
 * against. A view is created with a frame, added to a parent, and draws in drawRect through the
 * CGContext of the current NSGraphicsContext; mouse, wheel and key handlers receive NSEvent
 * objects, and a timer can call back to ask for repaints. Geometry is shared between the NS and CG
 * names through plain aliases. Most functions are declared without a body, so code using them can
 * be checked but not linked from this header alone.
 */
#pragma once

// Stand-in for the Cocoa, CoreGraphics and CoreFoundation names the editor
// scaffold's macOS part uses, declared as the macOS SDK declares them, so
// that part can be type-checked away from macOS. Nothing here runs.

#include <cstddef>
#include <cstdint>

#define M_PI 3.14159265358979323846
#ifndef nil
#define nil nullptr
#endif

typedef double CGFloat;
typedef signed char BOOL;
// The casts give YES and NO the type BOOL instead of int, which matters for overloads and type
// deduction in Objective-C++.
#define YES ((BOOL)1)
#define NO ((BOOL)0)
typedef unsigned char UInt8;
typedef long CFIndex;
typedef unsigned int CFStringEncoding;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

struct CGPoint {
    CGFloat x;
    CGFloat y;
};
struct CGSize {
    CGFloat width;
    CGFloat height;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
};
// Maps a point to x' = a*x + c*y + tx and y' = b*x + d*y + ty. With a = d = 1 and the rest zero,
// points stay where they are.
struct CGAffineTransform {
    CGFloat a, b, c, d, tx, ty;
};
// Aliases, not separate structures, so an NSRect from a view can go straight to a CGContext call
// without conversion.
typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;
// The last two arguments are a width and a height, not a second corner: (10, 20, 30, 40) ends at x
// = 40 and y = 60.
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
    return CGRect{{x, y}, {w, h}};
}
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
    return CGRectMake(x, y, w, h);
}
inline NSSize NSMakeSize(CGFloat w, CGFloat h) {
    return NSSize{w, h};
}
inline NSPoint NSMakePoint(CGFloat x, CGFloat y) {
    return NSPoint{x, y};
}
extern const CGAffineTransform CGAffineTransformIdentity;

typedef const void* CFTypeRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFAttributedString* CFAttributedStringRef;
typedef const struct __CFURL* CFURLRef;
typedef const struct __CFAllocator* CFAllocatorRef;
struct CFDictionaryKeyCallBacks {
    int version;
};
struct CFDictionaryValueCallBacks {
    int version;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
// The empty literals on both sides make the macro accept string literals alone, since a variable
// would not concatenate. The cast satisfies the type checker but creates no string object.
#define CFSTR(text) ((CFStringRef) "" text "")
void CFRelease(CFTypeRef object);
// The length is in bytes, not characters, so UTF-8 text with accents needs its encoded length; no
// terminator is required.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, bool external);
// Keys and values are parallel arrays of count entries, with keys[i] belonging to values[i].
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values,
                                   CFIndex count, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
CFAttributedStringRef CFAttributedStringCreate(CFAllocatorRef allocator, CFStringRef text,
                                               CFDictionaryRef attributes);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* path, CFIndex length,
                                                 bool isDirectory);

typedef struct CGContext* CGContextRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGColor* CGColorRef;
typedef struct CGImage* CGImageRef;
enum CGImageAlphaInfo : uint32_t { kCGImageAlphaPremultipliedLast = 1 };
// Create calls in this group hand over ownership, to be matched with the Release call of the same
// type.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
void CGColorSpaceRelease(CGColorSpaceRef space);
CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components);
void CGColorRelease(CGColorRef color);
// Has to be balanced by CGContextRestoreGState, or colours, line width and transforms leak into
// later drawing.
void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextSetFillColorWithColor(CGContextRef c, CGColorRef color);
void CGContextSetStrokeColorWithColor(CGContextRef c, CGColorRef color);
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextFillEllipseInRect(CGContextRef c, CGRect rect);
void CGContextSetLineWidth(CGContextRef c, CGFloat width);
// Starts a new subpath at this point; the line calls extend it. Stroking or filling consumes the
// current path, so a shape that needs both has to be built twice.
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextStrokePath(CGContextRef c);
void CGContextFillPath(CGContextRef c);
void CGContextClosePath(CGContextRef c);
void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t);
void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y);
// Translation and rotation accumulate on the current transform. To turn about a point, translate
// to it first, then rotate, and draw relative to the origin.
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextRotateCTM(CGContextRef c, CGFloat angle);
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);
void CGContextRelease(CGContextRef c);
// bytesPerRow must cover a whole row: at 8 bits per component and four components, a width of 640
// needs at least 2560 bytes.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo);
CGImageRef CGBitmapContextCreateImage(CGContextRef c);
void CGImageRelease(CGImageRef image);

__attribute__((objc_root_class))
@interface NSObject {
    Class isa;
}
+ (instancetype)alloc;
- (instancetype)init;
- (void)release;
@end

typedef double NSTimeInterval;

// A repeating timer keeps its target alive until invalidate is called, so a view that is its own
// timer's target must invalidate it before it can be deallocated.
@interface NSTimer : NSObject
+ (NSTimer*)scheduledTimerWithTimeInterval:(NSTimeInterval)interval
                                    target:(id)target
                                  selector:(SEL)selector
                                  userInfo:(id)userInfo
                                   repeats:(BOOL)repeats;
- (void)invalidate;
@end

@interface NSEvent : NSObject
- (NSPoint)locationInWindow;
- (CGFloat)scrollingDeltaY;
- (unsigned short)keyCode;
@end

@class NSView;

@interface NSWindow : NSObject
- (BOOL)makeFirstResponder:(NSView*)responder;
@end

@interface NSGraphicsContext : NSObject
+ (NSGraphicsContext*)currentContext;
@property(readonly) CGContextRef CGContext;
@end

@interface NSView : NSObject
- (instancetype)initWithFrame:(NSRect)frame;
- (void)setFrameSize:(NSSize)size;
- (void)setNeedsDisplay:(BOOL)flag;
- (void)drawRect:(NSRect)dirty;
- (BOOL)acceptsFirstResponder;
- (NSPoint)convertPoint:(NSPoint)point fromView:(NSView*)view;
- (void)addSubview:(NSView*)view;
- (void)removeFromSuperview;
- (void)setHidden:(BOOL)hidden;
- (void)mouseDown:(NSEvent*)event;
- (void)mouseDragged:(NSEvent*)event;
- (void)mouseMoved:(NSEvent*)event;
- (void)mouseUp:(NSEvent*)event;
- (void)scrollWheel:(NSEvent*)event;
- (void)keyDown:(NSEvent*)event;
- (void)viewDidMoveToWindow;
@property(readonly) NSRect bounds;
@property(readonly) NSView* superview;
@property(readonly) NSWindow* window;
@end
