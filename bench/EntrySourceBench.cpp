// The entry-source generator on designs of 1, 100 and 1,000 knobs, each with
// its image: the time should grow linearly with the design.

#include <benchmark/benchmark.h>

#include <string>

#include "export/ExportGenerators.h"

namespace {

// Lays the knobs out in rows of 40, 30 units apart: knob 85 lands at x = 150, y = 60. A thousand
// knobs fill 25 rows, 750 units, and still fit the 800 high root.
qv::ExportRequest Design(int knobs) {
    qv::ExportRequest request;
    qv::plugin::PluginDescription& d = request.project.description;
    d.name = "Bench Plug-in";
    d.vendor = "Quorvel";
    d.bundleId = "com.quorvel.bench";
    d.uniqueId = "Bnch";
    d.clapFeatures = "stereo, distortion";
    request.uiRoot.w = 1200;
    request.uiRoot.h = 800;
    for (int i = 0; i < knobs; ++i) {
        qv::QvuNode knob;
        knob.kind = qv::QvuNode::Knob;
        knob.x = static_cast<float>(i % 40) * 30.0f;
        knob.y = static_cast<float>(i / 40) * 30.0f;
        knob.w = knob.h = 28.0f;
        // The quotes put characters into each label that cannot stand unescaped in a C++ string
        // literal.
        knob.text = "Cutoff \"" + std::to_string(i) + "\"";
        knob.minValue = 20.0f;
        knob.maxValue = 20000.0f;
        knob.defaultValue = 0.3f;
        knob.unit = "Hz";
        knob.image = "UI Generation/Ui Elements/knob_" + std::to_string(i) + ".png";
        request.uiRoot.children.push_back(std::move(knob));
    }
    return request;
}

void BM_PluginEntrySource(benchmark::State& state) {
    // Built before the loop, so only the generation is timed.
    const qv::ExportRequest request = Design(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const qv::String source = qv::exporting::PluginEntrySource(request);
        bytes = source.size();
        benchmark::DoNotOptimize(source.data());
    }
    // The knob count is the N against which the linear fit requested at registration is computed.
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PluginEntrySource)->Arg(1)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
