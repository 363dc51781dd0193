#pragma once

// Stand-in for the CoreText names the editor scaffold's macOS part uses.

#include <Cocoa/Cocoa.h>

typedef const struct __CTFont* CTFontRef;
typedef const struct __CTLine* CTLineRef;
extern const CFStringRef kCTFontAttributeName;
extern const CFStringRef kCTForegroundColorAttributeName;
CTFontRef CTFontCreateWithName(CFStringRef name, CGFloat size, const CGAffineTransform* matrix);
CTLineRef CTLineCreateWithAttributedString(CFAttributedStringRef text);
void CTLineDraw(CTLineRef line, CGContextRef context);
