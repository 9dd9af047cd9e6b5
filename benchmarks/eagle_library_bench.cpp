// Reading EAGLE libraries into the part model: SparkFun's connector library
// (432 packages, 469 devices, 3.7 MB), the same with every KiCad output
// written, and that library's parts repeated 1 to 8 times to show the time
// growing in proportion. The whole-library steps run on 1 and 2 threads
// (the argument; real time). Skips the files that are absent.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "eagle_library.h"
#include "pinmorph/fileio.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/names.h"

namespace {

std::string sparkfun_path() {
  return (std::filesystem::path(PINMORPH_CORPUS_DIR) / "eagle" /
          "sparkfun__SparkFun-Connectors.lbr")
      .string();
}

void BM_EagleLibrary_SparkFun(benchmark::State& state) {
  pinmorph::Result<std::string> bytes = pinmorph::read_file(sparkfun_path());
  if (!bytes) return state.SkipWithError("corpus file absent");
  const auto workers = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    auto lib = eagle::read_eagle_library(*bytes, workers);
    benchmark::DoNotOptimize(lib);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}
BENCHMARK(BM_EagleLibrary_SparkFun)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// Read, named and written: the symbol library and every footprint's text.
void BM_EagleLibrary_SparkFunToKicad(benchmark::State& state) {
  pinmorph::Result<std::string> bytes = pinmorph::read_file(sparkfun_path());
  if (!bytes) return state.SkipWithError("corpus file absent");
  const auto workers = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    pinmorph::Result<pinmorph::parts::Library> lib = eagle::read_eagle_library(*bytes, workers);
    pinmorph::parts::assign_names(*lib, "SparkFun-Connectors");
    std::size_t written = pinmorph::parts::kicad_symbol_library(*lib, workers).size();
    for (const pinmorph::parts::Footprint& fp : lib->footprints)
      written += pinmorph::parts::kicad_footprint(fp).size();
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}
BENCHMARK(BM_EagleLibrary_SparkFunToKicad)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The inside of `<tag>...</tag>` in `text`, or empty.
std::string inside(const std::string& text, const std::string& tag) {
  const std::size_t open = text.find("<" + tag + ">");
  const std::size_t close = text.find("</" + tag + ">");
  if (open == std::string::npos || close == std::string::npos) return {};
  const std::size_t start = open + tag.size() + 2;
  return text.substr(start, close - start);
}

// The library with its packages, symbols and device sets each repeated
// `times` times (the names repeat too, which the reader notes).
std::string repeated(const std::string& text, int times) {
  std::string out = text;
  for (const char* tag : {"packages", "symbols", "devicesets"}) {
    const std::string body = inside(text, tag);
    std::string many;
    for (int i = 0; i < times; ++i) many += body;
    const std::size_t at = out.find("<" + std::string(tag) + ">") + std::string(tag).size() + 2;
    out.replace(at, body.size(), many);
  }
  return out;
}

void BM_EagleLibrary_SparkFunRepeated(benchmark::State& state) {
  pinmorph::Result<std::string> bytes = pinmorph::read_file(sparkfun_path());
  if (!bytes) return state.SkipWithError("corpus file absent");
  const std::string text = repeated(*bytes, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto lib = eagle::read_eagle_library(text);
    benchmark::DoNotOptimize(lib);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EagleLibrary_SparkFunRepeated)
    ->RangeMultiplier(2)
    ->Range(1, 8)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
