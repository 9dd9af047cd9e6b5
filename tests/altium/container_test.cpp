/*
 * Tests open_container, which checks that an Altium library is an OLE2 compound document and hands
 * back a cfb::File over it, and part_storages, which lists the root storages that hold parts.
 * Inputs under 1 MiB are copied into a caller-owned buffer padded with 0xFF, and larger ones are
 * read in place, so the returned File borrows whichever buffer holds the bytes. Synthetic images
 * from build_cfb cover bad magic, reader errors, the padding boundary and the storage filter. The
 * corpus test opens real libraries, checks counts and first parts, and, when a TSV of facts is
 * present, each part's Data size and the part order.
 */
#include "pinmorph/altium/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pinmorph/bytes.h"
#include "pinmorph/fileio.h"
#include "support/cfb_writer.h"
#include "support/corpus.h"

namespace {

using namespace testsupport;
namespace cfb = pinmorph::cfb;

// The padding boundary: inputs shorter than this are padded up to exactly this size, and inputs of
// this size or more are used as given.
constexpr std::size_t kMiB = 1048576;

// A root holding storage RES (with a Data stream) and stream FileHeader, small enough to be
// padded.
CfbImage small_image() {
  return build_cfb(cfb_storage("Root Entry", {cfb_storage("RES", {cfb_stream("Data", "resistor")}),
                                              cfb_stream("FileHeader", "header")}));
}

std::vector<std::uint8_t> small_library() { return small_image().bytes; }

// The cases are an empty input, a signature one byte short, a full-length signature with a
// different last byte, and an XML text; all give the same bad-magic error.
TEST(AltiumContainer, RejectsWhatIsNotACompoundDocument) {
  const std::vector<std::string> inputs = {
      "",
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7),
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE0", 8),
      "<?xml version=\"1.0\"?>\n<eagle version=\"9.6.2\"></eagle>\n",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.size());
    std::vector<std::uint8_t> padded;
    auto f = pinmorph::altium::open_container(pinmorph::byte_span(input), padded);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().alternate(), "not an OLE2 compound document (bad magic)");
  }
}

TEST(AltiumContainer, ReaderFailuresBecomeOneMessage) {
  // Passes the magic check and then fails in the reader, because every header byte after the
  // signature comes from the padding.
  std::vector<std::uint8_t> signature_only = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  CfbImage img = small_image();
  std::vector<std::uint8_t> bad_root = img.bytes;
  // Sets the type byte of directory entry 0 to 1, so the root check fails with that type in the
  // message.
  bad_root[img.entry_offset(0) + cfb_entry::kType] = 1;
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      // The 0xFF padding makes the major version 0xFFFF.
      {signature_only, "open OLE2: unsupported major version 65535"},
      {bad_root, "open OLE2: directory entry 0 is not the root storage (type 1)"},
  };
  for (const auto& [input, message] : cases) {
    SCOPED_TRACE(message);
    std::vector<std::uint8_t> padded;
    auto f = pinmorph::altium::open_container(input, padded);
    ASSERT_FALSE(f);
    // A reader failure reaches the caller as a chain of exactly one message, with the "open OLE2"
    // prefix and no further context.
    EXPECT_EQ(f.error().chain(), std::vector<std::string>{message});
  }
}

TEST(AltiumContainer, PadsInputsBelowOneMiBWith0xFF) {
  std::vector<std::uint8_t> file = small_library();
  std::vector<std::uint8_t> almost = file;
  // The largest size that is still padded; the zero fill stays as input bytes, and only the tail
  // up to kMiB is 0xFF.
  almost.resize(kMiB - 1, 0);
  for (const std::vector<std::uint8_t>* input : {&file, &almost}) {
    SCOPED_TRACE(input->size());
    std::vector<std::uint8_t> padded;
    auto f = pinmorph::altium::open_container(*input, padded);
    ASSERT_TRUE(f) << f.error().message();
    ASSERT_EQ(padded.size(), kMiB);
    EXPECT_TRUE(std::equal(input->begin(), input->end(), padded.begin()));
    EXPECT_TRUE(std::all_of(padded.begin() + static_cast<std::ptrdiff_t>(input->size()), padded.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));
    // The File views `padded`, not the input, so `padded` must outlive it.
    EXPECT_EQ(f->bytes.data(), padded.data());
    EXPECT_EQ(read_path(*f, "/RES/Data"), "resistor");
  }
}

// At and above the boundary nothing is copied: `padded` stays empty and the File borrows the
// caller's input, so that input must outlive it. kMiB + 3 shows no rounding to a sector size.
TEST(AltiumContainer, OpensInputsOfOneMiBOrMoreInPlace) {
  for (std::size_t size : {kMiB, kMiB + 3}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> input = small_library();
    input.resize(size, 0);
    std::vector<std::uint8_t> padded;
    auto f = pinmorph::altium::open_container(input, padded);
    ASSERT_TRUE(f) << f.error().message();
    EXPECT_TRUE(padded.empty());
    EXPECT_EQ(f->bytes.data(), input.data());
    EXPECT_EQ(f->bytes.size(), size);
    EXPECT_EQ(read_path(*f, "/FileHeader"), "header");
  }
}

// Collects names in the order part_storages yields them.
std::vector<std::string> part_names(const cfb::File& f) {
  std::vector<std::string> names;
  for (const cfb::Entry& e : pinmorph::altium::part_storages(f)) names.push_back(e.name);
  return names;
}

// Drops "Library", "FileVersionInfo", names starting with \x01, and streams, but keeps "library"
// (the match is case-sensitive), "\x02Two" and the empty name. The order is that of the directory
// listing (shorter names first), not of insertion.
TEST(AltiumContainer, PartStoragesSkipBookkeepingInListingOrder) {
  CfbImage img = build_cfb(cfb_storage(
      "Root Entry",
      {cfb_storage("Library", {}), cfb_storage("FileVersionInfo", {}), cfb_storage("\x01" "Foo", {}),
       cfb_stream("FileHeader", "h"), cfb_storage("RES", {}), cfb_storage("R1", {}),
       cfb_storage("library", {}), cfb_storage("", {}), cfb_stream("Data", "d"),
       cfb_storage("\x02Two", {})}));
  std::vector<std::uint8_t> padded;
  auto f = pinmorph::altium::open_container(img.bytes, padded);
  ASSERT_TRUE(f);
  EXPECT_EQ(part_names(*f), (std::vector<std::string>{"", "R1", "RES", "\x02Two", "library"}));

  // The stored tree decides, not the names.
  img = build_cfb(cfb_storage("Root Entry", {cfb_storage("RES", {}), cfb_storage("CAP", {})},
                              cfb_right_chain(2)));
  // Under name order CAP would come before RES. Getting RES first with the tree from
  // cfb_right_chain(2) shows that the order follows the stored tree.
  f = pinmorph::altium::open_container(img.bytes, padded);
  ASSERT_TRUE(f);
  EXPECT_EQ(part_names(*f), (std::vector<std::string>{"RES", "CAP"}));
}

// --- Corpus of real libraries ---------------------------------------------

struct CorpusFile {
  const char* name;
  std::size_t root_children;
  const char* first_part;  // first part storage in directory-tree order
};

// The expected root child count and first part storage for each known corpus file. A corpus file
// missing from this table fails the test, and the final count check needs every entry here to have
// been seen.
const CorpusFile kCorpus[] = {
    {"ryankurte__LM7805.Schlib", 3, "LM7805"},
    {"UBC-Thunderbots__AltiumLibraries.SchLib", 575, "NTC"},
    {"daniw__L_ANSI.SchLib", 12, "L"},
    {"vincent-himpe__IC-74XX.SchLib", 13, "IC-TI-74HC20"},
    {"ultimachine__Einsy_Rambo_0.4a.SCHLIB", 71, "SJ"},
    {"tihonov-e__IC._Amplifier.SchLib", 15, "LMV321IDBVR"},
    {"ryankurte__FIDUCIAL.SchLib", 3, "FIDUCIAL"},
    {"UBC-Thunderbots__CAP_TANT_10uF_10V.Schlib", 3, "CAP TANT 10uF 10V"},
    {"WurthElektronik__Resistor.SchLib", 3, "Resistor"},
    {"CalPolyFSAE__0039300100.PcbLib", 4, "0039300100"},
    {"CalPolyFSAE__BNO08.PcbLib", 4, "BNO080"},
    {"ultimachine__3Delight.PcbLib", 115, "SJ"},
    {"ryankurte__732511150.PcbLib", 4, "MOLEX_732511150"},
    {"WurthElektronik__WR-BNC.PcbLib", 8, "60711002241501"},
    {"ximtech__PCB_-_LEADLESS_-_QFN_-_SMSC_QFN-24_4X4MM.PCBLIB", 4, "SMSC QFN-24 4x4MM"},
    {"daniw__C_THT.PcbLib", 74, "CAP250P63X125"},
    {"CalPolyFSAE__RWH0032A.PcbLib", 4, "RWH0032A"},
    {"matthiasbock__ICs.PcbLib", 23, "DIP-8"},
};

// One TSV row: position in directory-tree order, storage name, and size of that storage's Data
// stream.
struct StorageFact {
  std::size_t tree_order;
  std::string name;
  std::size_t data_size;
};

// altium-storages.tsv: corpus path, olefile order, tree order, storage,
// Data size, ...; keyed by file name.
std::map<std::string, std::vector<StorageFact>> read_storage_facts(const std::string& path) {
  std::map<std::string, std::vector<StorageFact>> out;
  for (const std::vector<std::string>& cols : testsupport::read_tsv_rows(path)) {
    if (cols.size() < 5) continue;
    // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so a bare file name is kept
    // whole.
    std::string file = cols[0].substr(cols[0].rfind('/') + 1);
    // std::stoul throws on a non-numeric column, which fails the test rather than skipping the
    // row.
    out[file].push_back({std::stoul(cols[2]), cols[3], std::stoul(cols[4])});
  }
  // Sorted by tree order so the list can be compared directly with part_storages.
  for (auto& [file, facts] : out)
    std::sort(facts.begin(), facts.end(),
              [](const StorageFact& a, const StorageFact& b) { return a.tree_order < b.tree_order; });
  return out;
}

// Skipped when corpus_dir finds no corpus. Without the TSV, only the kCorpus expectations are
// checked.
TEST(AltiumContainerCorpus, ListsAndReadsEveryLibrary) {
  std::filesystem::path dir = corpus_dir("altium");
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  // The facts file sits beside the corpus directory, not inside it, so the directory walk never
  // sees it.
  std::filesystem::path tsv = dir.parent_path() / "altium-storages.tsv";
  auto facts = std::filesystem::exists(tsv) ? read_storage_facts(tsv.string())
                                            : std::map<std::string, std::vector<StorageFact>>{};
  std::size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    auto content = pinmorph::read_file(entry.path().string());
    ASSERT_TRUE(content);
    std::vector<std::uint8_t> padded;
    auto f = pinmorph::altium::open_container(pinmorph::byte_span(*content), padded);
    ASSERT_TRUE(f) << f.error().message();
    std::vector<std::string> parts = part_names(*f);

    const CorpusFile* expected = nullptr;
    for (const CorpusFile& c : kCorpus)
      if (name == c.name) expected = &c;
    if (expected == nullptr) {
      ADD_FAILURE() << "no expectations for this corpus file";
      continue;
    }
    // Counts every child of the root, streams and bookkeeping storages included, so it is larger
    // than the number of parts.
    EXPECT_EQ(cfb::root_children(*f).size(), expected->root_children);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts.front(), expected->first_part);
    ++checked;

    // Files with no TSV rows get only the kCorpus checks.
    auto it = facts.find(name);
    if (it == facts.end()) continue;
    std::vector<std::string> in_tree_order;
    for (const StorageFact& fact : it->second) {
      in_tree_order.push_back(fact.name);
      // Each part is looked up by path, so a name the directory cannot resolve fails here before
      // its size is compared.
      auto data = cfb::open_stream(*f, "/" + fact.name + "/Data");
      ASSERT_TRUE(data) << fact.name << ": " << data.error().message();
      auto bytes = cfb::read_stream(*f, *data);
      ASSERT_TRUE(bytes) << fact.name << ": " << bytes.error().message();
      EXPECT_EQ(bytes->size(), fact.data_size) << fact.name;
    }
    // Equal lists mean the TSV names exactly the storages part_storages keeps, in the same order.
    EXPECT_EQ(parts, in_tree_order);
  }
  // Fails if a kCorpus entry was never found in the directory.
  EXPECT_EQ(checked, std::size(kCorpus));
}

}  // namespace
