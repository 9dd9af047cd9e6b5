// Real PcbLib files from the shared corpus, against the facts recorded
// beside them (altium-storages.tsv: every footprint storage in listing
// order with the name in its Data stream and its pad records).
#include <map>

#include <gtest/gtest.h>

#include "altium_pcblib_library.h"
#include "pinmorph/bytes.h"
#include "pinmorph/fileio.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

struct Storage {
  std::string name;  // from the Data stream's name block
  std::size_t pads = 0;
};

std::map<std::string, std::map<int, Storage>> recorded(const fs::path& dir) {
  std::map<std::string, std::map<int, Storage>> out;
  for (const auto& cols : testsupport::read_tsv_rows(dir.parent_path() / "altium-storages.tsv")) {
    if (cols.size() < 7) continue;
    const std::string file = fs::path(cols[0]).filename().string();
    const std::string ext = fs::path(file).extension().string();
    if (ext != ".PcbLib" && ext != ".PCBLIB") continue;
    out[file][std::stoi(cols[2])] = {cols[6], std::stoul(cols[5])};
  }
  return out;
}

TEST(PcbLibCorpus, EveryFootprintWithEveryPad) {
  const fs::path dir = testsupport::corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  const auto facts = recorded(dir);
  ASSERT_FALSE(facts.empty());
  for (const auto& [file, storages] : facts) {
    SCOPED_TRACE(file);
    pinmorph::Result<std::string> bytes = pinmorph::read_file((dir / file).string());
    ASSERT_TRUE(bytes.ok());
    pinmorph::Result<pinmorph::parts::Library> lib =
        altium_pcblib::read_pcblib_library(pinmorph::byte_span(*bytes));
    ASSERT_TRUE(lib.ok()) << lib.error().alternate();
    EXPECT_TRUE(lib->failures.empty());
    ASSERT_EQ(lib->footprints.size(), storages.size());
    std::size_t i = 0;
    for (const auto& [order, storage] : storages) {
      const pinmorph::parts::Footprint& fp = lib->footprints[i++];
      SCOPED_TRACE(storage.name);
      // The corpus's pattern names equal the names in the Data streams.
      EXPECT_EQ(fp.source_name, storage.name);
      const auto pads = fp.log.source_items.find("pad");
      EXPECT_EQ(pads == fp.log.source_items.end() ? 0 : pads->second, storage.pads);
      // Every pad record is a pad, or a shape on a layer without copper;
      // vias and copper joined to a pad (the only custom shapes) add pads.
      std::size_t drawn = 0, vias = 0, joined = 0;
      for (const auto& note : fp.log.notes) {
        if (note.reason.find("a pad without copper") != std::string::npos) ++drawn;
        if (note.item.rfind("via ", 0) == 0) ++vias;
      }
      for (const auto& pad : fp.pads)
        if (pad.shape == pinmorph::parts::PadShape::Custom) ++joined;
      EXPECT_EQ(fp.pads.size(), storage.pads - drawn + vias + joined);
      // Nothing breaks off early in these files.
      for (const auto& note : fp.log.notes)
        EXPECT_EQ(note.reason.find("the rest of the footprint is left out"), std::string::npos);
    }
  }
}

// Reading twice, on one thread and on two, gives the same model, to the
// byte of every name and number.
TEST(PcbLibCorpus, Deterministic) {
  const fs::path dir = testsupport::corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  const fs::path file = dir / "ultimachine__3Delight.PcbLib";
  pinmorph::Result<std::string> bytes = pinmorph::read_file(file.string());
  if (!bytes) GTEST_SKIP() << "file absent";
  auto a = altium_pcblib::read_pcblib_library(pinmorph::byte_span(*bytes));
  auto b = altium_pcblib::read_pcblib_library(pinmorph::byte_span(*bytes), 2);
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_EQ(a->footprints.size(), b->footprints.size());
  for (std::size_t i = 0; i < a->footprints.size(); ++i) {
    const auto& x = a->footprints[i];
    const auto& y = b->footprints[i];
    ASSERT_EQ(x.pads.size(), y.pads.size());
    for (std::size_t p = 0; p < x.pads.size(); ++p) {
      EXPECT_EQ(x.pads[p].number, y.pads[p].number);
      EXPECT_EQ(x.pads[p].at, y.pads[p].at);
    }
    EXPECT_EQ(x.graphics.size(), y.graphics.size());
    EXPECT_EQ(x.log.source_items, y.log.source_items);
  }
  ASSERT_EQ(a->model_files.size(), b->model_files.size());
  for (std::size_t i = 0; i < a->model_files.size(); ++i) {
    EXPECT_EQ(a->model_files[i].name, b->model_files[i].name);
    EXPECT_EQ(a->model_files[i].bytes, b->model_files[i].bytes);
  }
  EXPECT_EQ(a->source_items, b->source_items);
}

}  // namespace
