/*
 * Declares the base classes an Audio Unit effect or instrument derives from, plus factories that
 * build one. A host asks the base for parameters, properties and state, then renders: an effect
 * gets its buffers through ProcessBufferLists, while an instrument receives notes and fills its
 * output elements in Render. The three macros must be defined first, because they are expanded
 * inside the class bodies. When this is included inside a namespace, AudioToolbox must already
 * have been included outside it, or its global types would land in that namespace. The include
 * guard lets a source file take one SDK generation, not both.
 */
#pragma once

// The AudioUnitSDK base classes as the generated Audio Unit uses them. Both
// SDK generations declare the same virtual functions; they differ in their
// name space, their status type and how elements are reached, which the
// including header sets through QV_STANDIN_STATUS,
// QV_STANDIN_WRITABLE and QV_STANDIN_ELEMENT_ACCESS before including this file.

#include <AudioToolbox/AudioToolbox.h>

class AUInputElement {
public:
    // Asks the upstream source for this many frames; GetBufferList then gives access to what was
    // pulled, so the status should be checked before the buffers are read.
    OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                       AudioUnitElement element, UInt32 frames);
    AudioBufferList& GetBufferList();
};

class AUOutputElement {
public:
    AudioBufferList& GetBufferList();
    const AudioStreamBasicDescription& GetStreamFormat() const;
};

class AUBase {
public:
    explicit AUBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs,
                    UInt32 numGroups = 0);
    // Virtual because the factories hand objects out as AUBase, and deleting through that pointer
    // must reach the derived destructor.
    virtual ~AUBase();

    virtual bool SupportsTail();
    virtual Float64 GetTailTime();
    // This and StreamFormatWritable are pure here. AUEffectBase implements both, but a class
    // derived from MusicDeviceBase has to supply them itself, along with StartNote and StopNote.
    virtual bool CanScheduleParameters() const = 0;
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) = 0;
    virtual QV_STANDIN_STATUS GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList,
                                               UInt32& outCount);
    virtual QV_STANDIN_STATUS GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                               AudioUnitParameterInfo& outInfo);
    virtual QV_STANDIN_STATUS GetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                           AudioUnitElement element, AudioUnitParameterValue& outValue);
    virtual QV_STANDIN_STATUS SetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                           AudioUnitElement element, AudioUnitParameterValue value,
                                           UInt32 bufferOffsetInFrames);
    // Reports the size a property needs, so that the caller can provide enough memory before
    // GetProperty writes through its untyped outData.
    virtual QV_STANDIN_STATUS GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                              AudioUnitElement element, UInt32& outDataSize,
                                              QV_STANDIN_WRITABLE& outWritable);
    virtual QV_STANDIN_STATUS GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                          AudioUnitElement element, void* outData);
    virtual QV_STANDIN_STATUS SaveState(CFPropertyListRef* outData);
    virtual QV_STANDIN_STATUS RestoreState(CFPropertyListRef data);
    virtual OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                            UInt32 frames);

    bool HasInput(AudioUnitElement element);
    QV_STANDIN_ELEMENT_ACCESS
};

class AUEffectBase : public AUBase {
public:
    explicit AUEffectBase(AudioComponentInstance instance, bool processesInPlace = true);
    bool CanScheduleParameters() const override;
    bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) override;
    virtual OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& inBuffer,
                                        AudioBufferList& outBuffer, UInt32 frames);
};

class MusicDeviceBase : public AUBase {
public:
    MusicDeviceBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs,
                    UInt32 numGroups = 0);
    virtual OSStatus HandleNoteOn(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 startFrame);
    virtual OSStatus HandleNoteOff(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 startFrame);
    virtual OSStatus StartNote(MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                               NoteInstanceID* outNoteInstanceID, UInt32 offsetSampleFrame,
                               const MusicDeviceNoteParams& params) = 0;
    virtual OSStatus StopNote(MusicDeviceGroupID group, NoteInstanceID noteInstanceID,
                              UInt32 offsetSampleFrame) = 0;
};

// The real factories return the component's plug-in interface; these hand
// back the new object as its base, for the format harness to look at.
template <typename Implementor>
class AUBaseFactory {
public:
    static void* Factory(const AudioComponentDescription* /*description*/) {
        // The object is built with a null component instance, so the implementor's constructor has
        // to accept one. The cast to AUBase comes before the conversion to void*, since the
        // receiver must cast back to exactly that type. The caller owns the new object.
        return static_cast<AUBase*>(new Implementor(nullptr));
    }
};

template <typename Implementor>
class AUMusicDeviceFactory {
public:
    static void* Factory(const AudioComponentDescription* /*description*/) {
        // As in AUBaseFactory, the address handed out is that of the AUBase part, so one harness
        // can treat effects and instruments alike.
        return static_cast<AUBase*>(new Implementor(nullptr));
    }
};
