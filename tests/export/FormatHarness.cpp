// Runs the AAX or Audio Unit section of a generated entry source against the
// stand-in SDK headers, whose declared functions are defined here as
// recording fakes. Built once with QV_FORMAT_AAX and once with QV_FORMAT_AU.
//
//   format_harness aax   description, parameters, packets and processing
//   format_harness au    factory, parameters, state and rendering

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "PluginEntry.cpp"

namespace {

// Compiles the generated PluginEntry.cpp into this source, so its constants and classes can be
// checked directly, and defines the SDK functions it calls. The preprocessor selects one of two
// separate programs. For AAX, the fakes write to global maps and a text log, which Describe,
// Parameters and Process compare with the entry's constants. For Audio Units, a small
// CoreFoundation and minimal base classes carry the state and the audio buffers. Check adds up
// failures in this counter, and main turns it into exit status 0 or 1.
int failures = 0;

// Records a failure and carries on. A caller whose next lines index into something the check was
// about has to return by itself.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

} // namespace

#if defined(QV_FORMAT_AAX)

const AAX_CParamID cDefaultMasterBypassID = "MasterBypassID";

namespace {

// Holds the text of each AAX_CString under the object's address. A later string built at the same
// address replaces the entry in its constructor.
std::map<const AAX_CString*, std::string> gStrings;

struct FakeParameter {
    std::string id;
    std::string name;
    double defaultValue = 0;
    double minValue = 0;
    double maxValue = 0;
    uint32_t steps = 0;
    // No type has been set yet; Parameters expects SetType to have replaced this.
    int type = -1;
    float value = 0;
    // Cleared by a test to make GetValueAsFloat fail for this one parameter.
    bool readable = true;
};
std::map<const AAX_IParameter*, FakeParameter> gParameters;
// Keeps the order of the AddParameter calls, which the map sorted by address loses: the bypass is
// expected at 0 and plug-in parameter i at i + 1.
std::vector<const AAX_IParameter*> gParameterOrder;
// The range of the delegate built last. Delegates are constructed before the parameter that
// receives them, so the AAX_CParameter constructor finds its own range here without asking the
// delegate for it.
double gLastTaperMin = 0;
double gLastTaperMax = 0;

struct Registration {
    std::string id;
    AAX_CFieldIndex port;
    // Empty when the packet was registered without a handler, as is expected of the bypass.
    AAX_CPacketDispatcher::Handler handler;
};
std::vector<Registration> gRegistrations;

} // namespace

AAX_CString::AAX_CString(const char* text) {
    gStrings[this] = text ? text : "";
}
const char* AAX_CString::CString() const {
    // The pointer stays usable because map nodes do not move when others are inserted; it ends
    // when this entry's text is replaced. An address without an entry gets an empty one.
    return gStrings[this].c_str();
}

// The template members are defined after the entry source that uses them, but in the same
// translation unit, which is enough for them to be instantiated.
template <typename T, int RealPrecision>
AAX_CLinearTaperDelegate<T, RealPrecision>::AAX_CLinearTaperDelegate(T minValue, T maxValue) {
    gLastTaperMin = static_cast<double>(minValue);
    gLastTaperMax = static_cast<double>(maxValue);
}

template <typename T>
AAX_CBinaryDisplayDelegate<T>::AAX_CBinaryDisplayDelegate(const char*, const char*) {
    // A two-state display implies the range 0 to 1.
    gLastTaperMin = 0;
    gLastTaperMax = 1;
}

template <typename T>
AAX_CParameter<T>::AAX_CParameter(AAX_CParamID id, const AAX_IString& name, T defaultValue,
                                  const AAX_ITaperDelegate<T>&, const AAX_IDisplayDelegate<T>&, bool) {
    FakeParameter p;
    p.id = id;
    // The name arrives as the interface type. Any other implementation of it is recorded as an
    // empty name, which then fails the name check.
    const auto* text = dynamic_cast<const AAX_CString*>(&name);
    p.name = text ? text->CString() : "";
    p.defaultValue = static_cast<double>(defaultValue);
    p.value = static_cast<float>(defaultValue);
    p.minValue = gLastTaperMin;
    p.maxValue = gLastTaperMax;
    gParameters[this] = p;
}
template <typename T>
void AAX_CParameter<T>::SetNumberOfSteps(uint32_t steps) {
    gParameters[this].steps = steps;
}
template <typename T>
void AAX_CParameter<T>::SetType(AAX_EParameterType type) {
    gParameters[this].type = type;
}
template <typename T>
bool AAX_CParameter<T>::GetValueAsFloat(float* value) const {
    const FakeParameter& p = gParameters[this];
    // On failure the output is left untouched, so the caller has to bring its own fallback.
    if (!p.readable) return false;
    *value = p.value;
    return true;
}

void AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
    gParameterOrder.push_back(parameter);
}
// Finds the first parameter added under this id, or null. The order list stores const pointers,
// hence the cast back.
AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) {
    for (const AAX_IParameter* p : gParameterOrder)
        if (gParameters[p].id == id) return const_cast<AAX_IParameter*>(p);
    return nullptr;
}
const AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
    return const_cast<AAX_CParameterManager*>(this)->GetParameterByID(id);
}

// An empty handler marks the direct registration; the overload below stores the function that
// fills the packet.
AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex port) {
    gRegistrations.push_back({id, port, nullptr});
    return AAX_SUCCESS;
}
AAX_Result AAX_CPacketDispatcher::RegisterPacketHandler(AAX_CParamID id, AAX_CFieldIndex port,
                                                        Handler handler) {
    gRegistrations.push_back({id, port, std::move(handler)});
    return AAX_SUCCESS;
}

// The base-class calls report success and store nothing, and this one leaves its output value as
// it was.
AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID, double*) const {
    return AAX_SUCCESS;
}
AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID, double) {
    return AAX_SUCCESS;
}
AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID) {
    return AAX_SUCCESS;
}
AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID) {
    return AAX_SUCCESS;
}

namespace {

bool Contains(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

std::string FileNamePagesXml() {
    return std::string(kPluginFileName) + "Pages.xml";
}

// Every description fake appends one line of text here, in call order. The checks rebuild the
// whole line, so the wording of a fake and of its check must change together.
std::vector<std::string> gLog;

struct FakePropertyMap : AAX_IPropertyMap {
    AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override {
        gLog.push_back("property " + std::to_string(property) + " " + std::to_string(value));
        return AAX_SUCCESS;
    }
};

struct FakeComponent : AAX_IComponentDescriptor {
    // Mutable because NewPropertyMap is const but hands out a writable map. It is the same map on
    // each call, so AddProcessProcNative can recognise it by address.
    mutable FakePropertyMap properties;
    AAX_Result AddAudioIn(AAX_CFieldIndex f) override { return Log("audio in", f); }
    AAX_Result AddAudioOut(AAX_CFieldIndex f) override { return Log("audio out", f); }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex f) override { return Log("buffer length", f); }
    AAX_Result AddSampleRate(AAX_CFieldIndex f) override { return Log("sample rate", f); }
    AAX_Result AddDataInPort(AAX_CFieldIndex f, uint32_t size, AAX_EDataInPortType) override {
        return Log("data in " + std::to_string(size), f);
    }
    AAX_Result AddMIDINode(AAX_CFieldIndex f, AAX_EMIDINodeType, const char name[], uint32_t mask) override {
        return Log(std::string("midi ") + name + " " + std::to_string(mask), f);
    }
    AAX_Result AddPrivateData(AAX_CFieldIndex f, int32_t size, uint32_t) override {
        return Log("private " + std::to_string(size), f);
    }
    AAX_IPropertyMap* NewPropertyMap() const override { return &properties; }
    AAX_Result AddProcessProcNative(void* process, AAX_IPropertyMap* map, void* init, void*,
                                    AAX_CSelector*) override {
        // Each word appears only when its argument is right: a missing init routine gives "process
        // proc map", which no longer matches the expected "process proc map init".
        gLog.push_back(std::string("process") + (process ? " proc" : "") +
                       (map == &properties ? " map" : "") + (init ? " init" : ""));
        return AAX_SUCCESS;
    }
    static AAX_Result Log(const std::string& what, AAX_CFieldIndex f) {
        gLog.push_back(what + " @" + std::to_string(f));
        return AAX_SUCCESS;
    }
};

struct FakeDescriptor : AAX_IEffectDescriptor {
    FakeComponent component;
    // Result of AddName, changed by a test to make one step in the middle of the description fail.
    AAX_Result failName = AAX_SUCCESS;
    AAX_IComponentDescriptor* NewComponentDescriptor() override { return &component; }
    AAX_Result AddComponent(AAX_IComponentDescriptor* c) override {
        // The question mark records a component that did not come from NewComponentDescriptor.
        gLog.push_back(c == &component ? "component" : "component?");
        return AAX_SUCCESS;
    }
    AAX_Result AddName(const char* name) override {
        gLog.push_back(std::string("name ") + name);
        return failName;
    }
    AAX_Result AddCategory(uint32_t categories) override {
        gLog.push_back("category " + std::to_string(categories));
        return AAX_SUCCESS;
    }
    AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) override {
        // The suffix keeps a null routine from matching the plain "proc" line with the same id.
        gLog.push_back("proc " + std::to_string(id) + (proc ? "" : " null"));
        return AAX_SUCCESS;
    }
    AAX_Result AddResourceInfo(AAX_EResourceType, const char* info) override {
        gLog.push_back(std::string("resource ") + info);
        return AAX_SUCCESS;
    }
};

struct FakeCollection : AAX_ICollection {
    FakeDescriptor descriptor;
    bool giveDescriptor = true;
    AAX_IEffectDescriptor* NewDescriptor() override { return giveDescriptor ? &descriptor : nullptr; }
    AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor*) override {
        gLog.push_back(std::string("effect ") + id);
        return AAX_SUCCESS;
    }
    AAX_Result SetManufacturerName(const char* name) override {
        gLog.push_back(std::string("manufacturer ") + name);
        return AAX_SUCCESS;
    }
    AAX_Result AddPackageName(const char* name) override {
        gLog.push_back(std::string("package ") + name);
        return AAX_SUCCESS;
    }
    AAX_Result SetPackageVersion(uint32_t version) override {
        gLog.push_back("version " + std::to_string(version));
        return AAX_SUCCESS;
    }
};

struct FakeMidiNode : AAX_IMIDINode {
    AAX_CMidiStream stream{0, nullptr};
    AAX_CMidiStream* GetNodeBuffer() override { return &stream; }
};

// Runs the description three times: complete, without a descriptor, and with one failing step. The
// log is cleared before the first two; the third is judged by its result alone.
void Describe() {
    FakeCollection collection;
    gLog.clear();
    Check(GetEffectDescriptions(&collection) == AAX_SUCCESS, "the description succeeds");
    Check(Contains(gLog, std::string("name ") + kPluginName), "the name is added");
    Check(Contains(gLog, std::string("effect ") + kPluginId), "the effect is added under the plug-in id");
    Check(Contains(gLog, "resource " + FileNamePagesXml()), "the page tables are named after the plug-in");
    Check(Contains(gLog, "proc " + std::to_string(kAAX_ProcPtrID_Create_EffectParameters)),
          "parameters factory");
    Check(!Contains(gLog, "proc " + std::to_string(kAAX_ProcPtrID_Create_EffectGUI)), "no editor on Linux");
    Check(Contains(gLog, "process proc map init"), "the process routine with its properties and init");
    // The 4 is the size in bytes of the 32-bit bypass value.
    Check(Contains(gLog, "data in 4 @" + std::to_string(ePortBypass)), "the bypass port");
    Check(Contains(gLog, "data in " + std::to_string(sizeof(QvAaxCoefs)) + " @" + std::to_string(ePortCoefs)),
          "the packet port");
    // The mask 65535 has all 16 bits set, one for each MIDI channel.
    const bool midi = Contains(gLog, "midi MIDI In 65535 @" + std::to_string(eFieldMidiIn));
    const bool voice = Contains(gLog, "private " + std::to_string(sizeof(TemplateSynth)) + " @" +
                                          std::to_string(ePortSynth));
    Check(midi == (kIsSynth || kMidiInput), "a MIDI node only for a synth or MIDI input");
    Check(voice == (kIsSynth || kMidiInput), "the voice only for a synth or MIDI input");
    // The log prints property values as signed numbers, so an id with its top bit set appears
    // negative and has to be cast the same way here.
    Check(Contains(gLog, "property " + std::to_string(AAX_eProperty_PlugInID_Native) + " " +
                             std::to_string(static_cast<int32_t>(kAaxPlugInIdNative))),
          "the native id");
    Check(Contains(gLog, "manufacturer " + std::string(kPluginVendor)), "the manufacturer");
    Check(Contains(gLog, "package " + std::string(kPluginName)), "the package name");

    // Without a descriptor the package is still described, and the result
    // is the null-object error.
    FakeCollection empty;
    empty.giveDescriptor = false;
    gLog.clear();
    Check(GetEffectDescriptions(&empty) == AAX_ERROR_NULL_OBJECT,
          "no descriptor gives the null-object error");
    Check(Contains(gLog, "manufacturer " + std::string(kPluginVendor)) && !gLog.empty() &&
              gLog.back().rfind("version ", 0) == 0,
          "the package data are set without a descriptor");

    // A failed step is the result even when later steps succeed.
    FakeCollection failing;
    // Differs from AAX_SUCCESS and from the null-object error tested above, so the result can be
    // traced to AddName.
    failing.descriptor.failName = -7;
    Check(GetEffectDescriptions(&failing) == -7, "the first failure is the result");
}

void Parameters() {
    gParameters.clear();
    gParameterOrder.clear();
    gRegistrations.clear();
    QvAaxParameters parameters;
    Check(parameters.EffectInit() == AAX_SUCCESS, "EffectInit succeeds");
    Check(gParameterOrder.size() == kNumParams + 1, "the bypass and every parameter");
    // Everything below indexes the order list by i + 1 and needs the full count.
    if (gParameterOrder.size() != kNumParams + 1) return;
    const FakeParameter& bypass = gParameters[gParameterOrder[0]];
    Check(bypass.id == cDefaultMasterBypassID && bypass.name == "Master Bypass" && bypass.steps == 2 &&
              bypass.type == AAX_eParameterType_Discrete,
          "the master bypass");
    std::vector<std::string> ids;
    for (uint32_t i = 0; i < kNumParams; ++i) {
        const FakeParameter& p = gParameters[gParameterOrder[i + 1]];
        Check(p.name == kParamNames[i], std::string("name of ") + kParamNames[i]);
        // The recorded default passed through a float, so the constant is rounded the same way:
        // 0.1 as a double would not equal 0.1 as a float.
        Check(p.defaultValue == static_cast<float>(kParamDefaults[i]),
              std::string("default of ") + kParamNames[i]);
        Check(p.minValue == static_cast<float>(kParamMins[i]) &&
                  p.maxValue == static_cast<float>(kParamMaxs[i]),
              std::string("range of ") + kParamNames[i]);
        Check(p.type == AAX_eParameterType_Continuous, "continuous");
        Check(std::find(ids.begin(), ids.end(), p.id) == ids.end(), "unique id " + p.id);
        ids.push_back(p.id);
    }
    // Applies only to an entry with exactly two parameters of the same name: two called "Gain"
    // must get the ids "Gain" and "Gain 2", while both displayed names stay "Gain".
    if (kNumParams == 2 && std::strcmp(kParamNames[0], kParamNames[1]) == 0)
        Check(ids[1] == std::string(kParamNames[1]) + " 2", "a repeated name gets a number: " + ids[1]);

    Check(!gRegistrations.empty() && gRegistrations[0].port == ePortBypass && !gRegistrations[0].handler,
          "the bypass goes straight to its port");
    Check(gRegistrations.size() == kNumParams + 1, "one packet registration per parameter");
    // Without a parameter there is no packet handler to call, and without the handler the rest
    // cannot run.
    if (kNumParams == 0 || gRegistrations.size() < 2 || !gRegistrations[1].handler) return;
    for (size_t i = 1; i < gRegistrations.size(); ++i)
        Check(gRegistrations[i].id == ids[i - 1] && gRegistrations[i].port == ePortCoefs &&
                  gRegistrations[i].handler,
              "the packet of " + ids[i - 1]);
    Check(gRegistrations[1].port == ePortCoefs, "the packet port");

    // Values out of range, or unreadable, never reach the algorithm.
    gParameters[gParameterOrder[1]].value = static_cast<float>(kParamMaxs[0]) + 10.0f;
    // The second parameter can no longer be read, while the first was just set 10 above its
    // maximum.
    if (kNumParams > 1) gParameters[gParameterOrder[2]].readable = false;
    QvAaxCoefs coefs{};
    AAX_CPacket packet(&coefs);
    // One handler call has to fill the whole packet: mValues[1] is checked below although only the
    // first parameter's handler runs. With a maximum of 2, the value 12 must arrive as 2.
    gRegistrations[1].handler(packet);
    Check(coefs.mValues[0] == static_cast<float>(kParamMaxs[0]), "a value above the range is clamped");
    if (kNumParams > 1)
        Check(coefs.mValues[1] == static_cast<float>(kParamDefaults[1]),
              "an unreadable value is the default");
}

// Initialises one instance in raw memory, then renders blocks with different MIDI, bypass and
// length. Which checks run depends at compile time on kIsSynth and kMidiInput.
void Process() {
    constexpr uint32_t kFrames = 64;
    std::vector<float> in(kAaxInputs * kFrames, 0.5f);
    // The value -9 marks samples the process routine has not written; none of the expected results
    // equals it.
    std::vector<float> out(kAaxOutputs * kFrames, -9.0f);
    float* ins[16] = {};
    float* outs[16] = {};
    for (uint32_t c = 0; c < kAaxInputs; ++c) ins[c] = in.data() + c * kFrames;
    for (uint32_t c = 0; c < kAaxOutputs; ++c) outs[c] = out.data() + c * kFrames;
    int32_t bypass = 0;
    int32_t frames = kFrames;
    float sampleRate = 48000.0f;
    QvAaxCoefs coefs{};
    // A gain of 2 turns the input of 0.5 into 1.0, which tells processed output from bypassed
    // input.
    coefs.mValues[0] = 2.0f;
    FakeMidiNode midi;
    alignas(TemplateSynth) unsigned char voiceBytes[sizeof(TemplateSynth)];
    // The storage begins as a byte pattern instead of zeros, so a silent voice after the init call
    // shows that the init really set it up.
    std::memset(voiceBytes, 0xA5, sizeof voiceBytes);
    // The context holds pointers to these locals, so changing bypass, frames or midi.stream
    // between runs takes effect in the next block.
    QvAaxContext context{
        &bypass,    &coefs, ins, outs, &frames, &midi, reinterpret_cast<TemplateSynth*>(voiceBytes),
        &sampleRate};
    Check(QvAaxInstanceInit(&context, AAX_eComponentInstanceInitAction_AddingNewInstance) == AAX_SUCCESS,
          "init");
    TemplateSynth* voice = context.mSynthP;
    if constexpr (kIsSynth || kMidiInput) {
        Check(!voice->gate && voice->phase == 0.0, "a new instance's voice is silent");
    } else {
        Check(std::all_of(voiceBytes, voiceBytes + sizeof voiceBytes,
                          [](unsigned char b) { return b == 0xA5; }),
              "an effect without MIDI leaves the undescribed voice field alone");
    }
    // The routine takes its instances as a begin and an end pointer; this range holds one.
    QvAaxContext* instances[] = {&context};
    auto run = [&] {
        std::fill(out.begin(), out.end(), -9.0f);
        QvAaxProcess(instances, instances + 1);
    };

    if constexpr (kIsSynth) {
        // Status 0x91 is a note-on whose low four bits count channels from 0, so 1 means channel
        // 2. The data are note 69 at the full velocity of 127.
        AAX_CMidiPacket on{0, 3, {0x91, 69, 127, 0}, false};
        midi.stream = {1, &on};
        bypass = 1;
        run();
        // Emptied so that later blocks do not deliver the same note again. The voice has to keep
        // its gate without a new event.
        midi.stream = {0, nullptr};
        Check(voice->gate, "a note-on on channel 2 starts the voice");
        bool sounds = false;
        for (uint32_t i = 0; i < kFrames; ++i) sounds |= out[i] != 0.0f;
        Check(sounds, "a synth plays while bypassed");
        if (kAaxOutputs > 1)
            Check(std::equal(out.begin(), out.begin() + kFrames, out.begin() + kFrames),
                  "every output the same");
        // By the MIDI standard a note-on with velocity 0 is a note-off. Note and channel both
        // differ from those of the starting note, so the voice must release on either.
        AAX_CMidiPacket off{0, 3, {0x90, 50, 0, 0}, false};
        midi.stream = {1, &off};
        run();
        Check(!voice->gate, "a note-on with velocity 0 releases the voice");
        midi.stream = {0, nullptr};
        // Silence is asked only of the block after the release, not of the one that carried it.
        run();
        Check(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }), "then it is silent");
    } else {
        run();
        Check(std::all_of(out.begin(), out.end(), [](float s) { return s == 1.0f; }), "input times the gain");
        bypass = 1;
        run();
        Check(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.5f; }),
              "bypass passes the input");
        if constexpr (kMidiInput) {
            // Bypass is still 1 here, so the notes have to reach the voice even while the audio is
            // passed through.
            AAX_CMidiPacket on{0, 3, {0x90, 60, 64, 0}, false};
            midi.stream = {1, &on};
            run();
            Check(voice->gate, "a MIDI effect's voice takes notes");
            midi.stream = {0, nullptr};
        }
        bypass = 0;
        // With no frames to render, the -9 written by run has to remain in every output sample.
        frames = 0;
        run();
        Check(std::all_of(out.begin(), out.end(), [](float s) { return s == -9.0f; }),
              "an empty block writes nothing");
    }
}

} // namespace

int main() {
    Describe();
    Parameters();
    // The fake manager only recorded the pointers and QvAaxParameters is gone by now, so the
    // harness deletes the parameters itself. Process does not use them.
    for (const AAX_IParameter* p : gParameterOrder) delete p;
    Process();
    if (failures == 0) std::printf("aax: ok\n");
    return failures == 0 ? 0 : 1;
}

#elif defined(QV_FORMAT_AU)

// A little CoreFoundation: reference-counted strings, numbers, arrays and
// dictionaries, enough for the state's class-info dictionary.
struct QvStandInCFObject {
    CFTypeID type;
    // A new object belongs to its creator, who owes one CFRelease; a container adds a reference of
    // its own.
    long references = 1;
    std::string text;
    double number = 0;
    std::vector<const void*> items;
    // Keys are kept as text, not as objects, so a key may be released as soon as the entry is set.
    std::vector<std::pair<std::string, const void*>> entries;
    // Virtual because CFRelease deletes every kind of object through this base.
    virtual ~QvStandInCFObject() = default;
};
struct __CFAllocator {};
struct __CFString : QvStandInCFObject {};
struct __CFNumber : QvStandInCFObject {};
struct __CFArray : QvStandInCFObject {};
struct __CFDictionary : QvStandInCFObject {};

namespace {

enum : CFTypeID { kStringType = 1, kNumberType, kArrayType, kDictionaryType };
// Make counts up and CFRelease counts down when it deletes, so a leaked reference leaves a number
// above 0 at the end of main.
long gLiveObjects = 0;

const QvStandInCFObject* Object(const void* ref) {
    // The cast from an untyped pointer relies on the base lying at the start of each object, so
    // the CF structs should keep this single base.
    return static_cast<const QvStandInCFObject*>(ref);
}

void Retain(const void* ref) {
    ++const_cast<QvStandInCFObject*>(Object(ref))->references;
}

template <typename T>
T* Make(CFTypeID type) {
    T* object = new T();
    object->type = type;
    ++gLiveObjects;
    return object;
}

} // namespace

const CFAllocatorRef kCFAllocatorDefault = nullptr;
// Only its address is needed: the array functions here ignore the callbacks and retain their
// values in any case.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0};

CFTypeID CFGetTypeID(CFTypeRef object) {
    return Object(object)->type;
}
CFTypeID CFDictionaryGetTypeID() {
    return kDictionaryType;
}
CFTypeID CFArrayGetTypeID() {
    return kArrayType;
}
CFTypeID CFNumberGetTypeID() {
    return kNumberType;
}

// The last release also gives up the container's reference to each item and entry value, which may
// delete those in turn.
void CFRelease(CFTypeRef ref) {
    auto* object = const_cast<QvStandInCFObject*>(Object(ref));
    if (--object->references > 0) return;
    for (const void* item : object->items) CFRelease(item);
    for (const auto& entry : object->entries) CFRelease(entry.second);
    delete object;
    --gLiveObjects;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding) {
    auto* s = Make<__CFString>(kStringType);
    s->text = text;
    return s;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
    auto* n = Make<__CFNumber>(kNumberType);
    // Any type other than double is read as a float, so the caller's value must be one of the two.
    n->number =
        type == kCFNumberDoubleType ? *static_cast<const double*>(value) : *static_cast<const float*>(value);
    return n;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
    // Numbers can be read back only as doubles; for other types the output is left alone.
    if (type != kCFNumberDoubleType) return false;
    *static_cast<double*>(value) = number->number;
    return true;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks*) {
    return Make<__CFArray>(kArrayType);
}
void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
    Retain(value);
    array->items.push_back(value);
}
CFIndex CFArrayGetCount(CFArrayRef array) {
    return static_cast<CFIndex>(array->items.size());
}
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
    return array->items.at(static_cast<size_t>(index));
}

// Compares keys by text, so a newly made key string finds an entry set with another one. The
// result is borrowed: it lasts as long as the dictionary holds it, and the caller does not release
// it.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
    for (const auto& entry : dictionary->entries)
        if (entry.first == Object(key)->text) return entry.second;
    return nullptr;
}
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
    // Retained before the old value is released; otherwise setting the value already stored could
    // delete it first.
    Retain(value);
    for (auto& entry : dictionary->entries) {
        if (entry.first == Object(key)->text) {
            CFRelease(entry.second);
            entry.second = value;
            return;
        }
    }
    dictionary->entries.emplace_back(Object(key)->text, value);
}

// The SDK base classes: elements with buffers the harness fills, and a
// class-info dictionary that holds a version number.
#if QV_AU_NEW_API
#define QV_SDK ausdk
#else
#define QV_SDK
#endif

namespace {

// An AudioBufferList with room for two buffers, as hosts allocate it.
struct Buffers {
    std::vector<float> left, right;
    // Starts with the same fields as AudioBufferList, whose array is declared with one buffer, so
    // list() can present it as that type with the second buffer following in memory.
    struct {
        UInt32 mNumberBuffers;
        AudioBuffer mBuffers[2];
    } storage{};
    AudioBufferList& list() { return reinterpret_cast<AudioBufferList&>(storage); }
    // Assigning may move the samples, so the data pointers are set anew each time. Each buffer
    // holds one channel of 4-byte floats: 32 frames make 128 bytes.
    void Make(UInt32 frames, float value) {
        left.assign(frames, value);
        right.assign(frames, value);
        storage.mNumberBuffers = 2;
        storage.mBuffers[0] = {1, frames * 4, left.data()};
        storage.mBuffers[1] = {1, frames * 4, right.data()};
    }
};

Buffers gInput;
Buffers gOutput;
AudioStreamBasicDescription gFormat{44100.0, 2};
// A number neither kind of unit passes on, so the later check shows that the AUBase constructor
// stored its own count.
UInt32 gLastInputs = 99;
QV_SDK::AUInputElement gInputElement;
QV_SDK::AUOutputElement gOutputElement;

} // namespace

OSStatus QV_SDK::AUInputElement::PullInput(AudioUnitRenderActionFlags&, const AudioTimeStamp&,
                                           AudioUnitElement, UInt32) {
    return noErr;
}
// The elements carry no buffers themselves: both lists lead to the globals that Render fills
// beforehand and reads afterwards.
AudioBufferList& QV_SDK::AUInputElement::GetBufferList() {
    return gInput.list();
}
AudioBufferList& QV_SDK::AUOutputElement::GetBufferList() {
    return gOutput.list();
}
const AudioStreamBasicDescription& QV_SDK::AUOutputElement::GetStreamFormat() const {
    return gFormat;
}

QV_SDK::AUBase::AUBase(AudioComponentInstance, UInt32 numInputs, UInt32, UInt32) {
    gLastInputs = numInputs;
}
QV_SDK::AUBase::~AUBase() = default;
// False here, and 1.0 as the tail time below, so that main's expectation of true and 0.0 can be
// met only by overrides in the generated class.
bool QV_SDK::AUBase::SupportsTail() {
    return false;
}
Float64 QV_SDK::AUBase::GetTailTime() {
    return 1.0;
}
QvAuStatus QV_SDK::AUBase::GetParameterList(AudioUnitScope, AudioUnitParameterID*, UInt32& count) {
    count = 0;
    return noErr;
}
// The base refuses with -1 without touching its output, so a success seen by the tests comes from
// the generated class.
QvAuStatus QV_SDK::AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return -1;
}
QvAuStatus QV_SDK::AUBase::GetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                        AudioUnitParameterValue&) {
    return -1;
}
QvAuStatus QV_SDK::AUBase::SetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                        AudioUnitParameterValue, UInt32) {
    return -1;
}
#if QV_AU_NEW_API
using QvStandInWritable = bool;
#else
using QvStandInWritable = Boolean;
#endif
QvAuStatus QV_SDK::AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&,
                                           QvStandInWritable&) {
    return -1;
}
QvAuStatus QV_SDK::AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*) {
    return -1;
}
// Hands the caller a dictionary with one reference to release. The number can be released here
// because the dictionary retained it.
QvAuStatus QV_SDK::AUBase::SaveState(CFPropertyListRef* outData) {
    auto* dictionary = Make<__CFDictionary>(kDictionaryType);
    const double version = 0;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberDoubleType, &version);
    CFStringRef key = CFStringCreateWithCString(nullptr, "version", kCFStringEncodingUTF8);
    CFDictionarySetValue(dictionary, key, number);
    CFRelease(key);
    CFRelease(number);
    *outData = dictionary;
    return noErr;
}
// Accepts only a dictionary with a version entry. The type is tested first, so a string is refused
// before anything looks for entries in it.
QvAuStatus QV_SDK::AUBase::RestoreState(CFPropertyListRef data) {
    CFStringRef key = CFStringCreateWithCString(nullptr, "version", kCFStringEncodingUTF8);
    const bool ok =
        CFGetTypeID(data) == kDictionaryType && CFDictionaryGetValue(static_cast<CFDictionaryRef>(data), key);
    CFRelease(key);
    return ok ? noErr : kAudioUnitErr_InvalidPropertyValue;
}
OSStatus QV_SDK::AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) {
    return noErr;
}
bool QV_SDK::AUBase::HasInput(AudioUnitElement element) {
    // Only input 0 can exist, and only if the unit was constructed with inputs, so an instrument
    // built with none gets false.
    return element == 0 && gLastInputs > 0;
}
#if QV_AU_NEW_API
// The newer interface returns references and the older one pointers, but both lead to the same
// global elements.
QV_SDK::AUInputElement& QV_SDK::AUBase::Input(AudioUnitElement) {
    return gInputElement;
}
QV_SDK::AUOutputElement& QV_SDK::AUBase::Output(AudioUnitElement) {
    return gOutputElement;
}
#else
AUInputElement* AUBase::GetInput(AudioUnitElement) {
    return &gInputElement;
}
AUOutputElement* AUBase::GetOutput(AudioUnitElement) {
    return &gOutputElement;
}
#endif

QV_SDK::AUEffectBase::AUEffectBase(AudioComponentInstance instance, bool) : AUBase(instance, 1, 1) {}
bool QV_SDK::AUEffectBase::CanScheduleParameters() const {
    return false;
}
bool QV_SDK::AUEffectBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) {
    return true;
}
OSStatus QV_SDK::AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList&,
                                                  AudioBufferList&, UInt32) {
    // Fails and writes nothing, so a unit that did not override it would leave the output marker
    // of -9 in place.
    return -1;
}

QV_SDK::MusicDeviceBase::MusicDeviceBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs,
                                         UInt32 numGroups)
    : AUBase(instance, numInputs, numOutputs, numGroups) {}
OSStatus QV_SDK::MusicDeviceBase::HandleNoteOn(UInt8, UInt8, UInt8, UInt32) {
    return -1;
}
OSStatus QV_SDK::MusicDeviceBase::HandleNoteOff(UInt8, UInt8, UInt8, UInt32) {
    return -1;
}

namespace {

using Unit = QV_SDK::AUBase;

// Starts from a state the unit saved itself, since the base refuses one without its version, then
// replaces the parameter list. The caller releases the result.
CFPropertyListRef NumberListState(Unit& unit, const std::vector<double>& values, bool withText = false) {
    CFPropertyListRef state = nullptr;
    unit.SaveState(&state);
    CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (double v : values) {
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberDoubleType, &v);
        CFArrayAppendValue(list, n);
        CFRelease(n);
    }
    // Adds a string that looks like a number, to see that the restore goes by the object's type
    // and not its text.
    if (withText) {
        CFStringRef text = CFStringCreateWithCString(nullptr, "1.0", kCFStringEncodingUTF8);
        CFArrayAppendValue(list, text);
        CFRelease(text);
    }
    CFStringRef key = CFStringCreateWithCString(nullptr, kQvAuStateKey, kCFStringEncodingUTF8);
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(state)), key, list);
    CFRelease(key);
    // The dictionary holds its own reference to the list by now, as the list does to its numbers.
    CFRelease(list);
    return state;
}

// Reads all parameters through the public call, whose ids start at 1, so two snapshots show
// whether a restore changed anything.
std::vector<float> Values(Unit& unit) {
    std::vector<float> out;
    for (uint32_t i = 0; i < kNumParams; ++i) {
        AudioUnitParameterValue v = 0;
        unit.GetParameter(i + 1, kAudioUnitScope_Global, 0, v);
        out.push_back(v);
    }
    return out;
}

void Units() {
    struct Case {
        const char* text;
        AudioUnitParameterUnit unit;
    };
    // The lower-case "db" and the trailing space in "Hz " require an exact match; anything else,
    // the empty text included, is generic.
    const Case cases[] = {
        {"Hz", kAudioUnitParameterUnit_Hertz},        {"dB", kAudioUnitParameterUnit_Decibels},
        {"%", kAudioUnitParameterUnit_Percent},       {"s", kAudioUnitParameterUnit_Seconds},
        {"ms", kAudioUnitParameterUnit_Milliseconds}, {"db", kAudioUnitParameterUnit_Generic},
        {"", kAudioUnitParameterUnit_Generic},        {"Hz ", kAudioUnitParameterUnit_Generic}};
    for (const Case& c : cases) Check(QvAuUnitOf(c.text) == c.unit, std::string("unit of '") + c.text + "'");
}

void Parameters(Unit& unit) {
    UInt32 count = 0;
    // Room for 16 ids, so an entry with more parameters would need a larger array.
    AudioUnitParameterID ids[16] = {};
    unit.GetParameterList(kAudioUnitScope_Global, ids, count);
    Check(count == kNumParams && (kNumParams == 0 || (ids[0] == 1 && ids[kNumParams - 1] == kNumParams)),
          "the parameter list holds ids 1 to kNumParams");
    AudioUnitParameterInfo info{};
    if (kNumParams > 0)
        Check(unit.GetParameterInfo(kAudioUnitScope_Global, 1, info) == noErr &&
                  std::strcmp(info.name, kParamNames[0]) == 0 &&
                  info.flags == (kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable) &&
                  info.defaultValue == static_cast<float>(kParamDefaults[0]) &&
                  info.unit == QvAuUnitOf(kParamUnits[0]),
              "the first parameter's info");
    // Filled with stale data first, so the empty name and zero flags below show that the call
    // cleared the structure.
    std::strcpy(info.name, "stale");
    info.flags = 7;
    const QvAuStatus outside = unit.GetParameterInfo(kAudioUnitScope_Global, kNumParams + 1, info);
    Check(info.name[0] == '\0' && info.flags == 0 &&
              (QV_AU_NEW_API ? outside == kAudioUnitErr_InvalidParameter : outside == noErr),
          "no info past the last parameter");
    unit.GetParameterInfo(1, 1, info);
    Check(info.name[0] == '\0' && info.flags == 0, "no info outside the global scope");

    AudioUnitParameterValue v = 0;
    Check(unit.GetParameter(0, kAudioUnitScope_Global, 0, v) == kAudioUnitErr_InvalidParameter &&
              unit.SetParameter(kNumParams + 1, kAudioUnitScope_Global, 0, 1, 0) ==
                  kAudioUnitErr_InvalidParameter,
          "ids outside 1 to kNumParams are refused");
    const struct {
        double in;
        double out;
    } values[] = {{kParamMaxs[0] + 5, kParamMaxs[0]},
                  {kParamMins[0] - 5, kParamMins[0]},
                  {std::numeric_limits<double>::quiet_NaN(), kParamMins[0]},
                  {(kParamMins[0] + kParamMaxs[0]) / 2, (kParamMins[0] + kParamMaxs[0]) / 2}};
    for (const auto& c : values) {
        if (kNumParams == 0) break;
        // Written with scope 3 and element 5 but read back with the global scope and element 0:
        // both must reach the same parameter. With a range of 0 to 2, the value 7 reads back as 2,
        // and NaN as 0.
        unit.SetParameter(1, 3, 5, static_cast<AudioUnitParameterValue>(c.in), 0);
        unit.GetParameter(1, kAudioUnitScope_Global, 0, v);
        Check(v == static_cast<float>(c.out), "a host value is clamped: " + std::to_string(c.in));
    }
}

// Saves with every parameter at its maximum, moves all to the minimum and restores. Then it feeds
// in faulty lists, each of which must leave the values as they were.
void State(Unit& unit) {
    for (uint32_t i = 0; i < kNumParams; ++i)
        unit.SetParameter(i + 1, kAudioUnitScope_Global, 0, static_cast<float>(kParamMaxs[i]), 0);
    CFPropertyListRef saved = nullptr;
    Check(unit.SaveState(&saved) == noErr && saved, "the state saves");
    const std::vector<float> atSave = Values(unit);
    for (uint32_t i = 0; i < kNumParams; ++i)
        unit.SetParameter(i + 1, kAudioUnitScope_Global, 0, static_cast<float>(kParamMins[i]), 0);
    Check(unit.RestoreState(saved) == noErr && Values(unit) == atSave, "the saved values come back");
    CFRelease(saved);

    const std::vector<float> before = Values(unit);
    // Has to come before the short list, whose size of kNumParams - 1 would wrap around to a huge
    // number with no parameters.
    if (kNumParams == 0) return;
    std::vector<double> shortList(kNumParams - 1, 0.0);
    CFPropertyListRef shortState = NumberListState(unit, shortList);
    Check(unit.RestoreState(shortState) != noErr && Values(unit) == before,
          "a short list is refused, nothing changed");
    CFRelease(shortState);

    std::vector<double> withNaN(kNumParams, 0.0);
    // The bad value stands last: a restore that stored values while still checking them would
    // already have changed the earlier ones.
    withNaN.back() = std::numeric_limits<double>::quiet_NaN();
    CFPropertyListRef nanState = NumberListState(unit, withNaN);
    Check(unit.RestoreState(nanState) != noErr && Values(unit) == before,
          "a value that is no number is refused");
    CFRelease(nanState);

    // The text brings the short list up to kNumParams items, so the count is right and only the
    // type can be the reason for refusal.
    CFPropertyListRef textState = NumberListState(unit, shortList, true);
    Check(unit.RestoreState(textState) != noErr && Values(unit) == before, "a text in the list is refused");
    CFRelease(textState);

    // Three values too many, all 100 above the first maximum, so one restore shows both that the
    // surplus is ignored and that the first value is clamped.
    std::vector<double> longer(kNumParams + 3, kParamMaxs[0] + 100);
    CFPropertyListRef longState = NumberListState(unit, longer);
    Check(unit.RestoreState(longState) == noErr && Values(unit)[0] == static_cast<float>(kParamMaxs[0]),
          "extra values are ignored and restored values clamped");
    CFRelease(longState);

    CFStringRef notADictionary = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
    Check(unit.RestoreState(notADictionary) != noErr, "the base refuses what is no dictionary");
    CFRelease(notADictionary);
}

// Finds out which generated class the factory made and drives it the matching way: the effect
// receives its buffers as arguments, while the music device fetches them from its elements.
void Render(void* created) {
    Unit* unit = static_cast<Unit*>(created);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp stamp{};
    constexpr UInt32 kFrames = 32;
    // The gain for the check at the end: 0.5 times the input of 0.5 gives 0.25. Without parameters
    // the call is refused and the input comes through as 0.5.
    unit->SetParameter(1, kAudioUnitScope_Global, 0, 0.5f, 0);
    gInput.Make(kFrames, 0.5f);
    gOutput.Make(kFrames, -9.0f);
    if (auto* effect = dynamic_cast<QvAU*>(unit)) {
        effect->ProcessBufferLists(flags, gInput.list(), gOutput.list(), kFrames);
    } else if (auto* device = dynamic_cast<QvAUSynth*>(unit)) {
        if constexpr (kIsSynth) {
            device->HandleNoteOn(0, 69, 127, 0);
            Check(device->Render(flags, stamp, kFrames) == noErr, "render");
            Check(gOutput.left != std::vector<float>(kFrames, 0.0f) && gOutput.left == gOutput.right,
                  "the synth writes its voice to every buffer");
            // Note 12 was not started, yet it must stop note 69: the voice does not compare note
            // numbers.
            device->HandleNoteOff(0, 12, 0, 0);
            device->Render(flags, stamp, kFrames);
            Check(gOutput.left == std::vector<float>(kFrames, 0.0f), "any note-off silences the voice");
            return;
        }
        // Reached by a MIDI effect, which is a music device but processes its input, so it shares
        // the gain check with the plain effect.
        device->Render(flags, stamp, kFrames);
    }
    // Without parameters the gain is 1.
    const float expected = kNumParams > 0 ? 0.25f : 0.5f;
    Check(gOutput.left == std::vector<float>(kFrames, expected) && gOutput.right == gOutput.left,
          "the input times the gain");
}

} // namespace

int main() {
    Units();
    void* created = QvAUFactory(nullptr);
    Unit* unit = static_cast<Unit*>(created);
    // Tells the two generated classes apart at run time, which the next checks compare with the
    // entry's compile-time flags.
    const bool device = dynamic_cast<QvAUSynth*>(unit) != nullptr;
    Check(device == (kIsSynth || kMidiInput), "the music-device class for a synth or MIDI input");
    Check(device || dynamic_cast<QvAU*>(unit), "the effect class otherwise");
    if (device)
        Check(gLastInputs == (kIsSynth ? 0u : 1u), "an instrument has no input, a MIDI effect keeps one");
    Check(unit->SupportsTail() && unit->GetTailTime() == 0.0, "a tail of 0");
    Parameters(*unit);
    State(*unit);
    Render(created);
    delete unit;
    // Counted after the unit is deleted, so references the unit itself kept have been given back
    // too.
    Check(gLiveObjects == 0, "every CoreFoundation object is released: " + std::to_string(gLiveObjects));
    if (failures == 0) std::printf("au: ok\n");
    return failures == 0 ? 0 : 1;
}

#endif
