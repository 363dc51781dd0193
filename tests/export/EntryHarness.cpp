// Runs parts of a generated entry source inside the test: the generated file
// is included with its main renamed, and every operator new is counted.
//
//   harness process    processing a block allocates nothing
//   harness analysis   spectrum bands and meters read what was pushed
//   harness asset      asset paths are found above the module
//   harness ring       a reader that stalls shares the analyser's ring with the
//                      audio thread without a data race (built with
//                      ThreadSanitizer)
//   harness meters     blocks added while the meters are read reach the
//                      display once each

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

#define main QvGeneratedMain
#include "PluginEntry.cpp"
#undef main

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

int Process() {
    constexpr uint32_t kChannels = 2;
    constexpr uint32_t kMaxFrames = 4096;
    std::vector<float> storage(kChannels * kMaxFrames * 2, 0.25f);
    const float* ins[kChannels] = {storage.data(), storage.data() + kMaxFrames};
    float* outs[kChannels] = {storage.data() + 2 * kMaxFrames, storage.data() + 3 * kMaxFrames};
    QvSpectrumAnalyzer analyzer;
    analyzer.Init(2048, 48000.0);
    QvLevelMeter meter;
    meter.Reset();
    TemplateSynth synth;
    synth.NoteOn(60, 0.9f);

    const long before = gAllocations.load();
    constexpr uint32_t kBlocks[] = {1, 64, 511, 512, 513, 1024, 4096};
    for (int round = 0; round < 50; ++round) {
        for (uint32_t frames : kBlocks) {
            QvTemplateProcess(synth, 48000.0, QvTemplateGain(kParamDefaults[0]), ins, kChannels, outs, kChannels,
                              frames);
            QvFeedAnalysis(analyzer, meter, outs, kChannels, frames);
            QvFeedAnalysis(analyzer, meter, outs, 1, frames);
        }
    }
    const long during = gAllocations.load() - before;
    std::printf("allocations while processing: %ld\n", during);
    Check(during == 0, "processing a block allocates nothing");
    return failures ? 1 : 0;
}

int Analysis() {
    QvSpectrumAnalyzer analyzer;
    analyzer.Init(2048, 48000.0);
    analyzer.Process();
    bool silent = true;
    for (int band = 0; band < 48; ++band) silent = silent && analyzer.BandLevelDb(band, 48) == -90.0f;
    Check(silent, "every band reads -90 dB before any sample");

    std::vector<float> sine(8192);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(6.283185307179586 * 1000.0 * i / 48000.0));
    analyzer.Push(sine.data(), static_cast<int>(sine.size()));
    analyzer.Process();
    // 48 logarithmic bands from 20 Hz to 20 kHz: 1 kHz lies in band 27.
    const float at = analyzer.BandLevelDb(27, 48);
    const float far = analyzer.BandLevelDb(5, 48);
    std::printf("1 kHz band %.2f dB, 40 Hz band %.2f dB\n", at, far);
    Check(at > -3.0f && at < 1.0f, "a full-scale sine reads near 0 dB in its band");
    Check(far < -40.0f, "a band far from the sine stays low");
    Check(analyzer.BandLevelDb(-1, 48) == -90.0f && analyzer.BandLevelDb(48, 48) == -90.0f,
          "bands outside the count");

    QvSpectrumAnalyzer slow;
    slow.Init(2048, 40.0);
    slow.Push(sine.data(), 4096);
    slow.Process();
    Check(slow.BandLevelDb(0, 8) == -90.0f, "at 40 Hz there is no band above 20 Hz");

    QvLevelMeter meter;
    meter.Reset();
    const float block[4] = {0.5f, -0.25f, 0.25f, -0.5f};
    meter.PushStereo(block, nullptr, 4);
    meter.Process(1.0 / 60.0);
    Check(meter.peakL == 0.5f && meter.peakR == 0.5f, "a mono block meters the same on both sides");
    Check(meter.rmsL > 0.0f && meter.rmsL == meter.rmsR, "mono RMS on both sides");
    meter.Process(1.0);
    Check(meter.peakL < 0.5f * 0.04f, "the peak decays with a time constant of 0.3 s");

    // Stereo blocks of awkward lengths go through the analyser's ring and the
    // meters as mixed and measured sample by sample: odd positions, a lap of
    // the ring, blocks smaller than a vector.
    QvSpectrumAnalyzer mixed;
    mixed.Init(256, 48000.0);
    QvLevelMeter stereo;
    stereo.Reset();
    std::vector<float> left(700);
    std::vector<float> right(700);
    std::vector<float> expected;
    constexpr uint32_t kLengths[] = {1, 3, 7, 16, 513, 2, 700, 5, 600, 1};
    uint64_t pushed = 0;
    for (uint32_t n : kLengths) {
        float peakL = 0.0f;
        float peakR = 0.0f;
        double squaresL = 0.0;
        double squaresR = 0.0;
        for (uint32_t i = 0; i < n; ++i) {
            left[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(pushed + i)));
            right[i] = -0.5f * left[i] + 0.125f;
            expected.push_back(0.5f * (left[i] + right[i]));
            peakL = std::max(peakL, std::fabs(left[i]));
            peakR = std::max(peakR, std::fabs(right[i]));
            squaresL += left[i] * left[i];
            squaresR += right[i] * right[i];
        }
        float* outs[2] = {left.data(), right.data()};
        stereo.Reset();
        QvFeedAnalysis(mixed, stereo, outs, 2, n);
        pushed += n;
        Check(mixed.At(pushed - 1) == expected.back(), "the newest sample can be read at once");
        // From rest, the display takes the block's peak and a share of its
        // RMS.
        stereo.Process(1.0 / 60.0);
        const float share = static_cast<float>(1.0 - std::exp(-(1.0 / 60.0) / 0.15));
        const float rmsL = static_cast<float>(std::sqrt(squaresL / n)) * share;
        const float rmsR = static_cast<float>(std::sqrt(squaresR / n)) * share;
        const bool measured = stereo.peakL == peakL && stereo.peakR == peakR &&
                              std::fabs(stereo.rmsL - rmsL) < 1e-5f && std::fabs(stereo.rmsR - rmsR) < 1e-5f;
        if (!measured)
            std::fprintf(stderr, "block of %u: peaks %g %g rms %g %g, expected %g %g rms %g %g\n", n, stereo.peakL,
                         stereo.peakR, stereo.rmsL, stereo.rmsR, peakL, peakR, rmsL, rmsR);
        Check(measured, "the meters measure each block");
    }
    bool same = true;
    // The ring holds the last 1024 samples.
    for (uint64_t p = pushed - 1024; p < pushed; ++p) same = same && mixed.At(p) == expected[static_cast<size_t>(p)];
    Check(same, "the ring holds the mix of both channels, in order, across its end");

    // Mono blocks of odd lengths share the ring's pairs between blocks.
    QvSpectrumAnalyzer halves;
    halves.Init(256, 48000.0);
    std::vector<float> monoExpected;
    for (int n : {3, 1, 4, 5, 2}) {
        std::vector<float> block(static_cast<size_t>(n));
        for (float& sample : block) {
            sample = 0.25f * static_cast<float>(monoExpected.size() + 1);
            monoExpected.push_back(sample);
        }
        halves.Push(block.data(), n);
    }
    bool monoSame = true;
    for (size_t p = 0; p < monoExpected.size(); ++p) monoSame = monoSame && halves.At(p) == monoExpected[p];
    Check(monoSame, "the ring holds mono blocks of odd lengths in order");

    // The sums of squares: one block's RMS.
    QvLevelMeter rms;
    rms.Reset();
    std::vector<float> ones(37, 0.5f);
    std::vector<float> quarters(37, -0.25f);
    float* pair[2] = {ones.data(), quarters.data()};
    QvFeedAnalysis(mixed, rms, pair, 2, 37);
    rms.Process(1e9);
    Check(std::fabs(rms.rmsL - 0.5f) < 1e-5f && std::fabs(rms.rmsR - 0.25f) < 1e-5f,
          "the RMS of a block of 37 frames");
    // A NaN sample leaves the peak to the others, before or after the peak.
    const std::vector<std::vector<float>> nanBlocks = {
        {0.1f, std::nanf(""), 0.3f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f},
        {0.1f, 0.3f, 0.1f, 0.1f, 0.1f, std::nanf(""), 0.1f, 0.1f},
    };
    for (std::vector<float> withNan : nanBlocks) {
        QvSpectrumAnalyzer fresh;
        fresh.Init(256, 48000.0);
        QvLevelMeter odd;
        odd.Reset();
        float* nanPair[2] = {withNan.data(), withNan.data()};
        QvFeedAnalysis(fresh, odd, nanPair, 2, 8);
        odd.Process(1.0 / 60.0);
        Check(odd.peakL == 0.3f && odd.peakR == 0.3f, "a NaN sample does not take the peak");
    }

    // Reads between blocks in any pattern, some with nothing new: the display
    // follows the blocks since each read, and a block read once does not come
    // back when the audio thread starts its next period.
    struct Block {
        float peakL, peakR;
        double sumL, sumR;
        int n;
    };
    const std::vector<std::vector<Block>> reads = {
        {{0.9f, 0.4f, 10.0, 2.0, 64}},
        {},
        {},
        {{0.2f, 0.1f, 1.0, 0.5, 32}, {0.3f, 0.05f, 2.0, 0.25, 7}},
        {},
        {{0.1f, 0.6f, 0.5, 3.0, 16}},
        {{0.05f, 0.02f, 0.01, 0.001, 1}},
    };
    QvLevelMeter periods;
    periods.Reset();
    float expectPeakL = 0.0f, expectPeakR = 0.0f, expectRmsL = 0.0f, expectRmsR = 0.0f;
    const double dt = 1.0 / 30.0;
    const float decay = static_cast<float>(std::exp(-dt / 0.3));
    const float coefficient = static_cast<float>(1.0 - std::exp(-dt / 0.15));
    for (size_t r = 0; r < reads.size(); ++r) {
        float pl = 0.0f, pr = 0.0f;
        double sl = 0.0, sr = 0.0;
        int n = 0;
        for (const Block& b : reads[r]) {
            periods.AddBlock(b.peakL, b.peakR, b.sumL, b.sumR, b.n);
            pl = std::max(pl, b.peakL);
            pr = std::max(pr, b.peakR);
            sl += b.sumL;
            sr += b.sumR;
            n += b.n;
        }
        periods.Process(dt);
        const float rl = n > 0 ? static_cast<float>(std::sqrt(sl / n)) : 0.0f;
        const float rr = n > 0 ? static_cast<float>(std::sqrt(sr / n)) : 0.0f;
        expectPeakL = pl > expectPeakL ? pl : expectPeakL * decay;
        expectPeakR = pr > expectPeakR ? pr : expectPeakR * decay;
        expectRmsL += (rl - expectRmsL) * coefficient;
        expectRmsR += (rr - expectRmsR) * coefficient;
        const bool followed = periods.peakL == expectPeakL && periods.peakR == expectPeakR &&
                              std::fabs(periods.rmsL - expectRmsL) < 1e-6f &&
                              std::fabs(periods.rmsR - expectRmsR) < 1e-6f;
        if (!followed)
            std::fprintf(stderr, "read %zu: peaks %g %g rms %g %g, expected %g %g rms %g %g\n", r, periods.peakL,
                         periods.peakR, periods.rmsL, periods.rmsR, expectPeakL, expectPeakR, expectRmsL,
                         expectRmsR);
        Check(followed, "the meters follow the blocks since each read");
    }
    return failures ? 1 : 0;
}

int Asset() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    std::string folder(self);
    folder.erase(folder.find_last_of('/') + 1);
    const std::string name = "qv-asset-probe-" + std::to_string(getpid());
    const std::string above = folder + "../../../" + name;
    const std::string file = above + "/knob.png";
    std::filesystem::create_directories(above);
    std::FILE* probe = std::fopen(file.c_str(), "wb");
    if (!probe) return 1;
    std::fclose(probe);
    const std::string relative = name + "/knob.png";
    const std::string found = QvAssetPathImpl(nullptr, relative.c_str());
    std::printf("found %s\n", found.c_str());
    Check(found == file, "a file three folders above the module is found");
    Check(std::string(QvAssetPathImpl(nullptr, "nowhere/none.png")) == "nowhere/none.png",
          "a path that exists nowhere comes back unchanged");
    Check(QvAssetPathImpl(nullptr, nullptr) == nullptr, "a null path gives null");
    std::filesystem::remove_all(above);
    return failures ? 1 : 0;
}

// The painting thread stalls after reading the write position while the
// audio thread laps the ring many times over, so the two keep touching the
// same samples with nothing ordering them.
int Ring() {
    QvSpectrumAnalyzer analyzer;
    analyzer.Init(256, 48000.0);
    constexpr uint64_t kRing = 1024;
    std::vector<float> left(300, 0.5f);
    std::vector<float> right(300, -0.25f);
    std::atomic<bool> playing{false};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        float* outs[2] = {left.data(), right.data()};
        QvLevelMeter meter;
        meter.Reset();
        while (!stop.load(std::memory_order_acquire)) {
            QvFeedAnalysis(analyzer, meter, outs, 2, 300);
            QvFeedAnalysis(analyzer, meter, outs, 1, 7);
            playing.store(true, std::memory_order_release);
        }
    });
    while (!playing.load(std::memory_order_acquire)) std::this_thread::yield();
    analyzer.Process();
    bool mixed = true;
    for (int lap = 0; lap < 200; ++lap) {
        for (uint64_t p = 0; p < kRing; ++p) {
            const float sample = analyzer.At(p);
            mixed = mixed && (sample == 0.0f || sample == 0.125f || sample == 0.5f);
        }
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    Check(mixed, "a stalled reader sees only samples that were written");
    return failures ? 1 : 0;
}

// The audio thread adds numbered blocks while the painting thread reads as
// fast as it can. Block k has one frame, a left peak of k and a right sum of
// squares of k, so a read that shows left peak j and right RMS m took blocks
// 2m^2 - j to j; those ranges must follow each other with no gap and no
// overlap.
int Meters() {
    constexpr int kBlocks = 200000;
    QvLevelMeter meter;
    meter.Reset();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int k = 1; k <= kBlocks; ++k)
            meter.AddBlock(static_cast<float>(k), 0.0f, 0.0, static_cast<double>(k), 1);
        done.store(true, std::memory_order_release);
    });
    long next = 1;
    bool once = true;
    const auto read = [&] {
        // Huge steps: the display shows each read's blocks and nothing older.
        meter.Process(1e9);
        if (meter.peakL == 0.0f) return;
        const long last = std::lround(meter.peakL);
        const double mean = static_cast<double>(meter.rmsR) * meter.rmsR;
        const long first = std::lround(2.0 * mean - static_cast<double>(last));
        if (first != next && once) {
            std::fprintf(stderr, "read blocks %ld to %ld, expected from %ld\n", first, last, next);
            once = false;
        }
        next = last + 1;
    };
    while (!done.load(std::memory_order_acquire)) read();
    audio.join();
    read();
    read();
    Check(once, "each block is read once, in order");
    Check(next == kBlocks + 1, "the last block is read");
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "process") return Process();
    if (mode == "analysis") return Analysis();
    if (mode == "asset") return Asset();
    if (mode == "ring") return Ring();
    if (mode == "meters") return Meters();
    std::fprintf(stderr, "usage: %s process|analysis|asset|ring|meters\n", argv[0]);
    return 2;
}
