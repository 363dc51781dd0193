#pragma once

// Stand-in for the few Cocoa classes the generated editors name, so that the
// Objective-C++ parts can be syntax-checked away from macOS.

#ifndef nil
#define nil nullptr
#endif

struct NSSize {
    double width;
    double height;
};

__attribute__((objc_root_class))
@interface NSObject {
    Class isa;
}
+ (instancetype)alloc;
- (instancetype)init;
- (void)dealloc;
- (instancetype)autorelease;
@end

@interface NSView : NSObject
@end
