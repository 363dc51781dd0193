/*
 * Gives a plug-in the types it needs to describe itself, process audio, hold parameters and show a
 * view. Description runs downwards: a collection makes effect descriptors, these make component
 * descriptors, and these make property maps, each filled in and then handed over through an Add
 * call. At run time the parameter side registers packets by parameter id and port, and a port is
 * the index of a field in the context that the process callback receives. Most non-virtual members
 * have no body here, so a program that uses them must link definitions.
 */
#pragma once

// Stand-in for the AAX SDK, written from what the generated entry source
// expects of it so that its AAX section can be compiled where the SDK is not
// at hand. Declarations, and templates that hand on to declared functions;
// the format harness defines those as recording fakes.

#include <cstddef>
#include <cstdint>
#include <functional>

#define AAX_CALLBACK
// Turns a member's place into a slot number by counting pointer-sized steps: with 8-byte pointers,
// a member at offset 16 has index 2. This holds only if the context's members are pointer-sized;
// two 4-byte members side by side could share one index.
#define AAX_FIELD_INDEX(contextType, member)                                                                 \
    (static_cast<AAX_CFieldIndex>(offsetof(contextType, member) / sizeof(void*)))

using AAX_Result = int32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CParamID = const char*;
using AAX_CPropertyValue = int32_t;
using AAX_CProcPtrID = int32_t;
using AAX_CSelector = uint32_t;

constexpr AAX_Result AAX_SUCCESS = 0;
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20001;

// These ids go with the pointer given to AddProcPtr. That pointer arrives as void*, so the id is
// what tells the receiver which kind of function to cast it back to.
constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectParameters = 0;
constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectGUI = 1;

// Declared without a value, so exactly one source file of the linked program has to define it.
extern const AAX_CParamID cDefaultMasterBypassID;

// Each category is a bit of its own, so several can be joined: EQ | Dynamics is 1 | 2 = 3. The
// joined value is an integer and not an enumerator, which is why AddCategory takes a uint32_t.
enum AAX_EPlugInCategory : uint32_t {
    AAX_ePlugInCategory_None = 0,
    AAX_ePlugInCategory_EQ = 1u << 0,
    AAX_ePlugInCategory_Dynamics = 1u << 1,
    AAX_ePlugInCategory_PitchShift = 1u << 2,
    AAX_ePlugInCategory_Reverb = 1u << 3,
    AAX_ePlugInCategory_Delay = 1u << 4,
    AAX_ePlugInCategory_Modulation = 1u << 5,
    AAX_ePlugInCategory_Harmonic = 1u << 6,
    AAX_ePlugInCategory_NoiseReduction = 1u << 7,
    AAX_ePlugInCategory_Dither = 1u << 8,
    AAX_ePlugInCategory_SoundField = 1u << 9,
    AAX_ePlugInCategory_SWGenerators = 1u << 11,
    AAX_EPlugInCategory_Effect = 1u << 13,
};

// The values count up from 0 by position and are not channel counts: Mono is 0 and Stereo is 1. An
// entry put in the middle would renumber those after it.
enum AAX_EStemFormat : int32_t {
    AAX_eStemFormat_Mono,
    AAX_eStemFormat_Stereo,
    AAX_eStemFormat_LCR,
    AAX_eStemFormat_LCRS,
    AAX_eStemFormat_5_0,
    AAX_eStemFormat_5_1,
    AAX_eStemFormat_7_0_SDDS,
    AAX_eStemFormat_7_1_SDDS,
    AAX_eStemFormat_7_1_4,
};

// Keys for AddProperty. Each value travels as a 32-bit integer, so stem formats and flags pass
// through the same call.
enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID,
    AAX_eProperty_ProductID,
    AAX_eProperty_PlugInID_Native,
    AAX_eProperty_PlugInID_AudioSuite,
    AAX_eProperty_InputStemFormat,
    AAX_eProperty_OutputStemFormat,
    AAX_eProperty_CanBypass,
    AAX_eProperty_UsesClientGUI,
};

enum AAX_EMIDINodeType : int32_t { AAX_eMIDINodeType_LocalInput };
enum AAX_EResourceType : int32_t { AAX_eResourceType_PageTable };
enum AAX_EParameterType : int32_t { AAX_eParameterType_Discrete, AAX_eParameterType_Continuous };
enum AAX_EComponentInstanceInitAction : int32_t {
    AAX_eComponentInstanceInitAction_AddingNewInstance,
    AAX_eComponentInstanceInitAction_RemovingInstance,
};
enum AAX_EPrivateDataOptions : uint32_t { AAX_ePrivateDataOptions_DefaultOptions = 0 };
enum AAX_EDataInPortType : int32_t { AAX_eDataInPortType_Buffered };

struct AAX_Point {
    float vert = 0;
    float horz = 0;
};

struct AAX_CMidiPacket {
    uint32_t mTimestamp;
    uint32_t mLength;
    unsigned char mData[4];
    bool mIsImmediate;
};

// A plain view of packets: it has no destructor and does not free mBuffer.
struct AAX_CMidiStream {
    uint32_t mBufferSize;
    AAX_CMidiPacket* mBuffer;
};

class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
};

class AAX_IString {
public:
    virtual ~AAX_IString() = default;
};

class AAX_CString : public AAX_IString {
public:
    // Not explicit, so a literal converts to AAX_CString. It does not convert to the abstract
    // AAX_IString that AAX_CParameter takes, so the caller must write AAX_CString there.
    AAX_CString(const char* text);
    const char* CString() const;
};

class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
};

// Ties the fields of a context to what they carry. Each Add call takes a field index as
// AAX_FIELD_INDEX computes it, so the context's layout and these calls must change together.
class AAX_IComponentDescriptor {
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSampleRate(AAX_CFieldIndex field) = 0;
    // Default arguments of a virtual method come from the static type, so a call through this
    // class uses Buffered whatever default an override declares.
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize,
                                     AAX_EDataInPortType type = AAX_eDataInPortType_Buffered) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char name[],
                                   uint32_t channelMask) = 0;
    virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize,
                                      uint32_t options = AAX_ePrivateDataOptions_DefaultOptions) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() const = 0;

    // Context is deduced from process, and an init callback must take the same Context or the call
    // does not compile. The types are lost in the casts to void*, so whoever calls these pointers
    // must first cast them back to the exact signatures. A callback left out arrives as null.
    template <typename Context>
    AAX_Result AddProcessProc_Native(void(AAX_CALLBACK* process)(Context* const begin[], const void* end),
                                     AAX_IPropertyMap* properties = nullptr,
                                     int32_t(AAX_CALLBACK* init)(const Context*,
                                                                 AAX_EComponentInstanceInitAction) = nullptr,
                                     int32_t(AAX_CALLBACK* background)() = nullptr,
                                     AAX_CSelector* outId = nullptr) {
        return AddProcessProcNative(reinterpret_cast<void*>(process), properties,
                                    reinterpret_cast<void*>(init), reinterpret_cast<void*>(background),
                                    outId);
    }

protected:
    // A member template cannot be virtual, so implementations override this untyped form and
    // callers reach it through the template above.
    virtual AAX_Result AddProcessProcNative(void* process, AAX_IPropertyMap* properties, void* init,
                                            void* background, AAX_CSelector* outId) = 0;
};

// Making a component does not register it: NewComponentDescriptor returns an object to fill, and
// AddComponent then takes it.
class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() = default;
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t categories) = 0;
    virtual AAX_Result AddProcPtr(void* procPtr, AAX_CProcPtrID id) = 0;
    virtual AAX_Result AddResourceInfo(AAX_EResourceType type, const char* info) = 0;
};

// Follows the same pattern one level up: NewDescriptor returns an effect to fill, and AddEffect
// registers it under its id.
class AAX_ICollection {
public:
    virtual ~AAX_ICollection() = default;
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};

// Carries only the value type. AAX_CParameter<T> accepts a taper for the same T, so a float taper
// on a bool parameter fails to compile.
template <typename T>
class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
};

template <typename T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
};

template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {};

// RealPrecision belongs to this type but not to its base, so tapers of different precision fit the
// same AAX_CParameter<T>.
template <typename T, int RealPrecision = 1000>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minValue = 0, T maxValue = 1);
};

template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    // The text for false comes first; swapped arguments would still compile and show the states
    // reversed.
    AAX_CBinaryDisplayDelegate(const char* falseString, const char* trueString);
};

// Precision and spacing are template arguments, so an object of this type is made without
// constructor arguments.
template <typename T, uint32_t Precision = 2, uint32_t SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {};

class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;
    virtual void SetNumberOfSteps(uint32_t steps) = 0;
    virtual void SetType(AAX_EParameterType type) = 0;
    // The number comes back through the pointer and the result reports success, so check the
    // result before using the number.
    virtual bool GetValueAsFloat(float* value) const = 0;
};

template <typename T>
class AAX_CParameter : public AAX_IParameter {
public:
    AAX_CParameter(AAX_CParamID id, const AAX_IString& name, T defaultValue,
                   const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                   bool automatable);
    void SetNumberOfSteps(uint32_t steps) override;
    void SetType(AAX_EParameterType type) override;
    bool GetValueAsFloat(float* value) const override;
};

class AAX_CParameterManager {
public:
    void AddParameter(AAX_IParameter* parameter);
    AAX_IParameter* GetParameterByID(AAX_CParamID id);
    // The const overload lets a const method look up a parameter and read it, but not change its
    // steps or type.
    const AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
};

// Wraps a pointer it does not own. GetPtr casts without a check, so T must be the type the port
// was declared to carry; a null pointer stays null.
class AAX_CPacket {
public:
    explicit AAX_CPacket(void* data = nullptr) : mData(data) {}
    template <typename T>
    T* GetPtr() {
        return static_cast<T*>(mData);
    }

private:
    void* mData;
};

class AAX_CPacketDispatcher {
public:
    using Handler = std::function<AAX_Result(AAX_CPacket&)>;
    AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex port);
    // Binds a member function to its object in a lambda. The lambda holds worker as a plain
    // pointer, so worker must live as long as the handler can be called. The other overload takes
    // no handler.
    template <typename Worker>
    AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex port, Worker* worker,
                              AAX_Result (Worker::*handler)(AAX_CPacket&)) {
        return RegisterPacketHandler(
            id, port, [worker, handler](AAX_CPacket& packet) { return (worker->*handler)(packet); });
    }
    AAX_Result RegisterPacketHandler(AAX_CParamID id, AAX_CFieldIndex port, Handler handler);
};

class AAX_IEffectParameters {
public:
    virtual ~AAX_IEffectParameters() = default;
    virtual AAX_Result EffectInit() = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
};

// Leaves EffectInit pure, so this class cannot be instantiated and a plug-in's subclass must
// define it. The protected managers are there for that subclass to add its parameters and packet
// handlers.
class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
    AAX_Result TouchParameter(AAX_CParamID id) override;
    AAX_Result ReleaseParameter(AAX_CParamID id) override;

protected:
    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
};

class AAX_IEffectGUI {
public:
    virtual ~AAX_IEffectGUI() = default;
};

// A subclass must supply the three view methods, while GetViewSize and ParameterUpdated can be
// left as they are.
class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    virtual AAX_Result GetViewSize(AAX_Point* oEffectViewSize) const;
    virtual AAX_Result ParameterUpdated(AAX_CParamID paramId);

protected:
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;
    // The container comes back untyped, so the caller casts it to the platform's own view type.
    void* GetViewContainerPtr();
    // Returns the interface only; reaching members of the plug-in's own parameter class takes a
    // downcast.
    AAX_IEffectParameters* GetEffectParameters();
};

// The description entry the AAX library calls; the plug-in defines it.
AAX_Result GetEffectDescriptions(AAX_ICollection* outCollection);
