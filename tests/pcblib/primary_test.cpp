// The primary footprint read alone must be the library document's primary
// footprint, key for key, with the same errors: checked against the whole
// reader on libraries built for each rule of the choice and on the corpus.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "altium_pcblib.h"
#include "data_stream.h"
#include "support/cfb_writer.h"
#include "support/corpus.h"

namespace altium_pcblib {
namespace {

using json = nlohmann::json;
using pcblib_test::Bytes;
using pcblib_test::data_stream;
using pcblib_test::Geometry;
using pcblib_test::other_record;
using pcblib_test::pad_record;
using testsupport::build_cfb;
using testsupport::cfb_storage;
using testsupport::cfb_stream;
using testsupport::CfbNode;

// A footprint storage holding one Data stream made of the given bytes.
CfbNode with_data(const std::string& storage, const Bytes& data) {
  return cfb_storage(storage, {cfb_stream("Data", std::string(data.begin(), data.end()))});
}

// Pads are numbered 1..pads, and the stream's header text is the storage name plus " body", which
// UnreadableDataIsSkipped searches for.
CfbNode footprint(const std::string& storage, std::size_t pads) {
  std::vector<Bytes> records;
  for (std::size_t i = 1; i <= pads; ++i) records.push_back(pad_record(std::to_string(i)));
  return with_data(storage, data_stream(storage + " body", records));
}

Bytes library(std::vector<CfbNode> children) {
  // Every built library gets the FileHeader stream after the given children.
  children.push_back(cfb_stream("FileHeader", "PCB 6.0 Binary Library File"));
  return build_cfb(cfb_storage("Root Entry", std::move(children))).bytes;
}

// The whole reader's document without its alternates, or its error.
std::string expected_of(std::span<const std::uint8_t> bytes) {
  // The primary reader never emits _alternates (primary_of checks this), so the whole reader's
  // copy is erased before comparing. dump(1) indents, so a mismatch reads line by line, and errors
  // are compared by their alternate() text.
  pinmorph::Result<json> doc = parse_altium_pcblib_bytes(bytes);
  if (!doc) return "error: " + doc.error().alternate();
  doc->erase("_alternates");
  return doc->dump(1);
}

std::string primary_of(std::span<const std::uint8_t> bytes) {
  pinmorph::Result<json> doc = parse_primary_footprint(bytes);
  if (!doc) return "error: " + doc.error().alternate();
  EXPECT_FALSE(doc->contains("_alternates"));
  return doc->dump(1);
}

TEST(PrimaryFootprint, SameAsTheLibraryDocumentsPrimary) {
  Geometry short_geometry;
  short_geometry.size = 49;  // one byte short of the shape: not a pad
  Geometry shape_only;
  shape_only.size = 50;  // the shape but no rotation: a pad
  // Records that end the walk: a sub-block running past the end, an
  // unknown type, a record cut in its header.
  Bytes overrun = data_stream("overrun", {pad_record("1")});
  // A pad, then type byte 2 followed by four bytes giving a sub-block length far past the stream's
  // end.
  for (int b : {2, 0xFF, 0xFF, 0xFF, 0x7F}) overrun.push_back(static_cast<std::uint8_t>(b));
  Bytes unknown = data_stream("unknown", {pad_record("1"), other_record(7, 1), pad_record("2"),
                                          pad_record("3")});
  Bytes cut = data_stream("cut", {pad_record("1"), pad_record("2")});
  // Type byte 2 with a single length byte after it cuts the record inside its header.
  cut.push_back(2);
  cut.push_back(9);

  struct Case {
    const char* what;
    Bytes lib;
  };
  const Case cases[] = {
      {"more pads wins", library({footprint("A4", 4), footprint("B8", 8)})},
      {"ties keep the listing order", library({footprint("AAA", 2), footprint("ZZ", 2)})},
      {"no pads anywhere", library({footprint("A", 0), footprint("B", 0)})},
      {"short geometry blocks are no pads",
       library({with_data("S", data_stream("s", {pad_record("1", short_geometry),
                                                 pad_record("2", short_geometry),
                                                 pad_record("3", short_geometry)})),
                footprint("T", 1),
                with_data("U", data_stream("u", {pad_record("1", shape_only),
                                                 pad_record("2", shape_only)}))})},
      {"other primitives between pads",
       library({with_data("O", data_stream("o", {other_record(1, 1), pad_record("1"),
                                                 other_record(5, 2), other_record(12, 1),
                                                 pad_record("2")})),
                footprint("P", 1)})},
      {"walks that end early",
       library({with_data("G", overrun), with_data("K", unknown), with_data("C", cut)})},
      {"placeholders only",
       library({with_data("A", {1, 2, 3}), with_data("B", {9, 0, 0, 0, 1})})},
      {"placeholder before pads", library({with_data("A", {1, 2, 3}), footprint("BB", 1)})},
      {"no footprint storages", library({cfb_storage("Library", {}), cfb_stream("X", "y")})},
      {"no Data streams", library({cfb_storage("A", {}), cfb_storage("B", {})})},
      {"not a compound file", Bytes(600, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both readers must pick the same footprint and fail with the same text on every case.
    EXPECT_EQ(primary_of(c.lib), expected_of(c.lib));
  }
}

TEST(PrimaryFootprint, UnreadableDataIsSkipped) {
  // Sixty pads give LOOP more pads than OK, so it would be chosen if its stream could be read.
  std::vector<Bytes> records(60, pad_record("L"));
  testsupport::CfbImage img = build_cfb(cfb_storage(
      "Root Entry", {with_data("LOOP", data_stream("loop", records)), footprint("OK", 2)}));
  const std::uint32_t start = img.start_of("/LOOP/Data");
  // Pointing the stream's first FAT entry at itself turns the sector chain into a loop; both
  // readers must skip LOOP and fall back to OK.
  testsupport::put_u32(img.bytes, img.fat_entry_offset(start), start);
  EXPECT_EQ(primary_of(img.bytes), expected_of(img.bytes));
  // Confirms that OK was chosen, by its data header text.
  EXPECT_NE(primary_of(img.bytes).find("OK body"), std::string::npos);
}

TEST(PrimaryFootprint, EveryCorpusLibrary) {
  const std::filesystem::path dir = testsupport::corpus_dir("altium");
  // The test is skipped, not failed, when no corpus directory is found.
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  std::size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(primary_of(bytes), expected_of(bytes));
    ++checked;
  }
  // Keeps an empty corpus directory from passing with nothing checked.
  EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace altium_pcblib
