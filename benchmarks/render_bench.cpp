// The previews and the gallery page of whole libraries: drawing every
// picture and the page, and writing them all as convert-library --previews
// does. Over the largest PCB library of the corpus (skipped when absent)
// and a synthetic library of 1,500 parts.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "altium_pcblib_library.h"
#include "pinmorph/bytes.h"
#include "pinmorph/fileio.h"
#include "pinmorph/parts/gallery.h"
#include "pinmorph/parts/names.h"

namespace {

namespace fs = std::filesystem;
using namespace pinmorph::parts;

std::optional<Library> read_3delight() {
  pinmorph::Result<std::string> bytes = pinmorph::read_file(
      (fs::path(PINMORPH_CORPUS_DIR) / "altium" / "ultimachine__3Delight.PcbLib").string());
  if (!bytes) return std::nullopt;
  auto lib = altium_pcblib::read_pcblib_library(pinmorph::byte_span(*bytes));
  if (!lib) return std::nullopt;
  assign_names(*lib, "3Delight");
  return std::move(*lib);
}

// 900 footprints of 1 to 12 pads of every shape, 600 symbols, some of
// several units: about the size of the largest real libraries.
Library synthetic() {
  Library lib;
  const PadShape shapes[] = {PadShape::Circle,    PadShape::Oval,    PadShape::Rect,
                             PadShape::RoundRect, PadShape::Octagon, PadShape::Custom};
  for (int i = 0; i < 900; ++i) {
    Footprint fp;
    fp.source_name = "FP-" + std::to_string(i);
    for (int k = 0; k < 1 + i % 12; ++k) {
      Pad p;
      p.number = std::to_string(k + 1);
      p.shape = shapes[(i + k) % 6];
      p.at = {2.54 * (k % 6), -2.54 * (k / 6)};
      p.rotation = 15.0 * (i % 7);
      p.width = 1.2;
      p.height = 1.8;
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
    s.unit_count = i % 9 == 0 ? 4 : 1;
    for (int u = 1; u <= s.unit_count; ++u) {
      s.graphics.push_back({{Rect{{-5, 5}, {5, -5}, 0}, 0.254, Fill::Background, Layer::FabTop}, u, 0});
      for (int k = 0; k < 8; ++k) {
        Pin p;
        p.name = "IO" + std::to_string(k);
        p.number = std::to_string((u - 1) * 8 + k + 1);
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

void draw(benchmark::State& state, const Library& lib) {
  std::size_t files = 0, bytes = 0;
  for (auto _ : state) {
    Gallery g = make_gallery(lib, "lib", "lib.previews");
    files = g.previews.size();
    bytes = g.html.size();
    for (const PreviewFile& f : g.previews) bytes += f.svg.size();
    benchmark::DoNotOptimize(g);
  }
  state.counters["files"] = static_cast<double>(files + 1);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// Drawing and writing every file into a fresh folder, as the command does.
void draw_and_write(benchmark::State& state, const Library& lib) {
  std::string dir = (fs::temp_directory_path() / "pinmorph-render-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return state.SkipWithError("no temporary folder");
  for (auto _ : state) {
    Gallery g = make_gallery(lib, "lib", "lib.previews");
    const std::string previews = pinmorph::join_path(dir, "lib.previews");
    pinmorph::create_directories(previews);
    for (const PreviewFile& f : g.previews)
      if (pinmorph::write_file(pinmorph::join_path(previews, f.name), f.svg))
        return state.SkipWithError("write failed");
    if (pinmorph::write_file(pinmorph::join_path(dir, "lib.html"), g.html))
      return state.SkipWithError("write failed");
  }
  fs::remove_all(dir);
}

void BM_Gallery_3Delight(benchmark::State& state) {
  std::optional<Library> lib = read_3delight();
  if (!lib) return state.SkipWithError("corpus file absent");
  draw(state, *lib);
}
BENCHMARK(BM_Gallery_3Delight)->Unit(benchmark::kMillisecond);

void BM_GalleryWritten_3Delight(benchmark::State& state) {
  std::optional<Library> lib = read_3delight();
  if (!lib) return state.SkipWithError("corpus file absent");
  draw_and_write(state, *lib);
}
BENCHMARK(BM_GalleryWritten_3Delight)->Unit(benchmark::kMillisecond);

void BM_Gallery_Synthetic1500(benchmark::State& state) { draw(state, synthetic()); }
BENCHMARK(BM_Gallery_Synthetic1500)->Unit(benchmark::kMillisecond);

void BM_GalleryWritten_Synthetic1500(benchmark::State& state) { draw_and_write(state, synthetic()); }
BENCHMARK(BM_GalleryWritten_Synthetic1500)->Unit(benchmark::kMillisecond);

}  // namespace
