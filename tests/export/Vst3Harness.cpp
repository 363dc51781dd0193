// Runs the VST3 section of a generated entry source against the stand-in SDK
// headers: the factory's class, the parameters, and the state a host saves
// and loads through a stream.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PluginEntry.cpp"

namespace {

using namespace Steinberg;

// Failed checks add up here and decide the exit code, so one failure does not stop the checks
// after it.
int failures = 0;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

// A host's memory stream that hands out at most `chunk` bytes a call, as a
// file stream may.
class MemoryStream : public IBStream {
public:
    explicit MemoryStream(std::vector<char> bytes = {}, int32 chunk = 1 << 20)
        : bytes(std::move(bytes)), chunk(chunk) {}

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        const int32 left = static_cast<int32>(bytes.size()) - position;
        // With 10 bytes stored, position 9 and chunk 3, a request for 8 gives min(8, 1, 3) = 1
        // byte. At the end n is 0 and the result is still kResultOk, so a reader must take the
        // zero count as the end.
        const int32 n = std::max(0, std::min({numBytes, left, chunk}));
        if (n > 0) std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
        position += n;
        if (numBytesRead) *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
        // Writes are cut to the chunk too: 8 bytes at chunk 3 store 3 and report 3, so the writer
        // has to go on from numBytesWritten. Data is appended and the read position stays put.
        const int32 n = std::max(0, std::min(numBytes, chunk));
        bytes.insert(bytes.end(), static_cast<char*>(buffer), static_cast<char*>(buffer) + n);
        if (numBytesWritten) *numBytesWritten = n;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos) *pos = position;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    // The streams are locals of State, so the count is constant and release deletes nothing.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<char> bytes;
    int32 chunk;
    int32 position = 0;
};

// The expected state layout: the normalized values as raw doubles in parameter order, with no
// header.
std::vector<char> StateOf(const std::vector<double>& values) {
    std::vector<char> bytes(values.size() * sizeof(double));
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::vector<double> Normalized(Vst::IEditController& controller) {
    std::vector<double> out;
    // Parameter ids start at 1, while value indices start at 0.
    for (uint32_t i = 0; i < kNumParams; ++i) out.push_back(controller.getParamNormalized(i + 1));
    return out;
}

void Factory() {
    const QvStandInFactory& factory = QvStandInPluginFactory();
    Check(factory.classes.size() == 1, "the factory offers one class");
    // Check only records a failure, so the empty list must be left here before it is indexed.
    if (factory.classes.empty()) return;
    const QvStandInClass& c = factory.classes[0];
    Check(std::strcmp(c.category, kVstAudioEffectClass) == 0 && std::strcmp(c.name, kPluginName) == 0 &&
              c.cardinality == PClassInfo::kManyInstances && c.createInstance,
          "the class is the plug-in's audio effect");
}

void State(QvPlugin& plugin) {
    Check(plugin.getParameterCount() == static_cast<int32>(kNumParams), "one parameter per control");
    // Values that differ from each other and from every default.
    std::vector<double> loaded;
    // Evenly spaced between 0.05 and 0.95: three parameters get 0.275, 0.5 and 0.725, so swapped
    // parameters would show.
    for (uint32_t i = 0; i < kNumParams; ++i) loaded.push_back(0.05 + 0.9 * (i + 1) / (kNumParams + 1));
    // At three bytes a call an eight-byte double needs at least three reads, so a plug-in that
    // trusts a single read fails the second round.
    for (int32 chunk : {1 << 20, 3}) {
        const std::string how = chunk == 3 ? " (three bytes a read)" : "";
        MemoryStream in(StateOf(loaded), chunk);
        Check(plugin.setState(&in) == kResultOk, "a whole state loads" + how);
        Check(Normalized(plugin) == loaded, "each value reaches its own parameter" + how);
        MemoryStream out({}, chunk);
        Check(plugin.getState(&out) == kResultOk && out.bytes == StateOf(loaded),
              "the processor saves what was loaded" + how);
        for (uint32_t i = 0; i < kNumParams; ++i) {
            Vst::Parameter* parameter = plugin.getParameterObject(i + 1);
            // RealValue takes the zero-based index and answers in plain units, so the normalized
            // value is converted first.
            Check(parameter && plugin.RealValue(i) == parameter->toPlain(loaded[i]),
                  "the processor plays the loaded value of parameter " + std::to_string(i + 1) + how);
        }
    }
    // Without parameters the vectors below are empty, and back() and end() - 1 would be undefined.
    if (kNumParams == 0) return;

    const std::vector<double> before = Normalized(plugin);
    std::vector<char> whole = StateOf(std::vector<double>(kNumParams, 0.5));
    std::vector<double> notANumber(kNumParams, 0.5);
    // The bad value comes last, so with several parameters a load that applied values while
    // reading would already have changed the earlier ones.
    notANumber.back() = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    const Case refused[] = {
        {"an empty state", {}},
        {"a state one byte short", std::vector<char>(whole.begin(), whole.end() - 1)},
        {"a value that is no number", StateOf(notANumber)},
    };
    for (const Case& c : refused) {
        MemoryStream in(c.bytes);
        Check(plugin.setState(&in) != kResultOk, std::string(c.name) + " is refused");
        Check(Normalized(plugin) == before, std::string(c.name) + " changes nothing");
    }
    Check(plugin.setState(nullptr) != kResultOk, "no stream is refused");

    std::vector<double> longer(kNumParams + 2, 0.75);
    MemoryStream in(StateOf(longer));
    Check(plugin.setState(&in) == kResultOk && Normalized(plugin) == std::vector<double>(kNumParams, 0.75),
          "values past the parameter count are ignored");
}

} // namespace

int main() {
    Factory();
    FUnknown* created = QvPlugin::createInstance(nullptr);
    // The cast goes back through IAudioProcessor, which must be the base createInstance converted
    // from; through another base the address could be wrong.
    auto* plugin = static_cast<QvPlugin*>(static_cast<Vst::IAudioProcessor*>(created));
    Check(plugin->initialize(nullptr) == kResultOk, "the plug-in initialises");
    State(*plugin);
    // Terminate pairs with initialize and must come before release, which gives up the reference
    // from createInstance.
    plugin->terminate();
    plugin->release();
    if (failures == 0) std::printf("vst3: ok\n");
    return failures == 0 ? 0 : 1;
}
