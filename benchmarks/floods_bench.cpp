// Time against size for the inputs built to make the readers work hard
// (tests/support/floods.h), each at sizes growing 8 times: the fitted
// complexity and its RMS say whether the work stays linear. The tests
// read the largest size of each and check what comes out.
#include <benchmark/benchmark.h>

#include <string>

#include "eagle/library/eagle_library.h"
#include "pinmorph/cfb.h"
#include "support/floods.h"

namespace {

namespace cfb = pinmorph::cfb;

void read_eagle(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto lib = eagle::read_eagle_library(text);
    if (!lib) return state.SkipWithError(lib.error().message().c_str());
    benchmark::DoNotOptimize(lib);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

void BM_Flood_EagleCrossReferences(benchmark::State& state) {
  read_eagle(state, testsupport::eagle_cross_references(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Flood_EagleCrossReferences)
    ->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_Flood_EagleDescriptionsAndGates(benchmark::State& state) {
  read_eagle(state, testsupport::eagle_descriptions_and_gates(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Flood_EagleDescriptionsAndGates)
    ->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Opening, listing, and reading every stream, as the Altium readers do.
void BM_Flood_CfbSharedChains(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const testsupport::CfbImage img = testsupport::cfb_shared_chains(n, std::string(256 * 1024, 'x'));
  for (auto _ : state) {
    auto file = cfb::open(img.bytes);
    if (!file) return state.SkipWithError(file.error().message().c_str());
    std::size_t read = 0;
    for (const cfb::Entry& storage : cfb::root_children(*file)) {
      for (const char* leaf : {"Data", "More"}) {
        auto stream = cfb::open_child_stream(*file, storage.id, leaf);
        if (!stream) continue;
        if (auto data = cfb::read_stream(*file, *stream)) read += data->size();
      }
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * img.bytes.size()));
  state.SetComplexityN(static_cast<std::int64_t>(img.bytes.size()));
}
BENCHMARK(BM_Flood_CfbSharedChains)
    ->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
