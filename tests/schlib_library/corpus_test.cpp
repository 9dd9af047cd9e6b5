// The real libraries of the shared corpus: every component storage becomes a
// symbol, and every pin record a pin. Skips when the corpus is absent.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "altium_schlib_library.h"
#include "support/corpus.h"

namespace schlib_library_test {
namespace {

namespace parts = pinmorph::parts;

// The expected counts for one library file: storages counts its rows in the table, and pin_records
// sums the pin column of those rows.
struct Facts {
  std::size_t storages = 0;
  std::size_t pin_records = 0;
};

// Per file: the component storages and pin records `altium-storages.tsv`
// counts.
std::map<std::string, Facts> storage_facts(const std::filesystem::path& corpus) {
  // Rows are keyed by bare file name, so rows naming the same file in different folders add up
  // together.
  std::map<std::string, Facts> out;
  for (const std::vector<std::string>& row : testsupport::read_tsv_rows(corpus / "altium-storages.tsv")) {
    // Rows too short to hold the pin count are skipped. For the rows kept, std::stoul throws if
    // that column does not read as a number.
    if (row.size() < 6) continue;
    Facts& f = out[std::filesystem::path(row[0]).filename().string()];
    ++f.storages;
    f.pin_records += std::stoul(row[5]);
  }
  return out;
}

// Reads every .schlib file of the corpus and checks its symbol, pin and component counts against
// the table. It also checks that no failures, library notes or KiCad wording come out.
TEST(Corpus, EveryComponentAndPinOfEverySchLib) {
  const std::filesystem::path dir = testsupport::corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  // The table sits in the corpus root, one level above the altium directory.
  const std::map<std::string, Facts> facts = storage_facts(dir.parent_path());
  const std::vector<std::filesystem::path> files = testsupport::files_with_extension(dir, ".schlib");
  // Keeps an empty directory from passing without checking anything.
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string bytes = buf.str();
    pinmorph::Result<parts::Library> lib = altium_schlib::read_schlib_library(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(lib.ok()) << lib.error().alternate();
    // at() throws if a file has no row in the table, and the exception fails the test.
    const Facts& want = facts.at(file.filename().string());
    EXPECT_TRUE(lib->failures.empty());
    EXPECT_TRUE(lib->notes.empty());
    EXPECT_EQ(lib->symbols.size(), want.storages);
    std::size_t pins = 0;
    for (const parts::Symbol& s : lib->symbols) {
      EXPECT_FALSE(s.source_name.empty());
      pins += s.pins.size();
      // Every pin record became a pin.
      EXPECT_EQ(s.pins.size(), s.log.source_items.count("pin") ? s.log.source_items.at("pin") : 0u)
          << s.source_name;
      for (const parts::Pin& p : s.pins) EXPECT_FALSE(p.number.empty()) << s.source_name;
      // What KiCad cannot hold is a gap of the note, worded by the KiCad module.
      for (const parts::Note& n : s.log.notes)
        EXPECT_EQ(n.reason.find("KiCad"), std::string::npos) << n.item << ": " << n.reason;
    }
    // The pins of all symbols together must equal the summed pin column for the file.
    EXPECT_EQ(pins, want.pin_records);
    // The library must count exactly one "component" per storage row; at() throws if the key is
    // missing.
    EXPECT_EQ(lib->source_items.at("component"), want.storages);
  }
}

// Passes only if a name stored in a Windows code page comes out of the reader as the UTF-8 bytes
// checked here.
TEST(Corpus, WindowsCodePageTextsReadAsUtf8) {
  const std::filesystem::path dir = testsupport::corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  std::ifstream in(dir / "tihonov-e__IC._Amplifier.SchLib", std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string bytes = buf.str();
  pinmorph::Result<parts::Library> lib = altium_schlib::read_schlib_library(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(lib.ok());
  bool cyrillic = false;
  for (const parts::Symbol& s : lib->symbols)
    if (s.source_name.starts_with("544\xD0\xA3\xD0\x94" "16")) cyrillic = true;  // "544УД16"
  EXPECT_TRUE(cyrillic);
}

}  // namespace
}  // namespace schlib_library_test
