// Reading whole schematic libraries of the corpus into the part model, and
// writing the largest as a KiCad symbol library, on 1 and 2 threads (the
// argument; real time).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "altium_schlib_library.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/names.h"

namespace {

// Reads the whole file. A missing file gives an empty string, which callers take as absent, as
// they would an empty file.
std::string corpus_file(const std::string& name) {
  std::ifstream in(std::string(PINMORPH_CORPUS_DIR) + "/altium/" + name, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

void read_library(benchmark::State& state, const std::string& name) {
  // The benchmark's argument, 1 or 2, is the number of workers the reader may use.
  const auto workers = static_cast<unsigned>(state.range(0));
  const std::string bytes = corpus_file(name);
  if (bytes.empty()) {
    state.SkipWithError("corpus file absent");
    return;
  }
  // A view of the bytes made once outside the loop, so each iteration times only the reading.
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  std::size_t symbols = 0, pins = 0;
  for (auto _ : state) {
    pinmorph::Result<pinmorph::parts::Library> lib = altium_schlib::read_schlib_library(span, workers);
    if (!lib) {
      state.SkipWithError(lib.error().alternate().c_str());
      return;
    }
    // The symbol and pin counts keep the last iteration's values; every iteration reads the same
    // bytes.
    symbols = lib->symbols.size();
    pins = 0;
    for (const pinmorph::parts::Symbol& s : lib->symbols) pins += s.pins.size();
    benchmark::DoNotOptimize(lib);
  }
  // Throughput counts the whole input once per iteration: 2.7 MB read 10 times is 27 MB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["symbols"] = static_cast<double>(symbols);
  state.counters["pins"] = static_cast<double>(pins);
  // As an iteration-invariant rate, the count is multiplied by the iterations and divided by the
  // elapsed time, giving symbols per second.
  state.counters["symbols_per_s"] = benchmark::Counter(
      static_cast<double>(symbols), benchmark::Counter::kIsIterationInvariantRate);
}

// 572 components, 2.7 MB: KiCad 9's importer takes about 18 s for it.
void BM_SchLibLibrary_UBC(benchmark::State& state) {
  read_library(state, "UBC-Thunderbots__AltiumLibraries.SchLib");
}
BENCHMARK(BM_SchLibLibrary_UBC)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SchLibLibrary_Einsy(benchmark::State& state) {
  read_library(state, "ultimachine__Einsy_Rambo_0.4a.SCHLIB");
}
BENCHMARK(BM_SchLibLibrary_Einsy)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The symbol library's text of the 572 components, in pieces as written.
void BM_SchLibSymbolText_UBC(benchmark::State& state) {
  // Reading and naming happen once before the loop. Only making the text pieces is timed, with the
  // same worker count as the reading.
  const auto workers = static_cast<unsigned>(state.range(0));
  const std::string bytes = corpus_file("UBC-Thunderbots__AltiumLibraries.SchLib");
  if (bytes.empty()) {
    state.SkipWithError("corpus file absent");
    return;
  }
  pinmorph::Result<pinmorph::parts::Library> lib = altium_schlib::read_schlib_library(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), workers);
  if (!lib) {
    state.SkipWithError(lib.error().alternate().c_str());
    return;
  }
  pinmorph::parts::assign_names(*lib, "AltiumLibraries");
  std::size_t written = 0;
  for (auto _ : state) {
    // Reset in each iteration so that `written` ends as one iteration's total, which
    // SetBytesProcessed multiplies by the iterations.
    written = 0;
    for (const std::string& piece : pinmorph::parts::kicad_symbol_library_pieces(*lib, workers))
      written += piece.size();
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_SchLibSymbolText_UBC)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
