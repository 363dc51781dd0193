/*
 * Provides enough of the VST3 interfaces and helper classes to build a plug-in's entry code and
 * drive it from a test harness. The harness calls the plug-in factory, picks a registered class
 * and creates it; the object answers queryInterface for its component, processor and controller
 * sides, which share one reference count. SingleComponentEffect keeps the buses and parameters
 * that a derived class adds, and answers the host's queries from them. Parameter values cross the
 * interfaces normalised to 0 to 1, and RangeParameter converts them to real units. Objects start
 * with one reference, which the bus lists and the parameter container take over.
 */
#pragma once

// Stand-in for the VST3 SDK, written from what the generated entry source
// expects of it so that its VST3 section can be compiled and run where the
// SDK is not at hand. The interfaces carry the SDK's signatures, so an
// override or a call that does not match fails to compile; the few helper
// classes the section derives from behave simply: parameters keep their
// normalised value, buses their arrangement, and edits are counted.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#define PLUGIN_API
#define SMTG_OVERRIDE override
// Pastes the u prefix onto a literal to make it UTF-16, so the argument has to be a string or
// character literal.
#define STR16(x) u##x

namespace Steinberg {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using char8 = char;
using char16 = char16_t;
using tchar = char16;
using TBool = uint8;
using tresult = int32;
using FIDString = const char8*;
using TUID = char[16];

// kResultOk and kResultTrue are both zero while kResultFalse is 1, so a result must be compared
// with a named code; used as a condition it would read the wrong way round.
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// Counts code units up to the terminator, which is left out of the result. The text must not be
// null. In UTF-16 a character outside the basic plane counts as two.
template <class T>
inline int32 _tstrlen(const T* text) {
    const T* end = text;
    while (*end) ++end;
    return static_cast<int32>(end - text);
}
inline int32 tstrlen(const tchar* text) {
    return _tstrlen(text);
}
inline int32 strlen8(const char8* text) {
    return _tstrlen(text);
}
inline int32 strlen16(const char16* text) {
    return _tstrlen(text);
}

// Maps a step index to 0 to 1: with numSteps 4, index 1 gives 0.25 and index 4 gives 1. numSteps
// must not be zero; RangeParameter calls this for positive step counts only.
template <class T>
inline T ToNormalized(const T& value, const int32 numSteps) {
    return value / T(numSteps);
}
template <class T>
inline int32 FromNormalized(const T& norm, const int32 numSteps) {
    // Splits 0 to 1 into numSteps + 1 equal bands, so that each state gets the same share of the
    // range. With numSteps 3, a norm of 0.5 gives 0.5 * 4 = 2.
    const int32 index = static_cast<int32>(norm * T(numSteps + 1));
    // A norm of exactly 1 lands one past the last band: with numSteps 3 it gives 4, which is
    // brought back to 3.
    return index < numSteps ? index : numSteps;
}

// A 16-byte id built from four numbers. They are stored in the machine's own byte order and read
// back the same way, so the getLong calls return what the constructor was given.
class FUID {
public:
    FUID() = default;
    FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
        const uint32 longs[4] = {l1, l2, l3, l4};
        std::memcpy(data, longs, sizeof(TUID));
    }
    uint32 getLong1() const { return Long(0); }
    uint32 getLong2() const { return Long(1); }
    uint32 getLong3() const { return Long(2); }
    uint32 getLong4() const { return Long(3); }
    void toTUID(TUID result) const { std::memcpy(result, data, sizeof(TUID)); }
    // Lets a FUID be passed straight to queryInterface and other calls that take a TUID.
    operator const TUID&() const { return data; }
    bool operator==(const FUID& other) const { return std::memcmp(data, other.data, sizeof(TUID)) == 0; }
    bool operator!=(const FUID& other) const { return !(*this == other); }
    // A TUID parameter decays to a char pointer, so this overload compares ids received by
    // queryInterface. It reads 16 raw bytes and does not stop at a zero, so the pointer must not
    // be to ordinary text.
    bool operator==(const char* other) const { return std::memcmp(data, other, sizeof(TUID)) == 0; }
    bool operator!=(const char* other) const { return !(*this == other); }

private:
    uint32 Long(int index) const {
        uint32 value;
        // Copying the bytes avoids reading a char array through a uint32 pointer, which would
        // break the aliasing and alignment rules.
        std::memcpy(&value, data + 4 * index, sizeof value);
        return value;
    }
    TUID data = {};
};

// The class ids the factory hands out, from a FUID's four numbers.
struct QvStandInClassId {
    uint32 longs[4];
};
// Evaluates its argument four times, so pass a plain FUID and not an expression with side effects.
#define INLINE_UID_FROM_FUID(x)                                                                              \
    ::Steinberg::QvStandInClassId {                                                                          \
        { (x).getLong1(), (x).getLong2(), (x).getLong3(), (x).getLong4() }                                   \
    }

// Interface ids only need to differ from each other.
#define QV_STANDIN_IID(n) static inline const ::Steinberg::FUID iid{0x51560000u + (n), 0, 0, 0};

class FUnknown {
public:
    // Virtual so that FObject::release can destroy the most derived object.
    virtual ~FUnknown() = default;
    // On success the pointer in obj carries a reference that the caller must release. The void*
    // holds the address of the requested interface, so it may be cast back to that type and no
    // other.
    virtual tresult PLUGIN_API queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 PLUGIN_API addRef() = 0;
    virtual uint32 PLUGIN_API release() = 0;
    QV_STANDIN_IID(1)
};

// Holds one counted reference to an interface and gives it back in the destructor. A null pointer
// is allowed and skips the counting.
template <class I>
class IPtr {
public:
    // Pass false for addRef to take over a reference the caller already owns, such as that of a
    // freshly created object. With true, the caller's own reference stays with the caller.
    IPtr(I* ptr = nullptr, bool addRef = true) : ptr_(ptr) {
        if (ptr_ && addRef) ptr_->addRef();
    }
    IPtr(const IPtr& other) : IPtr(other.ptr_) {}
    IPtr& operator=(const IPtr& other) {
        // The copy takes its reference before the old one is dropped, because after the swap the
        // old pointer is released when copy goes out of scope. Assigning a pointer to itself
        // therefore cannot destroy the object midway.
        IPtr copy(other);
        std::swap(ptr_, copy.ptr_);
        return *this;
    }
    ~IPtr() {
        if (ptr_) ptr_->release();
    }
    I* get() const { return ptr_; }
    // Adds a reference of its own, so a new object passed here still has its creation reference,
    // which the caller must release.
    void reset(I* ptr = nullptr) { *this = IPtr(ptr); }
    I* operator->() const { return ptr_; }
    // The converted pointer is borrowed: it stays valid only as long as some reference to the
    // object is held.
    operator I*() const { return ptr_; }

protected:
    I* ptr_ = nullptr;
};

// Asks an object for another interface and keeps the answer, or null when the object is null or
// does not offer it. Test the pointer before use.
template <class I>
class FUnknownPtr : public IPtr<I> {
public:
    FUnknownPtr() : IPtr<I>(nullptr) {}
    explicit FUnknownPtr(FUnknown* unknown) : IPtr<I>(nullptr) { *this = unknown; }
    I* operator=(FUnknown* unknown) {
        void* found = nullptr;
        // The null check comes first, so queryInterface is not called on a null object. The cast
        // from void* is valid because a successful query stores a pointer of type I.
        I* ptr = unknown && unknown->queryInterface(I::iid, &found) == kResultOk ? static_cast<I*>(found)
                                                                                 : nullptr;
        // queryInterface has already added a reference, so the temporary adopts it. The assignment
        // adds one and the temporary releases one, which leaves exactly one held here.
        IPtr<I>::operator=(IPtr<I>(ptr, false));
        return ptr;
    }
    I* getInterface() const { return this->ptr_; }
};

// Returns from the enclosing function on a match and otherwise falls through, so several can be
// written one after another. The static_cast matters with multiple inheritance: each interface
// part has its own address, and storing this unchanged would give the caller the wrong one.
#define QUERY_INTERFACE(iid, obj, InterfaceIid, InterfaceName)                                               \
    if (InterfaceIid == iid) {                                                                               \
        addRef();                                                                                            \
        *(obj) = static_cast<InterfaceName*>(this);                                                          \
        return ::Steinberg::kResultOk;                                                                       \
    }

class IBStream : public FUnknown {
public:
    enum IStreamSeekMode { kIBSeekSet = 0, kIBSeekCur, kIBSeekEnd };
    // The count actually transferred comes back through the optional pointer, so a caller that
    // must detect a short read has to pass it.
    virtual tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
    virtual tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) = 0;
    virtual tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result = nullptr) = 0;
    virtual tresult PLUGIN_API tell(int64* pos) = 0;
    QV_STANDIN_IID(2)
};

// Reference counting and interface lookup for the classes the section makes.
class FObject : public FUnknown {
public:
    FObject() = default;
    // Copying is ruled out because the count describes the references to one particular object; a
    // copy would start life with someone else's count.
    FObject(const FObject&) = delete;
    FObject& operator=(const FObject&) = delete;
    uint32 PLUGIN_API addRef() override { return ++refCount_; }
    uint32 PLUGIN_API release() override {
        // The new count is kept in a local, since the object may be gone once delete has run and
        // its member can no longer be read.
        const uint32 left = --refCount_;
        if (left == 0) delete this;
        return left;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, FUnknown)
        *obj = nullptr;
        // The output is cleared on failure, so a caller that ignores the result finds null instead
        // of an old pointer.
        return kNoInterface;
    }
    virtual const char* isA() const { return "FObject"; }
    QV_STANDIN_IID(3)

private:
    // Starts at 1: the creator already owns a reference and must release it or hand it to an owner
    // that adopts it, as IPtr does with addRef false.
    std::atomic<uint32> refCount_{1};
};

#define OBJ_METHODS(className, baseClass)                                                                    \
    const char* isA() const override {                                                                       \
        return #className;                                                                                   \
    }
// Opens a queryInterface body that DEF_INTERFACE lines fill and END_DEFINE_INTERFACES closes. The
// three have to be used in that order, and ids that do not match go on to the base class.
#define DEFINE_INTERFACES                                                                                    \
    ::Steinberg::tresult PLUGIN_API queryInterface(const ::Steinberg::TUID iid, void** obj) override {
#define DEF_INTERFACE(InterfaceName) QUERY_INTERFACE(iid, obj, InterfaceName::iid, InterfaceName)
#define END_DEFINE_INTERFACES(BaseClass)                                                                     \
    return BaseClass::queryInterface(iid, obj);                                                              \
    }
// A class that derives from FObject and from interfaces inherits several FUnknown parts. These
// overrides serve them all from the base class's single count, so a reference taken through one
// interface can be released through another.
#define REFCOUNT_METHODS(BaseClass)                                                                          \
    ::Steinberg::uint32 PLUGIN_API addRef() override {                                                       \
        return BaseClass::addRef();                                                                          \
    }                                                                                                        \
    ::Steinberg::uint32 PLUGIN_API release() override {                                                      \
        return BaseClass::release();                                                                         \
    }

// UTF-16 text over a caller's buffer.
class UString {
public:
    // Keeps the caller's pointer without copying, so the buffer must outlive this object. The size
    // is in characters and includes room for the terminator.
    UString(char16* buffer, int32 size) : buffer_(buffer), size_(size) {}
    int32 getSize() const { return size_; }
    operator const char16*() const { return buffer_; }
    // Reads a leading number and ignores what follows: "12.5 Hz" gives 12.5. Text that does not
    // begin with a number, apart from leading spaces, returns false and leaves value at 0.
    bool scanFloat(double& value) const {
        std::string narrow;
        // Stops at the size or at a terminator, whichever comes first. A non-ASCII character
        // becomes '?', which ends the number there when strtod reads it.
        for (int32 i = 0; i < size_ && buffer_[i]; ++i)
            narrow.push_back(buffer_[i] < 0x80 ? static_cast<char>(buffer_[i]) : '?');
        char* end = nullptr;
        value = std::strtod(narrow.c_str(), &end);
        return end != narrow.c_str();
    }
    bool printFloat(double value, int32 precision = 4) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", precision, value);
        int32 i = 0;
        // Leaves one place for the terminator and cuts longer text. With size 4, the value 12.5 at
        // precision 4 is formatted as "12.5000" and stored as "12.".
        for (; text[i] && i + 1 < size_; ++i) buffer_[i] = static_cast<char16>(text[i]);
        // A size of zero leaves the buffer untouched, as there is no room even for the terminator.
        if (size_ > 0) buffer_[i] = 0;
        return true;
    }

private:
    char16* buffer_;
    int32 size_;
};

// Edges, not a position and a size, so right and bottom lie just outside the area: (10, 20, 650,
// 380) is 640 wide and 360 high.
struct ViewRect {
    ViewRect(int32 l = 0, int32 t = 0, int32 r = 0, int32 b = 0) : left(l), top(t), right(r), bottom(b) {}
    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

// These names are passed as C strings, so compare their text and not their addresses, which can
// differ between modules.
inline constexpr FIDString kPlatformTypeHWND = "HWND";
inline constexpr FIDString kPlatformTypeHIView = "HIView";
inline constexpr FIDString kPlatformTypeNSView = "NSView";
inline constexpr FIDString kPlatformTypeUIView = "UIView";
inline constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// Declared ahead because the view and its frame name each other in their methods.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult PLUGIN_API isPlatformTypeSupported(FIDString type) = 0;
    // The type string decides what parent really points to, so it has to be checked before the
    // pointer is cast. removed is the matching call at the end.
    virtual tresult PLUGIN_API attached(void* parent, FIDString type) = 0;
    virtual tresult PLUGIN_API removed() = 0;
    virtual tresult PLUGIN_API onWheel(float distance) = 0;
    virtual tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult PLUGIN_API getSize(ViewRect* size) = 0;
    virtual tresult PLUGIN_API onSize(ViewRect* newSize) = 0;
    virtual tresult PLUGIN_API onFocus(TBool state) = 0;
    virtual tresult PLUGIN_API setFrame(IPlugFrame* frame) = 0;
    virtual tresult PLUGIN_API canResize() = 0;
    virtual tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) = 0;
    QV_STANDIN_IID(4)
};

class IPlugFrame : public FUnknown {
public:
    // The view asks its host for a new size here; the size the host settles on arrives through
    // IPlugView::onSize.
    virtual tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) = 0;
    QV_STANDIN_IID(5)
};

class IPlugViewContentScaleSupport : public FUnknown {
public:
    using ScaleFactor = float;
    virtual tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) = 0;
    QV_STANDIN_IID(6)
};

// The host's run loop on Linux, asked for through the plug frame.
namespace Linux {

using TimerInterval = uint64;
using FileDescriptor = int;

class IEventHandler : public FUnknown {
public:
    virtual void PLUGIN_API onFDIsSet(FileDescriptor fd) = 0;
    QV_STANDIN_IID(7)
};

class ITimerHandler : public FUnknown {
public:
    virtual void PLUGIN_API onTimer() = 0;
    QV_STANDIN_IID(8)
};

class IRunLoop : public FUnknown {
public:
    // The handler pointer is the key for unregistering as well, so keep the same pointer until
    // unregisterEventHandler has been called.
    virtual tresult PLUGIN_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult PLUGIN_API unregisterEventHandler(IEventHandler* handler) = 0;
    // The interval is in milliseconds, and the timer goes on until unregisterTimer is called with
    // this handler.
    virtual tresult PLUGIN_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult PLUGIN_API unregisterTimer(ITimerHandler* handler) = 0;
    QV_STANDIN_IID(9)
};

} // namespace Linux

class IPluginBase : public FUnknown {
public:
    virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
    virtual tresult PLUGIN_API terminate() = 0;
    QV_STANDIN_IID(10)
};

struct PClassInfo {
    enum ClassCardinality { kManyInstances = 0x7FFFFFFF };
};

inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";
inline constexpr const char* kVstVersionString = "VST 3 stand-in";

// What the factory macros register: one entry per class.
struct QvStandInClass {
    QvStandInClassId cid;
    int32 cardinality;
    const char8* category;
    const char8* name;
    int32 classFlags;
    const char8* subCategories;
    const char8* version;
    const char8* sdkVersion;
    // A plain function pointer, so a static function or a lambda without captures fits. The caller
    // receives the new object as its FUnknown.
    FUnknown* (*createInstance)(void* context);
};

// Texts are kept as pointers, not copies, so they need to live as long as the factory; string
// literals do.
struct QvStandInFactory {
    const char8* vendor;
    const char8* url;
    const char8* email;
    std::vector<QvStandInClass> classes;
};

namespace Vst {

using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;
using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using NoteExpressionTypeID = uint32;
using NoteExpressionValue = double;

inline constexpr UnitID kRootUnitId = 0;
inline constexpr uint32 kNoTail = 0;

enum MediaTypes { kAudio = 0, kEvent, kNumMediaTypes };
// Media types and directions are both int32 with values that overlap, so swapping the two
// arguments of a bus call still compiles and asks for a different list.
enum BusDirections { kInput = 0, kOutput };
enum BusTypes { kMain = 0, kAux };
enum SymbolicSampleSizes { kSample32 = 0, kSample64 };
enum ProcessModes { kRealtime = 0, kPrefetch, kOffline };

namespace SpeakerArr {
// An arrangement is a set of speakers, one bit for each, so its channel count follows from the
// bits. Mono has a bit of its own and is not the left half of stereo.
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = 1ull << 19;
inline constexpr SpeakerArrangement kStereo = 0x3;
inline constexpr SpeakerArrangement k30Cine = 0x7;
inline constexpr SpeakerArrangement k31Cine = 0xF;
inline constexpr SpeakerArrangement k50 = 0x37;
inline constexpr SpeakerArrangement k51 = 0x3F;
inline constexpr SpeakerArrangement k71Cine = 0xFF;
inline int32 getChannelCount(SpeakerArrangement arr) {
    int32 count = 0;
    // arr & (arr - 1) clears the lowest set bit, so the loop runs once per speaker. k50 is 0x37,
    // binary 110111, and gives 5; kEmpty gives 0.
    for (; arr; arr &= arr - 1) ++count;
    return count;
}
} // namespace SpeakerArr

namespace ViewType {
inline constexpr CString kEditor = "editor";
}

struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
    enum BusFlags { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Zero means continuous. A positive count is one less than the number of states, so a switch
    // has 1 and a list of four has 3.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
    // Bits to be combined in flags. The numbering jumps from bit 4 to bit 15, so the values cannot
    // be derived from the order of the names.
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
};

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    AudioBusBuffers() : numChannels(0), silenceFlags(0), channelBuffers64(nullptr) {}
    int32 numChannels;
    uint64 silenceFlags;
    // Both names share one pointer. ProcessData::symbolicSampleSize says which to use, and reading
    // through the other would treat the samples as the wrong type.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct ProcessContext {
    // The kPlaying, kCycleActive and kRecording bits describe the transport; the names ending in
    // Valid say which fields below were filled in. Test the matching bit before using a field, for
    // example kTempoValid before tempo.
    enum StatesAndFlags {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kContTimeValid = 1 << 17,
        kProjectTimeMusicValid = 1 << 9,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTempoValid = 1 << 10,
        kTimeSigValid = 1 << 13,
    };
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
};

struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct NoteExpressionValueEvent {
    NoteExpressionTypeID typeId;
    int32 noteId;
    NoteExpressionValue value;
};

struct DataEvent {
    uint32 size;
    uint32 type;
    // The event holds a pointer and not the data, so the bytes must stay in place until the reader
    // is finished or has copied them.
    const uint8* bytes;
};

struct Event {
    int32 busIndex;
    // Counted from the start of the current block, so an event at 0 applies from its first sample.
    int32 sampleOffset;
    double ppqPosition;
    uint16 flags;
    enum EventFlags { kIsLive = 1 << 0, kUserReserved1 = 1 << 14, kUserReserved2 = 1 << 15 };
    enum EventTypes {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        // The largest value that the uint16 type field can hold.
        kLegacyMIDICCOutEvent = 65535
    };
    uint16 type;
    // type tells which member is meaningful; check it before reading. Types without a member here,
    // such as kChordEvent, have no payload to read.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
    };
};

class IEventList : public FUnknown {
public:
    virtual int32 PLUGIN_API getEventCount() = 0;
    virtual tresult PLUGIN_API getEvent(int32 index, Event& e) = 0;
    virtual tresult PLUGIN_API addEvent(Event& e) = 0;
    QV_STANDIN_IID(20)
};

class IParamValueQueue : public FUnknown {
public:
    // A queue belongs to one parameter and holds its changes within a block as points of sample
    // offset and normalised value.
    virtual ParamID PLUGIN_API getParameterId() = 0;
    virtual int32 PLUGIN_API getPointCount() = 0;
    virtual tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
    QV_STANDIN_IID(21)
};

class IParameterChanges : public FUnknown {
public:
    virtual int32 PLUGIN_API getParameterCount() = 0;
    virtual IParamValueQueue* PLUGIN_API getParameterData(int32 index) = 0;
    virtual IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) = 0;
    QV_STANDIN_IID(22)
};

// What the host passes for one block. The pointers start out null, so a processor has to check
// parameter changes, events and context before using them. numInputs and numOutputs count buses;
// the channels of each are in its AudioBusBuffers.
struct ProcessData {
    int32 processMode = kRealtime;
    int32 symbolicSampleSize = kSample32;
    int32 numSamples = 0;
    int32 numInputs = 0;
    int32 numOutputs = 0;
    AudioBusBuffers* inputs = nullptr;
    AudioBusBuffers* outputs = nullptr;
    IParameterChanges* inputParameterChanges = nullptr;
    IParameterChanges* outputParameterChanges = nullptr;
    IEventList* inputEvents = nullptr;
    IEventList* outputEvents = nullptr;
    ProcessContext* processContext = nullptr;
};

class IComponentHandler : public FUnknown {
public:
    // An edit is a bracket: beginEdit, any number of performEdit calls, then endEdit, with the
    // same id throughout. The host can then treat a whole drag as one gesture.
    virtual tresult PLUGIN_API beginEdit(ParamID id) = 0;
    virtual tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult PLUGIN_API endEdit(ParamID id) = 0;
    virtual tresult PLUGIN_API restartComponent(int32 flags) = 0;
    QV_STANDIN_IID(23)
};

class IParameterFinder : public FUnknown {
public:
    virtual tresult PLUGIN_API findParameter(int32 xPos, int32 yPos, ParamID& resultTag) = 0;
    QV_STANDIN_IID(24)
};

class IComponent : public IPluginBase {
public:
    virtual tresult PLUGIN_API getControllerClassId(TUID classId) = 0;
    virtual tresult PLUGIN_API setIoMode(IoMode mode) = 0;
    virtual int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult PLUGIN_API setActive(TBool state) = 0;
    virtual tresult PLUGIN_API setState(IBStream* state) = 0;
    virtual tresult PLUGIN_API getState(IBStream* state) = 0;
    QV_STANDIN_IID(25)
};

class IAudioProcessor : public FUnknown {
public:
    // Each array holds one arrangement per bus, with the count beside it. Returning kResultFalse
    // declines the proposal, and the host can ask getBusArrangement what is in force.
    virtual tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts) = 0;
    virtual tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 PLUGIN_API getLatencySamples() = 0;
    virtual tresult PLUGIN_API setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult PLUGIN_API setProcessing(TBool state) = 0;
    virtual tresult PLUGIN_API process(ProcessData& data) = 0;
    virtual uint32 PLUGIN_API getTailSamples() = 0;
    QV_STANDIN_IID(26)
};

class IEditController : public IPluginBase {
public:
    virtual tresult PLUGIN_API setComponentState(IBStream* state) = 0;
    // IComponent declares setState and getState with the same signatures, so a class implementing
    // both interfaces has one override that serves the two of them.
    virtual tresult PLUGIN_API setState(IBStream* state) = 0;
    virtual tresult PLUGIN_API getState(IBStream* state) = 0;
    virtual int32 PLUGIN_API getParameterCount() = 0;
    virtual tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    virtual tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                     String128 string) = 0;
    virtual tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                                     ParamValue& valueNormalized) = 0;
    virtual ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue PLUGIN_API getParamNormalized(ParamID id) = 0;
    virtual tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* PLUGIN_API createView(FIDString name) = 0;
    QV_STANDIN_IID(27)
};

inline void QvStandInCopy(const TChar* from, String128 to) {
    int32 i = 0;
    // Copies at most 127 characters, which leaves the last of the 128 for the terminator. A null
    // source, as for a missing short title, gives an empty string.
    for (; from && from[i] && i < 127; ++i) to[i] = from[i];
    to[i] = 0;
}

// A parameter whose plain value is its normalised value. Subclasses change the mapping and the
// text by overriding the conversions, while the stored value stays normalised.
class Parameter : public FObject {
public:
    Parameter(const TChar* title, ParamID tag, const TChar* units = nullptr,
              ParamValue defaultValueNormalized = 0., int32 stepCount = 0,
              int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId,
              const TChar* shortTitle = nullptr)
        : info{}, valueNormalized(defaultValueNormalized) {
        info.id = tag;
        QvStandInCopy(title, info.title);
        QvStandInCopy(shortTitle, info.shortTitle);
        QvStandInCopy(units, info.units);
        info.stepCount = stepCount;
        // Taken as given here and in valueNormalized, so the caller must pass a default that
        // already lies in 0 to 1.
        info.defaultNormalizedValue = defaultValueNormalized;
        info.unitId = unitID;
        info.flags = flags;
    }
    virtual const ParameterInfo& getInfo() const { return info; }
    // Gives write access to the live record. The container looks parameters up by info.id, so
    // changing the id changes how this one is found.
    virtual ParameterInfo& getInfo() { return info; }
    ParamValue getNormalized() const { return valueNormalized; }
    virtual bool setNormalized(ParamValue v) {
        // Values outside the range are pulled to the nearest end, so 1.2 is stored as 1.
        valueNormalized = v < 0 ? 0 : v > 1 ? 1 : v;
        return true;
    }
    // Formats the value passed in, not the stored one, so a host can ask for the text of a value
    // it has not set.
    virtual void toString(ParamValue valueNormalized, String128 string) const {
        UString(string, 128).printFloat(valueNormalized, precision);
    }
    virtual bool fromString(const TChar* string, ParamValue& valueNormalized) const {
        // The cast only suits UString's constructor; scanFloat does not write. The string must not
        // be null, because its length is taken first.
        return UString(const_cast<TChar*>(string), strlen16(string)).scanFloat(valueNormalized);
    }
    virtual ParamValue toPlain(ParamValue valueNormalized) const { return valueNormalized; }
    virtual ParamValue toNormalized(ParamValue plainValue) const { return plainValue; }
    virtual int32 getPrecision() const { return precision; }
    virtual void setPrecision(int32 val) { precision = val; }

protected:
    ParameterInfo info;
    ParamValue valueNormalized;
    int32 precision = 4;
};

class RangeParameter : public Parameter {
public:
    RangeParameter(const TChar* title, ParamID tag, const TChar* units = nullptr, ParamValue minPlain = 0.,
                   ParamValue maxPlain = 1., ParamValue defaultValuePlain = 0., int32 stepCount = 0,
                   int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId,
                   const TChar* shortTitle = nullptr)
        : Parameter(title, tag, units, 0., stepCount, flags, unitID, shortTitle), minPlain(minPlain),
          maxPlain(maxPlain) {
        // The base is built with 0 because the range is not known until minPlain and maxPlain are
        // set. This line then fixes both default and current value: with -60 to 12 and a default
        // of 0, 60 / 72 gives about 0.833.
        info.defaultNormalizedValue = valueNormalized = RangeParameter::toNormalized(defaultValuePlain);
    }
    virtual ParamValue getMin() const { return minPlain; }
    // Moves the end of the range but leaves the stored normalised value alone, so the plain value
    // it stands for changes.
    virtual void setMin(ParamValue value) { minPlain = value; }
    virtual ParamValue getMax() const { return maxPlain; }
    virtual void setMax(ParamValue value) { maxPlain = value; }
    void toString(ParamValue valueNormalized, String128 string) const override {
        // Stepped parameters are shown without decimals, since their plain values advance by one.
        UString(string, 128).printFloat(toPlain(valueNormalized), info.stepCount > 0 ? 0 : precision);
    }
    bool fromString(const TChar* string, ParamValue& valueNormalized) const override {
        double plain = 0;
        // Returns before touching valueNormalized, so text that is not a number leaves the
        // caller's value as it was.
        if (!UString(const_cast<TChar*>(string), strlen16(string)).scanFloat(plain)) return false;
        valueNormalized = toNormalized(plain);
        return true;
    }
    ParamValue toPlain(ParamValue valueNormalized) const override {
        // Steps are one plain unit apart, counted from the minimum. With minimum 1 and stepCount
        // 3, 0.5 becomes index 2 and plain value 3. The maximum is not consulted, so it should
        // equal the minimum plus stepCount.
        if (info.stepCount > 0) return FromNormalized<ParamValue>(valueNormalized, info.stepCount) + getMin();
        // With a range of -60 to 12, 0.5 gives 0.5 * 72 - 60 = -24.
        return valueNormalized * (getMax() - getMin()) + getMin();
    }
    ParamValue toNormalized(ParamValue plainValue) const override {
        // The reverse of the stepped case in toPlain: plain 3 with minimum 1 and stepCount 3 gives
        // 2 / 3, which toPlain turns back into index 2 and plain value 3.
        if (info.stepCount > 0) return ToNormalized<ParamValue>(plainValue - getMin(), info.stepCount);
        // The two ends must differ, as their distance is the divisor.
        const ParamValue n = (plainValue - getMin()) / (getMax() - getMin());
        return n < 0 ? 0 : n > 1 ? 1 : n;
    }

protected:
    ParamValue minPlain;
    ParamValue maxPlain;
};

class ParameterContainer {
public:
    // Takes over the creation reference, so the caller must not release the parameter. The
    // returned pointer is borrowed, handy for further setup. Null is not stored and is returned as
    // it is.
    Parameter* addParameter(Parameter* p) {
        if (p) params_.emplace_back(p);
        return p;
    }
    Parameter* getParameter(ParamID tag) const {
        // A linear search in the order of adding; if two parameters share a tag, the first one is
        // found.
        for (const auto& p : params_)
            if (p->getInfo().id == tag) return p.get();
        return nullptr;
    }
    Parameter* getParameterByIndex(int32 index) const {
        // The sign is checked before the cast to size_t, which would turn a negative index into a
        // huge one.
        return index >= 0 && index < getParameterCount() ? params_[static_cast<size_t>(index)].get()
                                                         : nullptr;
    }
    int32 getParameterCount() const { return static_cast<int32>(params_.size()); }

private:
    struct Release {
        // Drops the container's reference instead of deleting, so a parameter that is still held
        // elsewhere survives the container.
        void operator()(Parameter* p) const { p->release(); }
    };
    std::vector<std::unique_ptr<Parameter, Release>> params_;
};

class Bus : public FObject {
public:
    Bus(const TChar* name, BusType busType, int32 flags) : busType_(busType), flags_(flags) {
        QvStandInCopy(name, name_);
    }
    bool isActive() const { return active_; }
    // Any non-zero byte counts as on, since TBool is an integer and not a bool.
    void setActive(TBool state) { active_ = state != 0; }
    BusType getBusType() const { return busType_; }
    int32 getFlags() const { return flags_; }
    const TChar* getName() const { return name_; }

private:
    String128 name_;
    BusType busType_;
    int32 flags_;
    // Starts off whatever the flags say: kDefaultActive is reported to the host, and activation
    // comes through activateBus.
    bool active_ = false;
};

class AudioBus : public Bus {
public:
    AudioBus(const TChar* name, BusType busType, int32 flags, SpeakerArrangement arr)
        : Bus(name, busType, flags), speakerArr_(arr) {}
    SpeakerArrangement getArrangement() const { return speakerArr_; }
    // getBusInfo derives the channel count from the arrangement, so a change here shows up there
    // at once.
    void setArrangement(const SpeakerArrangement& arr) { speakerArr_ = arr; }

private:
    SpeakerArrangement speakerArr_;
};

class EventBus : public Bus {
public:
    EventBus(const TChar* name, BusType busType, int32 flags, int32 channelCount)
        : Bus(name, busType, flags), channelCount_(channelCount) {}
    int32 getChannelCount() const { return channelCount_; }

private:
    int32 channelCount_;
};

// A list of counted bus pointers for one media type and direction. The elements are typed as Bus,
// so the media type tells whether a bus may be cast to AudioBus or EventBus.
class BusList : public std::vector<IPtr<Bus>> {
public:
    BusList(MediaType type, BusDirection dir) : type_(type), direction_(dir) {}
    MediaType getType() const { return type_; }
    BusDirection getDirection() const { return direction_; }

private:
    MediaType type_;
    BusDirection direction_;
};

// Processor and controller in one object. The host's edits are counted, so a
// test can see that the editor reported one.
class SingleComponentEffect : public FObject,
                              public IComponent,
                              public IAudioProcessor,
                              public IEditController {
public:
    SingleComponentEffect() = default;

    // The interfaces each bring their own FUnknown, so these overrides route counting to the
    // single count in FObject.
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        // Interfaces are tried in turn, and FUnknown is answered by FObject. Whichever interface
        // is asked, the FUnknown address is thus the same, which lets callers compare objects by
        // identity.
        QUERY_INTERFACE(iid, obj, IComponent::iid, IComponent)
        QUERY_INTERFACE(iid, obj, IAudioProcessor::iid, IAudioProcessor)
        QUERY_INTERFACE(iid, obj, IEditController::iid, IEditController)
        return FObject::queryInterface(iid, obj);
    }

    tresult PLUGIN_API initialize(FUnknown* context) override {
        // Stored without adding a reference, so the host's object has to outlive the time up to
        // terminate.
        hostContext = context;
        return kResultOk;
    }
    tresult PLUGIN_API terminate() override {
        // Forgets the host but keeps buses and parameters; a later initialize that adds them again
        // would extend the existing lists.
        hostContext = nullptr;
        return kResultOk;
    }

    tresult PLUGIN_API getControllerClassId(TUID /*classId*/) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode(IoMode /*mode*/) override { return kNotImplemented; }
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override {
        BusList* list = getBusList(type, dir);
        // An unknown media type counts as having no buses, not as an error.
        return list ? static_cast<int32>(list->size()) : 0;
    }
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) override {
        BusList* list = getBusList(type, dir);
        // Refuses an unknown type or an index outside the list before info is touched, so the
        // caller's record stays unchanged on failure.
        if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
        Bus* bus = (*list)[static_cast<size_t>(index)].get();
        info = BusInfo{};
        info.mediaType = type;
        info.direction = dir;
        // The type picks the cast. It holds because the add methods put audio buses into the audio
        // lists and event buses into the event lists. A stereo bus reports 2 channels, an event
        // bus the count it was made with.
        info.channelCount = type == kAudio
                                ? SpeakerArr::getChannelCount(static_cast<AudioBus*>(bus)->getArrangement())
                                : static_cast<EventBus*>(bus)->getChannelCount();
        QvStandInCopy(bus->getName(), info.name);
        info.busType = bus->getBusType();
        info.flags = static_cast<uint32>(bus->getFlags());
        return kResultTrue;
    }
    tresult PLUGIN_API getRoutingInfo(RoutingInfo& /*inInfo*/, RoutingInfo& /*outInfo*/) override {
        return kNotImplemented;
    }
    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override {
        BusList* list = getBusList(type, dir);
        if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
        (*list)[static_cast<size_t>(index)]->setActive(state);
        return kResultTrue;
    }
    tresult PLUGIN_API setActive(TBool /*state*/) override { return kResultOk; }
    tresult PLUGIN_API setState(IBStream* /*state*/) override { return kNotImplemented; }
    tresult PLUGIN_API getState(IBStream* /*state*/) override { return kNotImplemented; }

    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* /*inputs*/, int32 /*numIns*/,
                                          SpeakerArrangement* /*outputs*/, int32 /*numOuts*/) override {
        // Declines any proposed layout, so buses keep the arrangement they were added with unless
        // a derived class overrides this.
        return kResultFalse;
    }
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override {
        BusList* list = getBusList(kAudio, dir);
        // An index out of range yields kResultFalse here, where getBusInfo returns
        // kInvalidArgument.
        if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kResultFalse;
        arr = static_cast<AudioBus*>((*list)[static_cast<size_t>(index)].get())->getArrangement();
        return kResultTrue;
    }
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override {
        // Accepts 32-bit samples; a processor that also handles 64-bit ones has to override this.
        return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
    }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override {
        // Copied, so a derived class can read the sample rate and block size later, after the
        // host's structure is gone.
        processSetup = setup;
        return kResultOk;
    }
    tresult PLUGIN_API setProcessing(TBool /*state*/) override { return kNotImplemented; }
    // Does no audio work by itself; a derived class overrides it to produce output.
    tresult PLUGIN_API process(ProcessData& /*data*/) override { return kNotImplemented; }
    uint32 PLUGIN_API getTailSamples() override { return kNoTail; }

    tresult PLUGIN_API setComponentState(IBStream* /*state*/) override { return kNotImplemented; }
    int32 PLUGIN_API getParameterCount() override { return parameters.getParameterCount(); }
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) override {
        Parameter* p = parameters.getParameterByIndex(paramIndex);
        if (!p) return kResultFalse;
        info = p->getInfo();
        return kResultTrue;
    }
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                             String128 string) override {
        // Goes through the virtual lookup, as the other calls that take an id do, so a derived
        // class can redirect them by overriding getParameterObject.
        Parameter* p = getParameterObject(id);
        if (!p) return kResultFalse;
        p->toString(valueNormalized, string);
        return kResultTrue;
    }
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                             ParamValue& valueNormalized) override {
        Parameter* p = getParameterObject(id);
        // An unknown id and unreadable text give the same kResultFalse.
        return p && p->fromString(string, valueNormalized) ? kResultTrue : kResultFalse;
    }
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override {
        Parameter* p = getParameterObject(id);
        // With an unknown id the value comes back unconverted, and plainParamToNormalized does the
        // same, so the result alone does not show that the id was wrong.
        return p ? p->toPlain(valueNormalized) : valueNormalized;
    }
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override {
        Parameter* p = getParameterObject(id);
        return p ? p->toNormalized(plainValue) : plainValue;
    }
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override {
        Parameter* p = getParameterObject(id);
        return p ? p->getNormalized() : 0.0;
    }
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override {
        Parameter* p = getParameterObject(id);
        if (!p) return kResultFalse;
        // Updates the stored value without telling the host. An edit that starts in the plug-in's
        // own editor also needs beginEdit, performEdit and endEdit.
        p->setNormalized(value);
        return kResultTrue;
    }
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override {
        // Borrowed and not counted; pass null to detach before the handler goes away. The edit
        // calls below then return kResultFalse.
        componentHandler = handler;
        return kResultTrue;
    }
    IPlugView* PLUGIN_API createView(FIDString /*name*/) override { return nullptr; }

    virtual Parameter* getParameterObject(ParamID tag) { return parameters.getParameter(tag); }
    virtual tresult beginEdit(ParamID tag) {
        return componentHandler ? componentHandler->beginEdit(tag) : kResultFalse;
    }
    virtual tresult performEdit(ParamID tag, ParamValue valueNormalized) {
        // Reports the value to the host but does not store it in the parameter; setParamNormalized
        // does that.
        return componentHandler ? componentHandler->performEdit(tag, valueNormalized) : kResultFalse;
    }
    virtual tresult endEdit(ParamID tag) {
        return componentHandler ? componentHandler->endEdit(tag) : kResultFalse;
    }
    IComponentHandler* getComponentHandler() const { return componentHandler; }

    AudioBus* addAudioInput(const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                            int32 flags = BusInfo::kDefaultActive) {
        // The list takes over the new bus's reference, so the returned pointer is for setup and
        // must not be released.
        return AddBus(audioInputs, new AudioBus(name, busType, flags, arr));
    }
    AudioBus* addAudioOutput(const TChar* name, SpeakerArrangement arr, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive) {
        return AddBus(audioOutputs, new AudioBus(name, busType, flags, arr));
    }
    EventBus* addEventInput(const TChar* name, int32 channels = 16, BusType busType = kMain,
                            int32 flags = BusInfo::kDefaultActive) {
        return AddBus(eventInputs, new EventBus(name, busType, flags, channels));
    }
    EventBus* addEventOutput(const TChar* name, int32 channels = 16, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive) {
        return AddBus(eventOutputs, new EventBus(name, busType, flags, channels));
    }

protected:
    BusList* getBusList(MediaType type, BusDirection dir) {
        // A direction other than kInput selects the outputs, so it is not checked further.
        if (type == kAudio) return dir == kInput ? &audioInputs : &audioOutputs;
        if (type == kEvent) return dir == kInput ? &eventInputs : &eventOutputs;
        return nullptr;
    }

    FUnknown* hostContext = nullptr;
    IComponentHandler* componentHandler = nullptr;
    // Filled by the derived class through addParameter; the controller calls above read from it.
    ParameterContainer parameters;
    ProcessSetup processSetup{};
    BusList audioInputs{kAudio, kInput};
    BusList audioOutputs{kAudio, kOutput};
    BusList eventInputs{kEvent, kInput};
    BusList eventOutputs{kEvent, kOutput};

private:
    template <class B>
    static B* AddBus(BusList& list, B* bus) {
        // The false adopts the reference a new object starts with. Adding another would leave the
        // count at 2, and the bus would outlive its list. The template keeps the concrete bus type
        // for the caller.
        list.emplace_back(bus, false);
        return bus;
    }
};

} // namespace Vst

} // namespace Steinberg

// The factory: a function the harness calls, listing what the section
// registered.
#define BEGIN_FACTORY_DEF(vendor, url, email)                                                                \
    const ::Steinberg::QvStandInFactory& QvStandInPluginFactory() {                                          \
        static const ::Steinberg::QvStandInFactory factory = [] {                                           \
            ::Steinberg::QvStandInFactory made{vendor, url, email, {}};
// Belongs between BEGIN_FACTORY_DEF and END_FACTORY, because it appends to the local named made.
// Classes are listed in the order they are written.
#define DEF_CLASS2(cid, cardinality, category, name, classFlags, subCategories, version, sdkVersion,         \
                   createMethod)                                                                             \
    made.classes.push_back(::Steinberg::QvStandInClass{cid, cardinality, category, name, classFlags,         \
                                                       subCategories, version, sdkVersion, createMethod});
// Closes the lambda and calls it on the spot to initialise the static, so the classes are
// registered once, on the first call, and later calls return the same object.
#define END_FACTORY                                                                                          \
    return made;                                                                                             \
    }                                                                                                        \
    ();                                                                                                      \
    return factory;                                                                                          \
    }
