// The reader, writer and preview over the real schematic libraries of the
// shared corpus. The facts checked (first component in directory-tree order
// and its pin-record count) come from the corpus's altium-storages.tsv.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "altium_schlib.h"
#include "support/corpus.h"

namespace altium_schlib {
namespace {

// pins is a record count and is compared with the reader's pin_count.
struct FirstStorage {
  std::string name;
  std::uint64_t pins = 0;
  std::string part_count;  // raw PartCount; empty when not given
};

// File name -> the storage listed first in directory-tree order.
std::map<std::string, FirstStorage> first_storages(const std::filesystem::path& tsv) {
  // Skips rows with fewer than 7 columns, and rows whose column 2 is not "1". Keys are bare file
  // names, so a later row with the same file name overwrites an earlier one. std::stoull throws
  // when column 5 is not a number.
  std::map<std::string, FirstStorage> out;
  for (const std::vector<std::string>& cols : testsupport::read_tsv_rows(tsv)) {
    if (cols.size() < 7 || cols[2] != "1") continue;
    std::string file = std::filesystem::path(cols[0]).filename().string();
    out[file] = {cols[3], std::stoull(cols[5]), cols[6]};
  }
  return out;
}

TEST(Corpus, EverySchLibReadsAsListed) {
  // An empty path means the corpus is not found, and the test is skipped rather than failed.
  const std::filesystem::path dir = testsupport::corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  const std::vector<std::filesystem::path> files = testsupport::files_with_extension(dir, ".schlib");
  ASSERT_FALSE(files.empty());
  const auto facts = first_storages(dir.parent_path() / "altium-storages.tsv");

  // Names quoted by the corpus description, checked even without the table.
  const std::map<std::string, std::pair<std::string, int>> known = {
      {"UBC-Thunderbots__AltiumLibraries.SchLib", {"NTC", -1}},
      {"daniw__L_ANSI.SchLib", {"L", -1}},
      {"vincent-himpe__IC-74XX.SchLib", {"IC-TI-74HC20", 12}},
      {"ultimachine__Einsy_Rambo_0.4a.SCHLIB", {"SJ", -1}},
      {"tihonov-e__IC._Amplifier.SchLib", {"LMV321IDBVR", 5}},
      {"ryankurte__FIDUCIAL.SchLib", {"FIDUCIAL", 0}},
  };

  // In the known table, -1 means the pin count is not checked, and 0 means the read must fail.
  std::size_t checked_against_table = 0;
  for (const auto& path : files) {
    const std::string file = path.filename().string();
    SCOPED_TRACE(file);
    pinmorph::Result<nlohmann::json> doc = parse_altium_schlib_path(path.string());

    std::string want_name;
    long long want_pins = -1;
    // Names from the known table are a fallback. A table row, when present, replaces them but must
    // give the same name.
    if (auto it = known.find(file); it != known.end()) {
      want_name = it->second.first;
      want_pins = it->second.second;
    }
    std::string want_part_count;
    if (auto it = facts.find(file); it != facts.end()) {
      EXPECT_TRUE(want_name.empty() || want_name == it->second.name);
      want_name = it->second.name;
      want_pins = static_cast<long long>(it->second.pins);
      want_part_count = it->second.part_count;
      ++checked_against_table;
    }

    // A component with no pin records must be rejected with this exact message naming the
    // component.
    if (want_pins == 0) {
      ASSERT_FALSE(doc);
      EXPECT_EQ(doc.error().alternate(), "no pins parsed from component " + want_name);
      continue;
    }
    ASSERT_TRUE(doc) << doc.error().alternate();
    EXPECT_EQ((*doc)["_source"], "altium_schlib");
    if (!want_name.empty()) {
      EXPECT_EQ((*doc)["module_name"], want_name);
    }
    if (want_pins > 0) {
      EXPECT_EQ((*doc)["pin_count"], static_cast<std::uint64_t>(want_pins));
    }
    if (!want_part_count.empty()) {
      EXPECT_EQ((*doc)["part_count"], std::stoll(want_part_count));
    }
    // Holds for every file: the reported count matches the pins array.
    EXPECT_EQ((*doc)["pin_count"], (*doc)["pins"].size());

    // Only the fixed header and the closing lines are checked, so any pin layout passes.
    const std::string sym = to_kicad_sym(*doc, "part");
    EXPECT_TRUE(sym.starts_with("(kicad_symbol_lib (version 20211014) (generator altium-schlib)\n"));
    EXPECT_TRUE(sym.ends_with("    )\n  )\n)\n"));
    const std::string svg = render_symbol_svg(*doc);
    // The viewBox width is fixed at 97.2, and the title must report the pins array size.
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 97.2 "));
    EXPECT_NE(svg.find(" (" + std::to_string((*doc)["pins"].size()) + " pins)</text>\n</svg>\n"),
              std::string::npos);
  }
  // When the table was found, every .schlib file must have had a row in it.
  if (!facts.empty()) {
    EXPECT_EQ(checked_against_table, files.size());
  }
}

}  // namespace
}  // namespace altium_schlib
