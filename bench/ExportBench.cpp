// Export of a 200-widget project with a 50 MiB asset library of 500 files,
// against `cp -r` of the same library, in one run. After the benchmarks'
// own table, times the two in alternating runs, prints the ratio of their
// medians and fails when the export takes 1.2 times as long or more.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "export/ExportBundle.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 500;
constexpr size_t kLibraryBytes = 50u << 20;
constexpr int kWidgets = 200;

// The input shared by both sides of the comparison, created on disk under a folder named after the
// process id, so that parallel runs do not collide.
struct Setup {
    fs::path root;
    fs::path library;
    qv::ExportRequest request;

    Setup() {
        root = fs::temp_directory_path() / ("qv-export-bench-" + std::to_string(::getpid()));
        library = root / "UI Generation";
        // A fixed seed gives the same file contents on each run.
        std::mt19937 rng(7);
        // Integer division gives 104857 bytes per file, so the library is 300 bytes short of the
        // full 50 MiB.
        std::string bytes(kLibraryBytes / kFiles, '\0');
        for (int i = 0; i < kFiles; ++i) {
            // Files 0 to 49 are backgrounds, 50 to 99 custom elements and 100 to 499 plain
            // elements.
            const char* folder = i < 50 ? "Ui Backgrounds" : i < 100 ? "Custom Ui Elements" : "Ui Elements";
            const fs::path file = library / folder / ("asset_" + std::to_string(i) + ".png");
            fs::create_directories(file.parent_path());
            for (char& b : bytes) b = static_cast<char>(rng());
            std::ofstream(file, std::ios::binary) << bytes;
        }

        qv::plugin::PluginDescription& d = request.project.description;
        d.name = "BenchSynth";
        d.vendor = "Acme";
        d.bundleId = "com.acme.benchsynth";
        d.uniqueId = "Bnch";
        request.uiRoot.w = 1600;
        request.uiRoot.h = 900;
        for (int i = 0; i < kWidgets; ++i) {
            qv::QvuNode node;
            // Of every four nodes two are knobs, one a slider and one a button.
            node.kind = i % 4 == 3 ? qv::QvuNode::Button : i % 2 ? qv::QvuNode::Slider : qv::QvuNode::Knob;
            node.text = "Control " + std::to_string(i);
            // A grid of 20 columns and 10 rows that exactly covers the 1600 x 900 root: node 45
            // sits at x = 400, y = 180.
            node.x = static_cast<float>(i % 20 * 80);
            node.y = static_cast<float>(i / 20 * 90);
            node.w = node.h = 64;
            // Starts at 100 because the files from there on are the ones in this folder; the nodes
            // use assets 100 to 299.
            node.image = "UI Generation/Ui Elements/asset_" + std::to_string(100 + i) + ".png";
            request.uiRoot.children.push_back(node);
        }
        request.uiAssetsDir = library.string();
        request.outputDir = (root / "out").string();
    }

    ~Setup() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// Created on first use, which in both benchmarks comes before the timed loop, and removed when the
// process exits normally.
Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_Export(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration exports without the previous output in place, and the removal is not
        // timed.
        fs::remove_all(setup.root / "out");
        state.ResumeTiming();
        auto result = qv::ExportBundle::Export(setup.request);
        if (!result.ok) state.SkipWithError(result.error.message.c_str());
    }
}

bool CopyTree(Setup& setup) {
    std::string source = setup.library.string();
    std::string target = (setup.root / "copy").string();
    char cp[] = "cp";
    char recursive[] = "-r";
    // posix_spawnp takes pointers to non-const char, hence the local arrays and the mutable
    // strings.
    char* argv[] = {cp, recursive, source.data(), target.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    // True only if cp started, was waited for and exited with code 0.
    return posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid &&
           status == 0;
}

void BM_CopyTree(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        // Needed for more than timing: with the target folder present, cp -r would put the library
        // inside it instead of creating it anew.
        fs::remove_all(setup.root / "copy");
        state.ResumeTiming();
        if (!CopyTree(setup)) state.SkipWithError("cp -r failed");
    }
}

// Median milliseconds of the export and of `cp -r`, one of each in turn, so
// that a change in the machine's load weighs on both alike.
std::pair<double, double> Alternating(int runs) {
    Setup& setup = Shared();
    std::vector<double> exports;
    std::vector<double> copies;
    auto time = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < runs; ++i) {
        // Both outputs go before either timing starts, so neither measurement includes a removal.
        fs::remove_all(setup.root / "out");
        fs::remove_all(setup.root / "copy");
        exports.push_back(time([&] { qv::ExportBundle::Export(setup.request); }));
        copies.push_back(time([&] { CopyTree(setup); }));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        // For an odd count this is the middle value: of 31 runs, index 15 after sorting. An empty
        // vector is not allowed, so runs must be at least 1.
        return v[v.size() / 2];
    };
    return {median(exports), median(copies)};
}

// Real time is needed because cp works in a child process, whose CPU time is not this process's.
// The repetitions make the library report the median aggregate that MedianReporter picks up.
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_CopyTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);

// Keeps the median of each benchmark for the comparison at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;

    // Stored under the bare function name, since the full run name also carries the iteration and
    // repetition settings. The runs then go on to the base class, which prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A command line filter that leaves out either benchmark also skips the comparison, and the
    // run counts as passed. Only the presence of the medians matters here; the ratio comes from
    // new alternating runs.
    if (!reporter.medians.count("BM_Export") || !reporter.medians.count("BM_CopyTree")) return 0;
    constexpr int kRuns = 31;
    const auto [exported, copied] = Alternating(kRuns);
    const double ratio = exported / copied;
    std::printf("alternating runs, medians of %d: export %.1f ms, cp -r %.1f ms\n", kRuns, exported, copied);
    std::printf("export / cp -r: %.2f (target under 1.2)\n", ratio);
    // The exit code carries the verdict: 55 ms against 50 ms is 1.1 and returns 0, 65 ms against
    // 50 ms is 1.3 and returns 1.
    return ratio < 1.2 ? 0 : 1;
}
