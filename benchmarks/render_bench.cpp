// The previews and the gallery page of whole libraries: drawing every
// picture and the page, writing them all, and what --previews adds to a
// whole convert-library run. Over the largest corpus library of each kind
// (skipped when absent or not readable yet) and a synthetic library of
// 1,500 parts.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "cli.h"
#include "library_command.h"
#include "library_formats.h"
#include "pinmorph/bytes.h"
#include "pinmorph/fileio.h"
#include "pinmorph/parts/gallery.h"
#include "pinmorph/parts/names.h"

namespace {

namespace fs = std::filesystem;
using namespace pinmorph::parts;

// The corpus path as a string; convert_library also hands this same path to the command as its
// input.
std::string corpus_file(const char* name) {
  return (fs::path(PINMORPH_CORPUS_DIR) / name).string();
}

// Empty when any step fails: the file does not read, its kind is not detected from its bytes and
// extension, or its library does not read. Callers then skip the benchmark rather than fail.
std::optional<Library> read_corpus(const char* name) {
  const std::string path = corpus_file(name);
  pinmorph::Result<std::string> bytes = pinmorph::read_file(path);
  if (!bytes) return std::nullopt;
  auto kind = library_formats::detect(pinmorph::byte_span(*bytes), cli::extension(path));
  if (!kind) return std::nullopt;
  auto lib = library_formats::read(*kind, pinmorph::byte_span(*bytes));
  if (!lib) return std::nullopt;
  // Names are assigned under "lib", as synthetic() assigns them under "synthetic", so the gallery
  // gets a named library either way.
  assign_names(*lib, "lib");
  return std::move(*lib);
}

// A fresh directory under the system's temporary folder. It is removed with all it holds when the
// object ends, but only when mkdtemp made it.
struct TempFolder {
  std::string path = (fs::temp_directory_path() / "pinmorph-render-bench-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX of `path` in place, so `path` must be declared, and so
  // initialised, before `ok`.
  bool ok = ::mkdtemp(path.data()) != nullptr;
  ~TempFolder() {
    std::error_code ec;
    if (ok) fs::remove_all(path, ec);
  }
};

// 900 footprints of 1 to 12 pads of every shape, 600 symbols, some of
// several units: about the size of the largest real libraries.
Library synthetic() {
  Library lib;
  const PadShape shapes[] = {PadShape::Circle,    PadShape::Oval,    PadShape::Rect,
                             PadShape::RoundRect, PadShape::Octagon, PadShape::Custom};
  // Pad counts cycle from 1 to 12: footprint 11 has 12 pads, and footprint 12 has one again.
  for (int i = 0; i < 900; ++i) {
    Footprint fp;
    fp.source_name = "FP-" + std::to_string(i);
    for (int k = 0; k < 1 + i % 12; ++k) {
      Pad p;
      p.number = std::to_string(k + 1);
      p.shape = shapes[(i + k) % 6];
      // Six pads to a row on a 2.54 grid, with rows going down: pad k = 7 sits at (2.54, -2.54).
      p.at = {2.54 * (k % 6), -2.54 * (k / 6)};
      p.rotation = 15.0 * (i % 7);
      p.width = 1.2;
      p.height = 1.8;
      // Pads 0, 3, 6 and 9 are through-hole with a 0.8 drill; the rest keep Pad's default type and
      // drill.
      if (k % 3 == 0) {
        p.type = PadType::ThroughHole;
        p.drill = Drill{0.8, 0.8, false};
      }
      p.outline.vertices = {{{-0.6, -0.9}, 0}, {{0.6, -0.9}, 90}, {{0.6, 0.9}, 0}};
      fp.pads.push_back(p);
    }
    for (int k = 0; k < 8; ++k)
      fp.graphics.push_back({Line{{-1.5, 1.5 - k}, {14, 1.5 - k}}, 0.12, Fill::None, Layer::SilkTop});
    fp.graphics.push_back({Arc{{-1, -6}, {1, -6}, 180}, 0.1, Fill::None, Layer::FabTop});
    lib.footprints.push_back(std::move(fp));
  }
  for (int i = 0; i < 600; ++i) {
    Symbol s;
    s.source_name = "SYM-" + std::to_string(i);
    // Every ninth symbol has four units: 67 of the 600 (i = 0, 9, ..., 594).
    s.unit_count = i % 9 == 0 ? 4 : 1;
    for (int u = 1; u <= s.unit_count; ++u) {
      s.graphics.push_back({{Rect{{-5, 5}, {5, -5}, 0}, 0.254, Fill::Background, Layer::FabTop}, u, 0});
      for (int k = 0; k < 8; ++k) {
        Pin p;
        p.name = "IO" + std::to_string(k);
        // Pin numbers run on across units: pin k = 0 of unit 2 is "9".
        p.number = std::to_string((u - 1) * 8 + k + 1);
        // Four pins sit on the left at x = -7.62 with angle 0, and four on the right at 7.62 with
        // angle 180, at y = 3.81, 1.27, -1.27 and -3.81.
        p.at = {k < 4 ? -7.62 : 7.62, 3.81 - 2.54 * (k % 4)};
        p.angle = k < 4 ? 0 : 180;
        p.unit = u;
        s.pins.push_back(p);
      }
    }
    lib.symbols.push_back(std::move(s));
  }
  assign_names(lib, "synthetic");
  return lib;
}

// Times building the gallery in memory only. The counters come from the last iteration: files adds
// one for the HTML page, and MB counts the page's bytes plus every preview's SVG.
void draw(benchmark::State& state, const Library& lib) {
  std::size_t files = 0, bytes = 0;
  for (auto _ : state) {
    Gallery g = make_gallery(lib, {"lib", "lib.previews", "lib.report.json"});
    files = g.previews.size();
    bytes = g.html.size();
    for (const PreviewFile& f : g.previews) bytes += f.svg.size();
    benchmark::DoNotOptimize(g);
  }
  state.counters["files"] = static_cast<double>(files + 1);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// A fresh folder for each run, as for a first conversion: rewriting files
// in place costs the file system more. Emptied outside the timing.
std::string fresh_folder(benchmark::State& state, const TempFolder& temp) {
  state.PauseTiming();
  const std::string dir = pinmorph::join_path(temp.path, "run");
  // Errors from removal and creation are dropped; a folder that cannot be made shows up later as a
  // failed write or a failed command inside the timed loop.
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directory(dir, ec);
  state.ResumeTiming();
  return dir;
}

// Drawing and writing every file, as the command does.
void draw_and_write(benchmark::State& state, const Library& lib) {
  // The gallery is built inside the timing, as the command builds it. It is then written into
  // lib.previews and lib.html of a fresh folder.
  TempFolder temp;
  if (!temp.ok) return state.SkipWithError("no temporary folder");
  for (auto _ : state) {
    const std::string dir = fresh_folder(state, temp);
    Gallery g = make_gallery(lib, {"lib", "lib.previews", "lib.report.json"});
    const std::string previews = pinmorph::join_path(dir, "lib.previews");
    pinmorph::create_directories(previews);
    // write_file returns an error only on failure, so a present value ends the benchmark with a
    // skip.
    for (const PreviewFile& f : g.previews)
      if (pinmorph::write_file(pinmorph::join_path(previews, f.name), f.svg))
        return state.SkipWithError("write failed");
    if (pinmorph::write_file(pinmorph::join_path(dir, "lib.html"), g.html))
      return state.SkipWithError("write failed");
  }
}

// The largest corpus library of each kind.
#define PINMORPH_CORPUS_LIBRARIES(B)                                           \
  BENCHMARK_CAPTURE(B, SparkFunConnectors, "eagle/sparkfun__SparkFun-Connectors.lbr") \
      ->Unit(benchmark::kMillisecond);                                         \
  BENCHMARK_CAPTURE(B, ThunderbotsSchLib, "altium/UBC-Thunderbots__AltiumLibraries.SchLib") \
      ->Unit(benchmark::kMillisecond);                                         \
  BENCHMARK_CAPTURE(B, 3DelightPcbLib, "altium/ultimachine__3Delight.PcbLib")  \
      ->Unit(benchmark::kMillisecond)

// Reading the corpus file stays outside the timed loop; only draw() is measured.
void BM_Gallery(benchmark::State& state, const char* file) {
  std::optional<Library> lib = read_corpus(file);
  if (!lib) return state.SkipWithError("corpus file absent or not readable");
  draw(state, *lib);
}
PINMORPH_CORPUS_LIBRARIES(BM_Gallery);

void BM_GalleryWritten(benchmark::State& state, const char* file) {
  std::optional<Library> lib = read_corpus(file);
  if (!lib) return state.SkipWithError("corpus file absent or not readable");
  draw_and_write(state, *lib);
}
PINMORPH_CORPUS_LIBRARIES(BM_GalleryWritten);

// A whole convert-library run, without and with --previews: the
// difference is what the previews add.
void convert_library(benchmark::State& state, const char* file, bool previews) {
  // This read only checks that the library is usable. The command reads the file again in every
  // iteration, so that reading is timed.
  if (!read_corpus(file)) return state.SkipWithError("corpus file absent or not readable");
  TempFolder temp;
  if (!temp.ok) return state.SkipWithError("no temporary folder");
  for (auto _ : state) {
    std::vector<std::string> args{corpus_file(file), "--out-dir", fresh_folder(state, temp)};
    if (previews) args.push_back("--previews");
    std::string out, err;
    int status = library_command::run(args, out, err);
    // Both a full and a partial conversion count as a run; any other status ends the benchmark
    // with the command's error text.
    if (status != library_command::kConverted && status != library_command::kPartial)
      return state.SkipWithError(err.c_str());
  }
}

void BM_ConvertLibrary(benchmark::State& state, const char* file) {
  convert_library(state, file, false);
}
PINMORPH_CORPUS_LIBRARIES(BM_ConvertLibrary);

void BM_ConvertLibraryWithPreviews(benchmark::State& state, const char* file) {
  convert_library(state, file, true);
}
PINMORPH_CORPUS_LIBRARIES(BM_ConvertLibraryWithPreviews);

// The 900 footprints and 600 symbols are built before draw() starts timing.
void BM_Gallery_Synthetic1500(benchmark::State& state) { draw(state, synthetic()); }
BENCHMARK(BM_Gallery_Synthetic1500)->Unit(benchmark::kMillisecond);

void BM_GalleryWritten_Synthetic1500(benchmark::State& state) { draw_and_write(state, synthetic()); }
BENCHMARK(BM_GalleryWritten_Synthetic1500)->Unit(benchmark::kMillisecond);

}  // namespace
