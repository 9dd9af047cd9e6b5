// Formatting lengths as KiCad text: the shortest decimal within half a
// step of 2.54 nm, for 100,000 numbers drawn from N distinct values (the
// argument), the k-th most common drawn in proportion to 1/k as a
// library's are. The schematic library of the corpus writes 87,241 numbers
// of 1,537 distinct values, which the formatter remembers as it goes;
// 100,000 distinct values show the cost of working each one out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pinmorph/numbers.h"

namespace {

void BM_ShortestWithin(benchmark::State& state) {
  constexpr double kStep = 2.54e-6;
  std::mt19937_64 rng(1);
  std::vector<double> distinct;
  for (std::int64_t i = 0; i < state.range(0); ++i)
    distinct.push_back(static_cast<double>(static_cast<std::int64_t>(rng() % 8'000'000) - 4'000'000) * kStep);
  std::vector<double> weights;
  for (std::size_t k = 1; k <= distinct.size(); ++k) weights.push_back(1.0 / static_cast<double>(k));
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  std::vector<double> asked;
  for (int i = 0; i < 100'000; ++i) asked.push_back(distinct[pick(rng)]);
  for (auto _ : state)
    for (double v : asked) benchmark::DoNotOptimize(pinmorph::shortest_within(v, kStep / 2));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * asked.size()));
}
BENCHMARK(BM_ShortestWithin)->Arg(16)->Arg(1537)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
