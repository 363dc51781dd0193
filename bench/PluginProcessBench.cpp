// The exported gain effect's process (CLAP, 20 parameters, 256 frames of
// stereo at 48 kHz) against a bare gain loop compiled with the same flags in
// the same program, with the editor closed and with it open. Runs the three
// in turn, prints the median time of each and the ratios, and fails when a
// ratio misses its target or process allocates or locks.
//
//   qv_plugin_process_bench [rounds]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>

// The generated source, with its CLAP section; the editor is the stub, and
// "open" is the state an editor leaves behind for the audio thread.
#define QV_FORMAT_CLAP 1
#include "PluginEntry.cpp"

namespace {

// Gates both counters, so that set-up and reporting, which may allocate and lock freely, stay out
// of the totals. The flag covers the whole process: whatever any thread does while it is set is
// counted.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
std::atomic<long> gLocks{0};

} // namespace

// Replaces the global operator new for the whole program, including the plug-in source compiled
// into it. A size of zero asks for one byte, since malloc(0) may return null and that would be
// taken for exhaustion. Memory comes from malloc, so the matching deletes below must use free.
void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// Takes the place of the library's function for calls resolved to this program's symbol. RTLD_NEXT
// finds the next definition after this one, the real lock; looking it up by default order could
// find this function again and recurse without end.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (gCounting.load(std::memory_order_relaxed)) gLocks.fetch_add(1);
    return real(mutex);
}

namespace {

constexpr uint32_t kFrames = 256;
constexpr int kCallsPerSample = 20000;

// The peer: what a hand-written gain plug-in does per block.
__attribute__((noinline)) void BareGain(const std::atomic<double>& gain, const float* const* in, float* const* out,
                                        uint32_t channels, uint32_t frames) {
    const float g = static_cast<float>(gain.load(std::memory_order_relaxed));
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < frames; ++i) out[c][i] = in[c][i] * g;
}

// Event lists for a block without automation: the input is empty, and output events are accepted
// and dropped.
struct Events {
    clap_input_events_t in{};
    clap_output_events_t out{};
    Events() {
        in.size = [](const clap_input_events_t*) -> uint32_t { return 0; };
        in.get = [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; };
        out.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
    }
};

// The pointer arrays refer to the vectors' storage, so the vectors must be declared first and
// never resized. A copied Block would still point into the original's buffers.
struct Block {
    std::vector<float> inL = std::vector<float>(kFrames), inR = std::vector<float>(kFrames);
    std::vector<float> outL = std::vector<float>(kFrames), outR = std::vector<float>(kFrames);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    Block() {
        for (uint32_t i = 0; i < kFrames; ++i) inL[i] = inR[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    }
};

// Brings an instance to the processing state in the order CLAP requires: init, activate,
// start_processing. Blocks may hold 1 to kFrames frames. The flag stored last is the one
// difference between the open and the closed instance.
const clap_plugin_t* MakePlugin(const clap_host_t* host, bool editorOpen) {
    const auto* factory = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_t* plugin = factory->create_plugin(factory, host, kPluginId);
    plugin->init(plugin);
    plugin->activate(plugin, 48000, 1, kFrames);
    plugin->start_processing(plugin);
    QvClapOf(plugin)->analysisShown.store(editorOpen);
    return plugin;
}

// Takes a copy, so the caller's order is kept. v must not be empty. With 15 values it returns the
// eighth smallest; with an even count, the upper of the middle two.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to 3, so Median has values to work on.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    clap_host_t host{};
    host.clap_version = CLAP_VERSION;
    host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
    const clap_plugin_t* closed = MakePlugin(&host, false);
    const clap_plugin_t* open = MakePlugin(&host, true);
    std::atomic<double> gain{0.8};
    Events events;
    Block block;
    clap_audio_buffer_t input{};
    input.data32 = block.ins;
    input.channel_count = 2;
    clap_audio_buffer_t output{};
    output.data32 = block.outs;
    output.channel_count = 2;
    clap_process_t process{};
    process.frames_count = kFrames;
    process.audio_inputs = &input;
    process.audio_inputs_count = 1;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = &events.in;
    process.out_events = &events.out;

    using Clock = std::chrono::steady_clock;
    // Returns the mean nanoseconds per call. Spreading two clock reads over 20,000 calls makes
    // their cost negligible.
    const auto time = [&](auto&& call) {
        const auto start = Clock::now();
        for (int i = 0; i < kCallsPerSample; ++i) call();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCallsPerSample;
    };
    const auto bare = [&] { BareGain(gain, block.ins, block.outs, 2, kFrames); };
    const auto closedCall = [&] { closed->process(closed, &process); };
    const auto openCall = [&] { open->process(open, &process); };

    std::vector<double> bareNs, closedNs, openNs;
    // Reserved before counting starts, because a push_back that grew a vector would be counted as
    // an allocation in process.
    bareNs.reserve(rounds);
    closedNs.reserve(rounds);
    openNs.reserve(rounds);
    gCounting.store(true);
    // Taking the three in turn within each round spreads slow changes, such as in clock speed,
    // over all of them.
    for (int r = 0; r < rounds; ++r) {
        bareNs.push_back(time(bare));
        closedNs.push_back(time(closedCall));
        openNs.push_back(time(openCall));
    }
    gCounting.store(false);

    const double b = Median(bareNs), c = Median(closedNs), o = Median(openNs);
    std::printf("bare gain loop        %8.1f ns per block\n", b);
    std::printf("plug-in, editor closed %7.1f ns per block  %.2fx (target under 1.5x)\n", c, c / b);
    std::printf("plug-in, editor open   %7.1f ns per block  %.2fx (target under 3x)\n", o, o / b);
    std::printf("allocations in process: %ld, locks: %ld\n", gAllocations.load(), gLocks.load());
    closed->destroy(closed);
    open->destroy(open);
    // Both ratios are relative to the bare loop: at 20 ns for that, closed must stay under 30 ns
    // and open under 60 ns. A single allocation or lock also fails the run through the exit code.
    const bool met = c / b < 1.5 && o / b < 3.0 && gAllocations.load() == 0 && gLocks.load() == 0;
    std::printf("%s\n", met ? "targets met" : "targets missed");
    return met ? 0 : 1;
}
