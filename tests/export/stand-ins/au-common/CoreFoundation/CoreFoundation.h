#pragma once

// Stand-in for the CoreFoundation calls the generated Audio Unit uses.

#include <cstdint>

using Boolean = unsigned char;
using CFIndex = long;
using CFTypeID = unsigned long;
using CFTypeRef = const void*;
using CFPropertyListRef = CFTypeRef;
using CFAllocatorRef = const struct QvStandInCFAllocator*;
using CFStringRef = const struct QvStandInCFString*;
using CFNumberRef = const struct QvStandInCFNumber*;
using CFArrayRef = const struct QvStandInCFArray*;
using CFMutableArrayRef = struct QvStandInCFArray*;
using CFDictionaryRef = const struct QvStandInCFDictionary*;
using CFMutableDictionaryRef = struct QvStandInCFDictionary*;
using CFURLRef = const struct QvStandInCFURL*;
using CFStringEncoding = uint32_t;

enum CFNumberType : CFIndex { kCFNumberFloat32Type = 5, kCFNumberDoubleType = 13 };
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

struct CFArrayCallBacks {
    CFIndex version;
};

extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFTypeID CFGetTypeID(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFTypeID CFDictionaryGetTypeID();
CFTypeID CFArrayGetTypeID();
CFTypeID CFNumberGetTypeID();
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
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
