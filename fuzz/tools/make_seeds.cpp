// Writes the seed corpora of the fuzz targets:
//
//   pinmorph_fuzz_seeds OUT_DIR REPO_DIR [CORPUS_DIR]
//
// OUT_DIR/<family>/ gets each family of seeds that fuzz/targets.list
// names: libraries built like the readers' test fixtures, the sample
// library of REPO_DIR, and, when CORPUS_DIR is given and exists, the real
// libraries and EAGLE designs there (whole files up to 1 MiB, and the
// streams of the components and footprints of all of them). Families: whole files
// "schlib", "pcblib", "intlib", "eagle"; stream inputs "schlib_streams",
// "pcblib_streams" and "library_pairs" (harness/container.h).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "container.h"
#include "pinmorph/altium/container.h"
#include "pinmorph/bytes.h"
#include "pinmorph/cfb.h"
#include "pinmorph/fileio.h"
#include "pinmorph/text.h"
#include "seed_fixtures.h"

namespace {

namespace fs = std::filesystem;
namespace cfb = pinmorph::cfb;
using fuzz_seeds::Named;

// Whole files above this size are not seeds (the targets' inputs stay
// below it); their streams still are.
constexpr std::size_t kMaxWholeFile = 1 << 20;
// Streams taken from one library, at most.
constexpr std::size_t kMaxStreamsPerFile = 64;

std::string as_string(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

struct Seeds {
  std::vector<Named> schlib, pcblib, intlib, eagle;     // whole files
  std::vector<Named> schlib_streams, pcblib_streams;    // stream inputs
};

std::string stream_or_empty(const cfb::File& file, std::uint32_t storage, std::string_view name) {
  pinmorph::Result<cfb::Stream> s = cfb::open_child_stream(file, storage, name);
  if (!s) return {};
  pinmorph::Result<std::string> data = cfb::read_stream(file, *s);
  return data ? std::move(*data) : std::string();
}

// The streams of every part of an Altium library, as stream inputs.
void add_streams(const std::string& name, const std::string& bytes, bool schematic, Seeds& seeds) {
  std::vector<std::uint8_t> padded;
  pinmorph::Result<cfb::File> file = pinmorph::altium::open_container(pinmorph::byte_span(bytes), padded);
  if (!file) return;
  std::string models, header;
  if (pinmorph::Result<cfb::Stream> s = cfb::open_stream(*file, "/Library/Models/Data"))
    if (pinmorph::Result<std::string> data = cfb::read_stream(*file, *s)) models = std::move(*data);
  if (pinmorph::Result<cfb::Stream> s = cfb::open_stream(*file, "/FileHeader"))
    if (pinmorph::Result<std::string> data = cfb::read_stream(*file, *s)) header = std::move(*data);
  std::size_t n = 0;
  for (const cfb::Entry& part : pinmorph::altium::part_storages(*file)) {
    if (n == kMaxStreamsPerFile) break;
    const std::string seed = name + "-" + std::to_string(n++);
    // The streams in the order harness/container.h gives them.
    const std::vector<std::string> streams =
        schematic ? std::vector<std::string>{stream_or_empty(*file, part.id, "Data"),
                                             stream_or_empty(*file, part.id, "PinFrac"),
                                             stream_or_empty(*file, part.id, "PinWideText"),
                                             n == 1 ? header : std::string()}
                  : std::vector<std::string>{stream_or_empty(*file, part.id, "Data"),
                                             stream_or_empty(*file, part.id, "Parameters"),
                                             stream_or_empty(*file, part.id, "WideStrings"),
                                             models};
    std::string joined = streams.front();
    for (std::size_t i = 1; i < streams.size(); ++i)
      joined += std::string(fuzz::kPartSeparator) + streams[i];
    (schematic ? seeds.schlib_streams : seeds.pcblib_streams).push_back({seed, joined});
  }
}

void add_corpus(const fs::path& corpus, Seeds& seeds) {
  std::vector<fs::path> files;
  for (const char* sub : {"altium", "eagle", "eagle-designs"})
    if (fs::is_directory(corpus / sub))
      for (const fs::directory_entry& e : fs::directory_iterator(corpus / sub))
        if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    pinmorph::Result<std::string> bytes = pinmorph::read_file(path.string());
    if (!bytes) continue;
    const std::string ext = pinmorph::ascii_lower(path.extension().string());
    const std::string name = "corpus-" + path.stem().string();
    const bool whole = bytes->size() <= kMaxWholeFile;
    if (ext == ".lbr" || ext == ".sch" || ext == ".brd") {
      if (whole) seeds.eagle.push_back({name, *bytes});
    } else if (ext == ".schlib") {
      if (whole) seeds.schlib.push_back({name, *bytes});
      add_streams(name, *bytes, true, seeds);
    } else if (ext == ".pcblib") {
      if (whole) seeds.pcblib.push_back({name, *bytes});
      if (bytes->size() <= kMaxWholeFile / 4)
        seeds.intlib.push_back({name + "-in-intlib",
                                as_string(fuzz::intlib_file({}, {fuzz::compressed(pinmorph::byte_span(*bytes))}))});
      add_streams(name, *bytes, false, seeds);
    }
  }
}

void add_fixtures(const fs::path& repo, Seeds& seeds) {
  for (const Named& s : fuzz_seeds::pcblib_stream_fixtures()) {
    seeds.pcblib_streams.push_back(s);
    const std::vector<std::uint8_t> file =
        fuzz::pcblib_file(fuzz::split_parts(pinmorph::byte_span(s.second)));
    seeds.pcblib.push_back({s.first, as_string(file)});
    seeds.intlib.push_back({s.first, as_string(fuzz::intlib_file({}, {fuzz::compressed(file)}))});
  }
  for (const Named& s : fuzz_seeds::schlib_stream_fixtures()) {
    seeds.schlib_streams.push_back(s);
    const std::vector<std::uint8_t> file =
        fuzz::schlib_file(fuzz::split_parts(pinmorph::byte_span(s.second)));
    seeds.schlib.push_back({s.first, as_string(file)});
    seeds.intlib.push_back({s.first, as_string(fuzz::intlib_file({fuzz::compressed(file)}, {}))});
  }
  for (const Named& s : fuzz_seeds::eagle_fixtures()) seeds.eagle.push_back(s);
  if (pinmorph::Result<std::string> sample = pinmorph::read_file((repo / "samples/resistor.lbr").string()))
    seeds.eagle.push_back({"sample-resistor", *sample});
}

// Pairs of a PCB library and a schematic library for the integrated
// library's stream target.
std::vector<Named> library_pairs(const Seeds& seeds) {
  std::vector<Named> out;
  const std::size_t n = std::max(seeds.pcblib_streams.size(), seeds.schlib_streams.size());
  for (std::size_t i = 0; i < n && i < kMaxStreamsPerFile; ++i) {
    const Named& pcb = seeds.pcblib_streams[i % seeds.pcblib_streams.size()];
    const Named& sch = seeds.schlib_streams[i % seeds.schlib_streams.size()];
    out.push_back({pcb.first + "+" + sch.first, pcb.second + "%%next-library%%" + sch.second});
  }
  return out;
}

bool write_group(const fs::path& dir, const std::vector<Named>& group) {
  for (const Named& seed : group)
    if (std::optional<pinmorph::Error> err =
            pinmorph::write_file((dir / seed.first).string(), seed.second)) {
      std::fprintf(stderr, "%s\n", err->alternate().c_str());
      return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s OUT_DIR REPO_DIR [CORPUS_DIR]\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  Seeds seeds;
  add_fixtures(argv[2], seeds);
  if (argc == 4 && fs::is_directory(argv[3])) add_corpus(argv[3], seeds);
  const std::vector<Named> pairs = library_pairs(seeds);
  const std::map<std::string, const std::vector<Named>*> families{
      {"schlib", &seeds.schlib},
      {"pcblib", &seeds.pcblib},
      {"intlib", &seeds.intlib},
      {"eagle", &seeds.eagle},
      {"schlib_streams", &seeds.schlib_streams},
      {"pcblib_streams", &seeds.pcblib_streams},
      {"library_pairs", &pairs},
  };
  for (const auto& [family, group] : families) {
    fs::create_directories(out / family);
    if (!write_group(out / family, *group)) return 1;
  }
  return 0;
}
