/*
 * Supplies the plain data types, status codes and two parameter calls through which an Audio Unit
 * and its host talk. Audio travels in buffer lists, parameters are described by one info record
 * each, and an editor reaches a unit's parameters through the get and set calls with a unit, id,
 * scope and element. Several structures carry fewer fields than Apple's, so their sizes and
 * offsets differ and objects built against this header cannot be mixed with the real framework.
 */
#pragma once

// Stand-in for the AudioToolbox types and calls the generated Audio Unit
// names, written from what it expects of them.

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

using UInt8 = uint8_t;
using UInt16 = uint16_t;
using UInt32 = uint32_t;
using SInt32 = int32_t;
using Float32 = float;
using Float64 = double;
using OSStatus = SInt32;
using ComponentResult = SInt32;

// Success is zero and the errors below are negative, so a status is tested against noErr and not
// used as a boolean.
constexpr OSStatus noErr = 0;
constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;

using AudioComponentInstance = struct QvStandInComponentInstance*;
using AudioUnit = AudioComponentInstance;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitPropertyID = UInt32;
using AudioUnitParameterValue = Float32;
using AudioUnitRenderActionFlags = UInt32;
using MusicDeviceInstrumentID = UInt32;
using MusicDeviceGroupID = UInt32;
using NoteInstanceID = UInt32;

constexpr AudioUnitScope kAudioUnitScope_Global = 0;
constexpr AudioUnitPropertyID kAudioUnitProperty_CocoaUI = 31;

struct AudioUnitCocoaViewInfo {
    CFURLRef mCocoaAUViewBundleLocation;
    CFStringRef mCocoaAUViewClass[1];
};

// The fixed UInt32 base keeps the enum four bytes wide as a structure field. The gaps in the
// numbering are deliberate values to keep, not positions to fill.
enum AudioUnitParameterUnit : UInt32 {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Percent = 3,
    kAudioUnitParameterUnit_Seconds = 4,
    kAudioUnitParameterUnit_Hertz = 8,
    kAudioUnitParameterUnit_Decibels = 13,
    kAudioUnitParameterUnit_Milliseconds = 24,
};

// The flags sit in the top two bits, so the shifts start from an unsigned 1; a signed 1 shifted by
// 31 would not fit a 32-bit int.
enum : UInt32 {
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

struct AudioUnitParameterInfo {
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    UInt32 flags;
};

struct AudioComponentDescription {
    UInt32 componentType;
    UInt32 componentSubType;
    UInt32 componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

// mBuffers is declared with one entry but mNumberBuffers gives the real count. A list of two
// buffers needs sizeof(AudioBufferList) plus one more sizeof(AudioBuffer), provided by whoever
// allocates it.
struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};

struct AudioTimeStamp {
    Float64 mSampleTime;
};

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    UInt32 mChannelsPerFrame;
};

struct MusicDeviceNoteParams {
    UInt32 argCount;
    Float32 mPitch;
    Float32 mVelocity;
};

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value,
                               UInt32 bufferOffsetInFrames);
