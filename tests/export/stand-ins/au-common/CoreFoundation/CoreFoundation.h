/*
 * Declares the CoreFoundation handles and calls needed to store and read property lists, strings,
 * numbers and file URLs. Handles are pointers to undefined structures, so code can pass them on
 * but not look inside. Property lists arrive as untyped pointers, which is why the type-id calls
 * come before any cast to a dictionary, array or number.
 */
#pragma once

// Stand-in for the CoreFoundation calls the generated Audio Unit uses.

#include <cstdint>

using Boolean = unsigned char;
using CFIndex = long;
using CFTypeID = unsigned long;
using CFTypeRef = const void*;
using CFPropertyListRef = CFTypeRef;
using CFAllocatorRef = const struct __CFAllocator*;
using CFStringRef = const struct __CFString*;
using CFNumberRef = const struct __CFNumber*;
using CFArrayRef = const struct __CFArray*;
using CFMutableArrayRef = struct __CFArray*;
using CFDictionaryRef = const struct __CFDictionary*;
using CFMutableDictionaryRef = struct __CFDictionary*;
using CFURLRef = const struct __CFURL*;
using CFStringEncoding = uint32_t;

// The type tells the number calls how wide the memory behind their void pointer is: four bytes for
// Float32, eight for Double. A mismatch would read or write past the variable.
enum CFNumberType : CFIndex { kCFNumberFloat32Type = 5, kCFNumberDoubleType = 13 };
// Declared once with the macOS editor's stand-in in the same source.
#ifndef QV_STANDIN_CF_ENCODING
#define QV_STANDIN_CF_ENCODING
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
#endif

struct CFArrayCallBacks {
    CFIndex version;
};

extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

// Compare this with CFDictionaryGetTypeID and its siblings before casting, since the cast itself
// checks nothing.
CFTypeID CFGetTypeID(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFTypeID CFDictionaryGetTypeID();
CFTypeID CFArrayGetTypeID();
CFTypeID CFNumberGetTypeID();
// Follows the Get rule: the value is borrowed from the dictionary and must not be released by the
// caller.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
// Follows the Create rule: the caller owns the result and gives it up with CFRelease.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                       const CFArrayCallBacks* callBacks);
void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
CFIndex CFArrayGetCount(CFArrayRef array);
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const uint8_t* path,
                                                 CFIndex length, Boolean isDirectory);
