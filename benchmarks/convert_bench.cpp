// The steps of `convert`, one library at a time, for every library of the
// corpus: reading (mapping, and for comparison reading into memory),
// decoding (the UTF-8 check of EAGLE text), scanning (the EAGLE searches),
// converting (the EAGLE outputs, the Altium readers), rendering (the
// previews) and writing (the output files). Named Convert_<Step>/<file>;
// files that are absent are skipped.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "altium_pcblib.h"
#include "altium_schlib.h"
#include "eagle.h"
#include "find.h"
#include "outputs.h"
#include "scan.h"
#include "pinmorph/bytes.h"
#include "pinmorph/fileio.h"
#include "pinmorph/text.h"

namespace {

namespace fs = std::filesystem;

struct Library {
  std::string name;  // file name
  std::string path;
  std::string bytes;
};

std::vector<Library> corpus(const char* sub) {
  std::vector<Library> out;
  const fs::path dir = fs::path(PINMORPH_CORPUS_DIR) / sub;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    pinmorph::Result<std::string> bytes = pinmorph::read_file(entry.path().string());
    if (bytes) out.push_back({entry.path().filename().string(), entry.path().string(), *bytes});
  }
  std::sort(out.begin(), out.end(),
            [](const Library& a, const Library& b) { return a.name < b.name; });
  return out;
}

bool has_extension(const std::string& name, const char* ext) {
  std::string lower = pinmorph::ascii_lower(name);
  return lower.size() > std::string(ext).size() && lower.ends_with(ext);
}

void bytes_processed(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Reading: the mapping the program uses (mapped whole at once for EAGLE
// text, which is read to its end), touching every page as a scan would,
// and the copy into memory it replaced. Within one process the copy reuses
// the same memory every time; a fresh process has to fault it in, which is
// what the mapping spares (scripts/ratio-vs-cat measures whole processes).
void read_mapped(benchmark::State& state, const Library& lib) {
  const bool whole = has_extension(lib.name, ".lbr");
  for (auto _ : state) {
    pinmorph::Result<pinmorph::MappedInput> in = pinmorph::map_input(lib.path);
    if (!in) return state.SkipWithError("unreadable");
    if (whole) in->map_all();
    unsigned sum = 0;
    const std::string_view b = in->bytes();
    for (std::size_t i = 0; i < b.size(); i += 4096) sum += static_cast<unsigned char>(b[i]);
    benchmark::DoNotOptimize(sum);
  }
  bytes_processed(state, lib.bytes.size());
}

void read_copied(benchmark::State& state, const Library& lib) {
  for (auto _ : state) {
    pinmorph::Result<pinmorph::InputFile> in = pinmorph::read_input(lib.path);
    benchmark::DoNotOptimize(in);
  }
  bytes_processed(state, lib.bytes.size());
}

// Decoding: EAGLE text is checked and, only when it is not UTF-8, decoded.
void decode(benchmark::State& state, const Library& lib) {
  for (auto _ : state) {
    bool valid = pinmorph::is_valid_utf8(lib.bytes);
    if (!valid) benchmark::DoNotOptimize(pinmorph::decode_utf8_lossy(lib.bytes));
    benchmark::DoNotOptimize(valid);
  }
  bytes_processed(state, lib.bytes.size());
}

// Scanning: what the EAGLE outputs search the whole document for (the
// first package and symbol, the pads of the symbol's pins).
void scan(benchmark::State& state, const Library& lib) {
  for (auto _ : state) {
    std::optional<std::string_view> package = eagle::block(lib.bytes, "package");
    std::optional<std::string_view> symbol = eagle::block(lib.bytes, "symbol");
    std::size_t pads = symbol ? eagle::symbol_pin_pads(lib.bytes, *symbol).size() : 0;
    benchmark::DoNotOptimize(package);
    benchmark::DoNotOptimize(pads);
  }
  bytes_processed(state, lib.bytes.size());
}

// Converting: the four EAGLE outputs; for Altium libraries the readers.
void convert_eagle(benchmark::State& state, const Library& lib) {
  const std::string name = fs::path(lib.name).stem().string();
  for (auto _ : state) benchmark::DoNotOptimize(eagle::convert_all(lib.bytes, name));
  bytes_processed(state, lib.bytes.size());
}

void convert_schlib(benchmark::State& state, const Library& lib) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        altium_schlib::parse_altium_schlib_bytes(pinmorph::byte_span(lib.bytes)));
  bytes_processed(state, lib.bytes.size());
}

void convert_pcblib(benchmark::State& state, const Library& lib) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        altium_pcblib::read_primary_footprint(pinmorph::byte_span(lib.bytes)));
  bytes_processed(state, lib.bytes.size());
}

// Rendering: the EAGLE previews from the blocks the scan found; the KiCad
// texts and previews of what the Altium readers give.
void render_eagle(benchmark::State& state, const Library& lib) {
  const std::optional<std::string_view> package = eagle::block(lib.bytes, "package");
  const std::optional<std::string_view> symbol = eagle::block(lib.bytes, "symbol");
  const eagle::PinPads pads =
      symbol ? eagle::symbol_pin_pads(lib.bytes, *symbol) : eagle::PinPads();
  const std::size_t budget = lib.bytes.size() + (std::size_t{1} << 20);
  for (auto _ : state) {
    if (package) benchmark::DoNotOptimize(eagle::footprint_svg(*package, "bench"));
    if (symbol) benchmark::DoNotOptimize(eagle::symbol_svg(budget, *symbol, pads, "bench"));
  }
}

void render_schlib(benchmark::State& state, const Library& lib) {
  pinmorph::Result<nlohmann::json> doc =
      altium_schlib::parse_altium_schlib_bytes(pinmorph::byte_span(lib.bytes));
  if (!doc) return state.SkipWithError("no component");
  for (auto _ : state) {
    benchmark::DoNotOptimize(altium_schlib::to_kicad_sym(*doc, "bench"));
    benchmark::DoNotOptimize(altium_schlib::render_symbol_svg(*doc));
  }
}

void render_pcblib(benchmark::State& state, const Library& lib) {
  pinmorph::Result<altium_pcblib::Footprint> fp =
      altium_pcblib::read_primary_footprint(pinmorph::byte_span(lib.bytes));
  if (!fp) return state.SkipWithError("no footprint");
  for (auto _ : state) {
    benchmark::DoNotOptimize(altium_pcblib::to_kicad_mod(*fp, "bench"));
    benchmark::DoNotOptimize(altium_pcblib::render_footprint_svg(*fp));
  }
}

// Writing: the four EAGLE outputs, each whole through a temporary file.
void write(benchmark::State& state, const Library& lib) {
  pinmorph::Result<eagle::Outputs> out = eagle::convert_all(lib.bytes, "bench");
  if (!out) return state.SkipWithError("not EAGLE");
  const fs::path dir = fs::temp_directory_path() / ("convert-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::pair<const std::string*, const char*> files[] = {
      {&out->symbol, "bench.kicad_sym"},
      {&out->footprint, "bench.kicad_mod"},
      {&out->symbol_svg, "bench-symbol.svg"},
      {&out->footprint_svg, "bench-footprint.svg"}};
  for (auto _ : state)
    for (const auto& [content, file] : files)
      if (!content->empty())
        benchmark::DoNotOptimize(pinmorph::write_file((dir / file).string(), *content));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

using Step = void (*)(benchmark::State&, const Library&);

void add(const char* step, Step fn, const Library& lib) {
  benchmark::RegisterBenchmark((std::string("Convert_") + step + "/" + lib.name).c_str(),
                               [fn, lib](benchmark::State& state) { fn(state, lib); })
      ->Unit(benchmark::kMicrosecond);
}

const int registered = [] {
  for (const Library& lib : corpus("eagle")) {
    if (!has_extension(lib.name, ".lbr")) continue;
    add("Read", read_mapped, lib);
    add("ReadCopy", read_copied, lib);
    add("Decode", decode, lib);
    add("Scan", scan, lib);
    add("Convert", convert_eagle, lib);
    add("Render", render_eagle, lib);
    add("Write", write, lib);
  }
  for (const Library& lib : corpus("altium")) {
    add("Read", read_mapped, lib);
    add("ReadCopy", read_copied, lib);
    if (has_extension(lib.name, ".schlib")) {
      add("Convert", convert_schlib, lib);
      add("Render", render_schlib, lib);
    } else if (has_extension(lib.name, ".pcblib")) {
      add("Convert", convert_pcblib, lib);
      add("Render", render_pcblib, lib);
    }
  }
  return 0;
}();

}  // namespace
