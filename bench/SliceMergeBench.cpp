// The literal all-pairs merge against the grid merge on the same boxes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tools/slice/Components.h"

namespace {

using qv::slice::Comp;

// Specks of 1 to 3 pixels scattered over a square of the given side.
std::vector<Comp> Specks(int count, int side) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(0, side - 1), size(1, 3);
    std::vector<Comp> comps(static_cast<size_t>(count));
    for (Comp& c : comps) {
        c.minX = pos(rng);
        c.minY = pos(rng);
        c.maxX = c.minX + size(rng) - 1;
        c.maxY = c.minY + size(rng) - 1;
        c.pixels = 1;
        c.sumX = c.minX;
        c.sumY = c.minY;
    }
    return comps;
}

template <void (*Merge)(std::vector<Comp>&, int32_t)>
void BM_Merge(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<Comp> input = Specks(count, static_cast<int>(state.range(1)));
    const int32_t mergeDist = static_cast<int32_t>(state.range(2));
    size_t left = 0;
    for (auto _ : state) {
        std::vector<Comp> comps = input;
        Merge(comps, mergeDist);
        left = comps.size();
        benchmark::DoNotOptimize(comps.data());
    }
    state.counters["left"] = static_cast<double>(left);
}

// 300 and 3,000 regions on a 4096 sheet (a control sheet before and after
// its tick marks count), then 100,000 specks on a 2048 sheet, also at a
// negative distance, where only overlapping boxes can merge.
BENCHMARK(BM_Merge<qv::slice::MergeReference>)->Args({300, 4096, 16})->Args({3000, 4096, 16})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge<qv::slice::MergeFast>)
    ->Args({300, 4096, 16})
    ->Args({3000, 4096, 16})
    ->Args({100000, 2048, 0})
    ->Args({100000, 2048, 16})
    ->Args({100000, 2048, -64})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
