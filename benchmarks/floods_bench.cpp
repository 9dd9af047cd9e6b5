// Time against size for the inputs built to make the readers work hard
// (tests/support/floods.h), each at sizes growing 8 times: the fitted
// complexity and its RMS say whether the work stays linear. The tests
// read the largest size of each and check what comes out.
//
// Every read starts on memory given back to the system, as a one-shot run
// does: left to itself, glibc keeps the freed blocks of one size for the next
// read and returns those of another (its mmap and trim thresholds), so some
// sizes would re-read from warm pages and others fault every page anew, and
// the times would jump between sizes. The `faults` counter is the minor page
// faults per read.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <string>

#include "eagle_library.h"
#include "pinmorph/cfb.h"
#include "pinmorph/parts/gallery.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/names.h"
#include "pinmorph/parts/report.h"
#include "support/floods.h"

namespace {

namespace cfb = pinmorph::cfb;

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Gives the memory the last read freed back to the system, off the clock.
void release_freed_memory(benchmark::State& state) {
  state.PauseTiming();
  malloc_trim(0);
  state.ResumeTiming();
}

void count_faults(benchmark::State& state, long faults_before) {
  state.counters["faults"] = benchmark::Counter(static_cast<double>(minor_faults() - faults_before),
                                                benchmark::Counter::kAvgIterations);
}

void read_eagle(benchmark::State& state, const std::string& text) {
  const long faults_before = minor_faults();
  for (auto _ : state) {
    {
      auto lib = eagle::read_eagle_library(text);
      if (!lib) return state.SkipWithError(lib.error().message().c_str());
      benchmark::DoNotOptimize(lib);
    }
    release_freed_memory(state);
  }
  count_faults(state, faults_before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

// Reads the library and makes from it what `make` makes (its size is
// the `out_bytes` counter), as one run of convert-library does.
template <typename Make>
void read_eagle_and_make(benchmark::State& state, const std::string& text, Make make) {
  const long faults_before = minor_faults();
  std::size_t out = 0;
  for (auto _ : state) {
    {
      auto lib = eagle::read_eagle_library(text);
      if (!lib) return state.SkipWithError(lib.error().message().c_str());
      out = make(*lib);
      benchmark::DoNotOptimize(out);
    }
    release_freed_memory(state);
  }
  count_faults(state, faults_before);
  state.counters["out_bytes"] = static_cast<double>(out);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

std::size_t symbols_and_report(pinmorph::parts::Library& lib) {
  const auto names = pinmorph::parts::assign_names(lib, "lib");
  return pinmorph::parts::kicad_symbol_library(lib).size() +
         pinmorph::parts::report_text(pinmorph::parts::library_report(lib, names, {})).size();
}

// The previews as --previews writes them, each picture dropped once made.
std::size_t previews(pinmorph::parts::Library& lib) {
  pinmorph::parts::assign_names(lib, "lib");
  std::size_t bytes = 0;
  const pinmorph::parts::GalleryPage page = pinmorph::parts::gallery_page(lib, {"lib", "lib.previews", ""});
  bytes += page.html.size();
  for (const pinmorph::parts::PictureSpec& spec : page.pictures)
    bytes += pinmorph::parts::picture_svg(lib, spec).size();
  return bytes;
}

void BM_Flood_EagleMultipliedNames(benchmark::State& state) {
  read_eagle_and_make(state, testsupport::eagle_multiplied_names(static_cast<int>(state.range(0))),
                      symbols_and_report);
}
BENCHMARK(BM_Flood_EagleMultipliedNames)
    ->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_Flood_EagleAttributesInLetterCase(benchmark::State& state) {
  read_eagle_and_make(state,
                      testsupport::eagle_attributes_in_letter_case(static_cast<int>(state.range(0))),
                      symbols_and_report);
}
BENCHMARK(BM_Flood_EagleAttributesInLetterCase)
    ->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_Flood_EagleOverbarLinesPreviews(benchmark::State& state) {
  read_eagle_and_make(state, testsupport::eagle_overbar_lines(static_cast<int>(state.range(0))),
                      previews);
}
BENCHMARK(BM_Flood_EagleOverbarLinesPreviews)
    ->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_Flood_EagleSharedFieldPreviews(benchmark::State& state) {
  read_eagle_and_make(state,
                      testsupport::eagle_shared_field(static_cast<int>(state.range(0)), 64),
                      previews);
}
BENCHMARK(BM_Flood_EagleSharedFieldPreviews)
    ->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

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
  const long faults_before = minor_faults();
  for (auto _ : state) {
    {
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
    release_freed_memory(state);
  }
  count_faults(state, faults_before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * img.bytes.size()));
  state.SetComplexityN(static_cast<std::int64_t>(img.bytes.size()));
}
BENCHMARK(BM_Flood_CfbSharedChains)
    ->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
