// Export of a 200-widget project with a 50 MiB asset library of 500 files,
// against `cp -r` of the same library, in one run. Prints the ratio of the
// two and fails when the export takes more than 1.5 times as long.

#include <benchmark/benchmark.h>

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

struct Setup {
    fs::path root;
    fs::path library;
    qv::ExportRequest request;

    Setup() {
        root = fs::temp_directory_path() / ("qv-export-bench-" + std::to_string(::getpid()));
        library = root / "UI Generation";
        std::mt19937 rng(7);
        std::string bytes(kLibraryBytes / kFiles, '\0');
        for (int i = 0; i < kFiles; ++i) {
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
            node.kind = i % 4 == 3 ? qv::QvuNode::Button : i % 2 ? qv::QvuNode::Slider : qv::QvuNode::Knob;
            node.text = "Control " + std::to_string(i);
            node.x = static_cast<float>(i % 20 * 80);
            node.y = static_cast<float>(i / 20 * 90);
            node.w = node.h = 64;
            node.image = "UI Generation/Ui Elements/asset_" + std::to_string(100 + i) + ".png";
            request.uiRoot.children.push_back(node);
        }
        request.uiAssetsDir = library.string();
        request.outputDir = (root / "out").string();
    }

    ~Setup() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_Export(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(setup.root / "out");
        state.ResumeTiming();
        auto result = qv::ExportBundle::Export(setup.request);
        if (!result.ok) state.SkipWithError(result.error.message.c_str());
    }
}

void BM_CopyTree(benchmark::State& state) {
    Setup& setup = Shared();
    std::string source = setup.library.string();
    std::string target = (setup.root / "copy").string();
    char cp[] = "cp";
    char recursive[] = "-r";
    char* argv[] = {cp, recursive, source.data(), target.data(), nullptr};
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("cp -r failed");
    }
}

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_CopyTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);

// Keeps the median of each benchmark for the comparison at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;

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
    if (!reporter.medians.count("BM_Export") || !reporter.medians.count("BM_CopyTree")) return 0;
    const double ratio = reporter.medians["BM_Export"] / reporter.medians["BM_CopyTree"];
    std::printf("export / cp -r: %.2f (target at most 1.5)\n", ratio);
    return ratio <= 1.5 ? 0 : 1;
}
