// Reading whole PCB libraries into the part model: the largest corpus file
// (111 footprints, 2.4 MB, 4.9 MB of model files held), on one thread and
// on two, and the whole PcbLib corpus in turn. Skips files that are absent.
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "altium_pcblib_library.h"
#include "pinmorph/bytes.h"
#include "pinmorph/fileio.h"

namespace {

namespace fs = std::filesystem;

fs::path altium_corpus() { return fs::path(PINMORPH_CORPUS_DIR) / "altium"; }

// Every file is read once per iteration. The bytes processed per iteration are therefore the total
// size of all files, summed once before timing starts.
void read_library(benchmark::State& state, const std::vector<std::string>& contents) {
  std::size_t bytes = 0;
  for (const std::string& c : contents) bytes += c.size();
  // The argument, 1 or 2, is passed as the worker count for each read.
  const auto workers = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    for (const std::string& c : contents) {
      auto lib = altium_pcblib::read_pcblib_library(pinmorph::byte_span(c), workers);
      benchmark::DoNotOptimize(lib);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_PcbLibLibrary_3Delight(benchmark::State& state) {
  pinmorph::Result<std::string> c =
      pinmorph::read_file((altium_corpus() / "ultimachine__3Delight.PcbLib").string());
  if (!c) return state.SkipWithError("corpus file absent");
  read_library(state, {std::move(*c)});
}
// Real time is measured because reads may run on two worker threads.
BENCHMARK(BM_PcbLibLibrary_3Delight)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PcbLibLibrary_WholeCorpus(benchmark::State& state) {
  std::vector<std::string> contents;
  std::error_code ec;
  // The error_code form turns a missing directory into an empty loop, and the empty check below
  // then skips the benchmark.
  for (const auto& e : fs::directory_iterator(altium_corpus(), ec)) {
    std::string ext = e.path().extension().string();
    // The extension is lowercased so that both .PcbLib and .pcblib match.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".pcblib") continue;
    // Files that cannot be read are silently left out of the set.
    if (pinmorph::Result<std::string> c = pinmorph::read_file(e.path().string()))
      contents.push_back(std::move(*c));
  }
  if (contents.empty()) return state.SkipWithError("corpus absent");
  read_library(state, contents);
}
BENCHMARK(BM_PcbLibLibrary_WholeCorpus)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
