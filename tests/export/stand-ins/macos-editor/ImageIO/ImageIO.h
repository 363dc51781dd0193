/*
 * Declares the calls that decode an image from a URL and encode one to a URL.
 */
#pragma once

// Stand-in for the ImageIO names the editor scaffold's macOS part uses.

#include <Cocoa/Cocoa.h>

typedef struct CGImageSource* CGImageSourceRef;
typedef struct CGImageDestination* CGImageDestinationRef;
CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef options);
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef options);
// count announces how many images will follow. Add them with CGImageDestinationAddImage, then call
// CGImageDestinationFinalize, whose result tells whether the output was written.
CGImageDestinationRef CGImageDestinationCreateWithURL(CFURLRef url, CFStringRef type, size_t count,
                                                      CFDictionaryRef options);
void CGImageDestinationAddImage(CGImageDestinationRef destination, CGImageRef image,
                                CFDictionaryRef properties);
bool CGImageDestinationFinalize(CGImageDestinationRef destination);
