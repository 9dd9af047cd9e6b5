// Real PcbLib files from the shared corpus, checked against the facts
// recorded beside them (altium-storages.tsv: every footprint storage with
// its listing position, the name in its Data stream and its pad records).
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "altium_pcblib.h"
#include "support/corpus.h"

namespace altium_pcblib {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// One row of altium-storages.tsv. tree_order is the storage's position in the listing, and pads is
// its number of pad records.
struct Storage {
  int tree_order = 0;
  std::string name;  // from the Data stream's name block
  std::uint64_t pads = 0;
};

// Footprint storages by corpus file name, from altium-storages.tsv.
std::map<std::string, std::vector<Storage>> recorded_storages(const fs::path& corpus) {
  std::map<std::string, std::vector<Storage>> out;
  for (const std::vector<std::string>& cols :
       testsupport::read_tsv_rows(corpus.parent_path() / "altium-storages.tsv")) {
    // Rows with fewer than seven columns are skipped. Only the extensions .PcbLib and .PCBLIB, in
    // exactly those two spellings, are kept.
    if (cols.size() < 7) continue;
    std::string file = fs::path(cols[0]).filename().string();
    if (fs::path(file).extension() != ".PcbLib" && fs::path(file).extension() != ".PCBLIB")
      continue;
    // Column 2 is the tree order, 6 the name and 5 the pad count; stoi and stoull throw on a
    // column that is not a number.
    out[file].push_back({std::stoi(cols[2]), cols[6], std::stoull(cols[5])});
  }
  return out;
}

// Gives the primary footprint's name and pad count, then those of each _alternates entry in
// document order. This is the list compared with the recorded storages.
std::vector<std::pair<std::string, std::uint64_t>> summary(const json& doc) {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  out.emplace_back(doc["module_name"].get<std::string>(), doc["pad_count"].get<std::uint64_t>());
  if (doc.contains("_alternates"))
    for (const json& fp : doc["_alternates"])
      out.emplace_back(fp["module_name"].get<std::string>(),
                       fp["pad_count"].get<std::uint64_t>());
  return out;
}

// The only failures a whole library may report; any other error text fails the test. The "open
// OLE2: " message is matched as a prefix, by rfind at position 0.
bool is_module_error(const std::string& message) {
  return message == "not an OLE2 compound document (bad magic)" ||
         message.rfind("open OLE2: ", 0) == 0 ||
         message == "no footprint storages found in PcbLib" ||
         message == "no parseable footprints in PcbLib";
}

// Counts matches that do not overlap, since each search resumes past the previous match; "aa"
// occurs once in "aaa".
std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t pos = 0; (pos = text.find(piece, pos)) != std::string::npos; pos += piece.size())
    ++n;
  return n;
}

TEST(PcbLibCorpus, EveryLibraryMatchesItsRecordedFootprints) {
  fs::path dir = testsupport::corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  std::vector<fs::path> files = testsupport::files_with_extension(dir, ".pcblib");
  ASSERT_FALSE(files.empty());
  const auto recorded = recorded_storages(dir);

  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    pinmorph::Result<json> r = parse_altium_pcblib_path(file.string());
    if (!r) {
      EXPECT_TRUE(is_module_error(r.error().alternate())) << r.error().alternate();
      // A library that fails to parse must have no rows in the tsv.
      EXPECT_EQ(recorded.count(file.filename().string()), 0u) << "recorded library failed";
      continue;
    }
    const json& doc = *r;
    EXPECT_EQ(doc["_source"], "altium_pcblib");

    auto it = recorded.find(file.filename().string());
    if (it != recorded.end()) {
      // Expected: listing (directory-tree) order, then most pads first.
      std::vector<Storage> storages = it->second;
      // Sorting by tree order and then stable-sorting by pads in descending order keeps listing
      // order among equal pad counts. For example, storages (0, 5 pads), (1, 8) and (2, 5) come
      // out as 8, then the 5 at order 0, then the 5 at order 2.
      std::sort(storages.begin(), storages.end(),
                [](const Storage& a, const Storage& b) { return a.tree_order < b.tree_order; });
      std::stable_sort(storages.begin(), storages.end(),
                       [](const Storage& a, const Storage& b) { return a.pads > b.pads; });
      std::vector<std::pair<std::string, std::uint64_t>> expected;
      for (const Storage& s : storages) expected.emplace_back(s.name, s.pads);
      EXPECT_EQ(summary(doc), expected);
    }

    const std::uint64_t pads = doc["pad_count"].get<std::uint64_t>();
    std::string mod = to_kicad_mod(doc, file.stem().string());
    // Each pad must be one line of the KiCad text that starts with two spaces and (pad ".
    EXPECT_EQ(count_of(mod, "\n  (pad \""), pads);
    EXPECT_TRUE(mod.ends_with("\n)\n"));
    std::string svg = render_footprint_svg(doc);
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\""));
    // The per-pad SVG checks run only when there are pads: one <g> group per pad, a closing
    // caption with the pad count, and no NaN coordinate.
    if (pads > 0) {
      EXPECT_EQ(count_of(svg, "\n  <g>\n"), pads);
      EXPECT_NE(svg.find(" (" + std::to_string(pads) + " pads)</text>\n</svg>\n"),
                std::string::npos);
      EXPECT_EQ(svg.find("NaN"), std::string::npos);
    }
  }
}

TEST(PcbLibCorpus, KnownPrimaryFootprints) {
  fs::path dir = testsupport::corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  struct Case {
    const char* file;
    const char* primary;
    std::uint64_t pads;
    std::size_t footprints;
  };
  // Each case gives the file, the primary footprint's name, its pad count, and the number of
  // footprints counting the primary and its alternates.
  const Case cases[] = {
      {"ultimachine__3Delight.PcbLib", "TQFP100_140140_012", 100, 111},
      {"matthiasbock__ICs.PcbLib", "LQFP-48", 48, 20},
      {"CalPolyFSAE__RWH0032A.PcbLib", "RWH0032A", 56, 1},
      {"WurthElektronik__WR-BNC.PcbLib", "60711002241501", 5, 5},
      {"ximtech__PCB_-_LEADLESS_-_QFN_-_SMSC_QFN-24_4X4MM.PCBLIB", "SMSC QFN-24 4x4MM", 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    pinmorph::Result<json> r = parse_altium_pcblib_path((dir / c.file).string());
    ASSERT_TRUE(r) << r.error().alternate();
    EXPECT_EQ((*r)["module_name"], c.primary);
    EXPECT_EQ((*r)["pad_count"], c.pads);
    EXPECT_EQ(summary(*r).size(), c.footprints);
  }
}

TEST(PcbLibCorpus, PadFactsOfTheWurthConnector) {
  // All 25 pads of this library are round (equal width and height)
  // through-hole pads on the multi-layer code; 5 of them are rotated by
  // angles that are not multiples of 90.
  fs::path dir = testsupport::corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  pinmorph::Result<json> r =
      parse_altium_pcblib_path((dir / "WurthElektronik__WR-BNC.PcbLib").string());
  ASSERT_TRUE(r) << r.error().alternate();
  // The primary and its alternates are walked together, since the 25 pads are spread over all five
  // footprints.
  std::vector<json> footprints = {*r};
  for (const json& fp : (*r)["_alternates"]) footprints.push_back(fp);
  int pads = 0, odd_rotations = 0;
  for (const json& fp : footprints) {
    for (const json& pad : fp["pads"]) {
      ++pads;
      EXPECT_EQ(pad["type"], "thru_hole");
      EXPECT_EQ(pad["layers"], json({"*.Cu", "*.Paste", "*.Mask"}));
      EXPECT_EQ(pad["shape"], "circle");
      EXPECT_GT(pad["drill"]["diameter"].get<double>(), 0);
      double rot = pad["at"][2].get<double>();
      // fmod keeps the sign of rot, so -90 and 270 both give 0; any other remainder counts as an
      // odd rotation.
      if (std::fmod(rot, 90) != 0) ++odd_rotations;
    }
  }
  EXPECT_EQ(pads, 25);
  EXPECT_EQ(odd_rotations, 5);
}

}  // namespace
}  // namespace altium_pcblib
