// The program's own path: the primary footprint read into compact pads
// gives the same KiCad text and preview, byte for byte, as the document,
// and the same errors.
#include <gtest/gtest.h>

#include "altium_pcblib.h"
#include "data_stream.h"
#include "pinmorph/bytes.h"
#include "pinmorph/fileio.h"
#include "support/cfb_writer.h"
#include "support/corpus.h"

namespace altium_pcblib {
namespace {

using json = nlohmann::json;
using pcblib_test::Bytes;
using pcblib_test::Geometry;
using pcblib_test::data_stream;
using pcblib_test::pad_record;
using testsupport::cfb_storage;
using testsupport::cfb_stream;

// Copies bytes into a string, which is what the CFB writer takes as stream contents.
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Builds a compound file: a FileHeader stream and then, for each pair, a storage holding one Data
// stream. Storages keep the given order, which the first-of-equals and placeholder cases depend
// on.
Bytes library(const std::vector<std::pair<std::string, Bytes>>& footprints) {
  std::vector<testsupport::CfbNode> children{cfb_stream("FileHeader", "PCB 6.0 Binary Library File")};
  for (const auto& [storage, data] : footprints)
    children.push_back(cfb_storage(storage, {cfb_stream("Data", str(data))}));
  return testsupport::build_cfb(cfb_storage("Root Entry", std::move(children))).bytes;
}

// Both forms of `bytes` agree; the message names what differs.
void expect_same_outputs(std::span<const std::uint8_t> bytes, const std::string& what) {
  // Every expectation below carries this label, so the failing case is named.
  SCOPED_TRACE(what);
  pinmorph::Result<json> doc = parse_altium_pcblib_bytes(bytes);
  pinmorph::Result<Footprint> fp = read_primary_footprint(bytes);
  // Both paths must agree on success or failure. An ASSERT here returns from this helper only, so
  // the other cases of the calling test still run.
  ASSERT_EQ(doc.ok(), fp.ok());
  if (!doc) {
    EXPECT_EQ(doc.error().alternate(), fp.error().alternate());
    return;
  }
  // On success the KiCad text and the SVG must match byte for byte, and the compact pad count must
  // equal the document's pad_count.
  EXPECT_EQ(to_kicad_mod(*fp, "name"), to_kicad_mod(*doc, "name"));
  EXPECT_EQ(render_footprint_svg(*fp), render_footprint_svg(*doc));
  EXPECT_EQ(fp->pads.size(), (*doc)["pad_count"]);
}

// Fills one pad geometry. x and y are fixed values, one negative and one not round, the same for
// every pad.
Geometry geometry(std::uint8_t layer, std::uint8_t shape, std::uint32_t w, std::uint32_t h,
                  std::uint32_t hole = 0, double rotation = 0) {
  Geometry g;
  g.layer = layer;
  g.shape = shape;
  g.width = w;
  g.height = h;
  g.hole = hole;
  g.rotation = rotation;
  g.x = -123457;
  g.y = 98765;
  return g;
}

TEST(CompactFootprint, WritesTheDocumentsBytes) {
  const Bytes every_pad = data_stream(
      "EVERY <PAD> & \"QUOTE\"",
      {pad_record("1", geometry(1, 1, 100000, 100000)),               // circle
       pad_record("2", geometry(1, 1, 200000, 100000, 0, 45)),        // oval, turned
       pad_record("3", geometry(32, 2, 100000, 50000)),               // bottom rectangle
       pad_record("4", geometry(74, 3, 150000, 150000, 80000)),       // through hole
       pad_record("5", geometry(1, 9, 100000, 60000, 0, -90)),        // rounded rectangle
       pad_record("a\\\"<&>'", geometry(33, 7, 0, 0)),                // odd shape and name
       pad_record(Bytes{}, geometry(1, 2, 1, 1)),                     // no designator
       pad_record("short", [] {                                       // no rotation field
         Geometry g = geometry(1, 2, 3, 4);
         // A size of 50 is the record the label calls "no rotation field".
         g.size = 50;
         return g;
       }())});
  const Bytes one_pad = data_stream("ONE", {pad_record("1")});
  // Five bytes that are not a usable Data stream, used as a broken storage next to an empty or
  // valid one.
  const Bytes truncated = {0xFF, 0, 0, 0, 1};
  // "most pads wins" puts the one-pad footprint first, so the primary must be chosen by pad count,
  // not by position. "first of equals wins" checks a tie, and the last two cases put the broken
  // storage first and then second.
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Bytes>>>> cases{
      {"every kind of pad", {{"EVERY", every_pad}}},
      {"most pads wins", {{"ONE", one_pad}, {"EVERY", every_pad}}},
      {"first of equals wins", {{"A", one_pad}, {"B", one_pad}}},
      {"no pads anywhere", {{"EMPTY", data_stream("EMPTY", {})}, {"BROKEN", truncated}}},
      {"the primary is a placeholder", {{"BROKEN", truncated}, {"EMPTY", data_stream("E", {})}}},
  };
  for (const auto& [what, footprints] : cases) expect_same_outputs(library(footprints), what);
  // Plain bytes that are not a compound file, so both paths must fail with the same message.
  expect_same_outputs(Bytes{1, 2, 3}, "not a compound file");
  // A compound file with a header but no footprint storage.
  expect_same_outputs(library({}), "no footprint storage");
}

TEST(CompactFootprint, WritesTheDocumentsBytesForTheCorpus) {
  const std::filesystem::path dir = testsupport::corpus_dir("altium");
  // Skipped rather than failed when no corpus is present.
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  for (const std::filesystem::path& file : testsupport::files_with_extension(dir, ".pcblib")) {
    pinmorph::Result<std::string> bytes = pinmorph::read_file(file.string());
    ASSERT_TRUE(bytes.ok()) << file;
    // Each file runs through the same comparison as the synthetic cases, labelled by its file
    // name.
    expect_same_outputs(pinmorph::byte_span(*bytes), file.filename().string());
  }
}

}  // namespace
}  // namespace altium_pcblib
