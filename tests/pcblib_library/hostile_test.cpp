// Damaged and hostile footprint streams: every prefix, random corruption,
// absurd counts. The reader must stay total and keep its numbers finite.
#include <cmath>
#include <random>
#include <set>
#include <variant>

#include <gtest/gtest.h>

#include "../../altium-pcblib/src/library/footprint.h"
#include "altium_pcblib_library.h"
#include "pinmorph/bytes.h"
#include "read_footprint.h"
#include "records.h"
#include "support/cfb_writer.h"

namespace {

using namespace pcblib_library_test;
using altium_pcblib::library::read_footprint;
using pinmorph::parts::Footprint;
using pinmorph::parts::Point;
using Bytes = pcblib_test::Bytes;

// One record of every kind.
std::vector<Bytes> every_kind_records() {
  PadSpec rounded;
  rounded.shape = 1;
  rounded.stack = true;
  rounded.stack_shape = 9;
  rounded.corner_percent = 40;
  PadSpec slot;
  slot.layer = 74;
  slot.hole = kMm / 2;
  slot.stack = true;
  slot.hole_shape = 2;
  slot.slot_length = kMm;
  return {pad(rounded), pad(slot), via(0, 0, kMm, kMm / 2), track(33, 0, 0, kMm, kMm, kMm / 10),
       arc(57, 0, 0, kMm, 10, 200, kMm / 10), fill(56, 0, 0, kMm, kMm, 30, 0x020C),
       region(33,
              "ISSHAPEBASED=TRUE|MAINCONTOURVERTEXCOUNT=3|VX0=0|VY0=0|VX1=10|VY1=0|KIND1=1|"
              "CX1=10|CY1=5|R1=5|SA1=270|EA1=90|VX2=10|VY2=10",
              {{0, 0}, {1e5, 0}, {1e5, 1e5}}),
       text({.text = ".Designator"}), text({.text = "T", .wide_index = 0}),
       body(69, "MODEL.NAME=x.step")};
}

Bytes every_kind() { return pcblib_test::data_stream("EVERY KIND", every_kind_records()); }

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Every number the footprint carries is finite.
void expect_finite(const Footprint& fp) {
  for (const auto& p : fp.pads) {
    EXPECT_TRUE(finite(p.at) && std::isfinite(p.rotation) && std::isfinite(p.width) &&
                std::isfinite(p.height) && finite(p.shape_offset));
    EXPECT_GT(p.width, 0);
    EXPECT_GT(p.height, 0);
  }
  for (const auto& g : fp.graphics) {
    EXPECT_TRUE(std::isfinite(g.width));
    const auto* poly = std::get_if<pinmorph::parts::Polygon>(&g.shape);
      if (poly) {
      for (const auto& v : poly->vertices) EXPECT_TRUE(finite(v.at) && std::isfinite(v.curve));
    }
    if (const auto* a = std::get_if<pinmorph::parts::Arc>(&g.shape)) {
      EXPECT_TRUE(finite(a->start) && finite(a->end) && std::isfinite(a->sweep));
    }
  }
  for (const auto& t : fp.texts) EXPECT_TRUE(finite(t.at) && std::isfinite(t.style.rotation));
  for (const auto& k : fp.keepouts)
    for (const auto& v : k.outline.vertices) EXPECT_TRUE(finite(v.at));
}

pinmorph::Result<Footprint> read(const Bytes& data) {
  const std::string wide = param_stream("|ENCODEDTEXT0=55357,56832,65,99999999,-1");
  return read_footprint({.storage_name = "S", .data = data, .parameters = {},
                         .wide_strings = pinmorph::byte_span(wide)},
                        {});
}

TEST(Hostile, EveryPrefixReadsAsFarAsItGoes) {
  const Bytes full = every_kind();
  const pinmorph::Result<Footprint> whole = read(full);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->texts.at(0).text, "\U0001F600A\uFFFD\uFFFD");
  const std::size_t name_end = 4 + 1 + std::string("EVERY KIND").size();
  std::set<std::size_t> record_ends = {name_end};
  for (const Bytes& r : every_kind_records()) record_ends.insert(*record_ends.rbegin() + r.size());
  std::size_t last_pads = 0;
  for (std::size_t n = 0; n < full.size(); ++n) {
    const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    const pinmorph::Result<Footprint> fp = read(prefix);
    ASSERT_EQ(fp.ok(), n >= name_end) << n;
    if (!fp) continue;
    expect_finite(*fp);
    // Nothing appears that the longer prefix loses.
    EXPECT_GE(fp->pads.size(), last_pads) << n;
    last_pads = fp->pads.size();
    // A prefix that ends inside a record says so.
    if (!record_ends.contains(n)) {
      EXPECT_NE(fp->log.notes.back().reason.find("the rest of the footprint is left out"),
                std::string::npos) << n;
    }
  }
}

TEST(Hostile, RandomCorruptionStaysTotalAndFinite) {
  const Bytes full = every_kind();
  std::mt19937 rng(20240521);
  for (int round = 0; round < 3000; ++round) {
    Bytes b = full;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i)
      b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    const pinmorph::Result<Footprint> fp = read(b);
    if (fp) expect_finite(*fp);
  }
}

TEST(Hostile, AbsurdCountsAreRefusedWithoutAllocating) {
  Bytes huge = region(33, "KIND=0", {{0, 0}, {1, 0}, {1, 1}});
  // The vertex count sits after the record's type byte, block length, the
  // 22 fixed bytes and the parameter text "KIND=0\0".
  set_i32(huge, 1 + 4 + 22 + 7, -1);
  const std::string absurd_shape =
      "ISSHAPEBASED=TRUE|MAINCONTOURVERTEXCOUNT=999999999|VX0=0|VY0=0";
  const pinmorph::Result<Footprint> fp =
      read(pcblib_test::data_stream("X", {huge, region(33, absurd_shape, {{0, 0}, {1e4, 0}, {0, 1e4}})}));
  ASSERT_TRUE(fp.ok());
  ASSERT_EQ(fp->graphics.size(), 1u);  // the second region, from its vertices
  EXPECT_EQ(std::get<pinmorph::parts::Polygon>(fp->graphics[0].shape).vertices.size(), 3u);
  EXPECT_EQ(fp->log.notes.at(0).reason, "outline is truncated or has fewer than 3 vertices");
}

// A record of 5 bytes (a track whose block is empty) gives a note of
// hundreds of bytes in the model and the report: a footprint lists 8 notes
// and one more per 64 bytes of its records, and counts the rest in one
// closing note. Real records (a pad takes 171 bytes and more) stay listed.
// The flood of a megabyte also holds the reader to linear time: a scan
// that grew with the notes listed would not finish within the test's time
// limit.
TEST(Hostile, NotesOfTinyRecordsAreCountedPastTheAllowance) {
  const Bytes empty_track = {4, 0, 0, 0, 0};
  PadSpec odd_shape;
  odd_shape.shape = 7;  // unknown: made a rectangle, with a note
  struct Case {
    std::string what;
    std::vector<Bytes> records;
    std::size_t listed;
    std::string closing;  // the last note's item; "" when none is added
  };
  const std::vector<Case> cases{
      {"1000 empty tracks", std::vector<Bytes>(1000, empty_track), 8 + 5000 / 64,
       "914 more items (914 left out, 0 approximated)"},
      {"200000 empty tracks", std::vector<Bytes>(200000, empty_track), 8 + 1000000 / 64,
       "184367 more items (184367 left out, 0 approximated)"},
      {"8 empty tracks", std::vector<Bytes>(8, empty_track), 8, ""},
      {"300 pads of an unknown shape", std::vector<Bytes>(300, pad(odd_shape)), 300, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pinmorph::Result<Footprint> fp = read(pcblib_test::data_stream("FLOOD", c.records));
    ASSERT_TRUE(fp.ok());
    const auto& notes = fp->log.notes;
    ASSERT_EQ(notes.size(), c.listed + (c.closing.empty() ? 0 : 1));
    if (c.closing.empty()) {
      EXPECT_EQ(notes.back().reason.find("not listed one by one"), std::string::npos);
      continue;
    }
    EXPECT_EQ(notes.back().item, c.closing);
    EXPECT_EQ(notes.back().reason,
              "not listed one by one: a footprint lists at most 8 notes and one more per 64 "
              "bytes of its records");
    EXPECT_FALSE(notes.back().approximated);
  }
}

// Texts shared by reference are not copied without end: one WideStrings
// entry named by many text records goes to as many of them as the stream's
// size pays for (the others keep their 8-bit text, with a note), and a
// model name named by many bodies is cut at 255 bytes in their notes.
TEST(Hostile, SharedTextsAreNotRepeatedBeyondTheirSource) {
  std::string wide = "|ENCODEDTEXT0=66";
  for (int i = 1; i < 1000; ++i) wide += ",65";  // "B" and 999 "A", in 2997 bytes
  std::vector<Bytes> texts;
  for (int i = 0; i < 5; ++i)
    texts.push_back(text({.text = "t" + std::to_string(i), .x = i * kMm, .wide_index = 0}));
  const Footprint fp = pcblib_library_test::read(texts, "", wide);
  ASSERT_EQ(fp.texts.size(), 5u);
  const std::string long_text = "B" + std::string(999, 'A');
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(fp.texts[i].text, i < 3 ? long_text : "t" + std::to_string(i)) << i;
  EXPECT_TRUE(has_note(fp, "text \"t4\" at (4, 0)", "its Unicode form is left out")) << notes_of(fp);

  const ModelNames models{{"{M}", {.name = std::string(300, 'm') + ".step", .file = std::nullopt}}};
  const Footprint bodies = pcblib_library_test::read(
      {body(69, "MODELID={M}|MODEL.MODELTYPE=1"), body(69, "MODELID={M}|MODEL.MODELTYPE=1")}, "",
      "", models);
  ASSERT_EQ(bodies.log.notes.size(), 2u);
  for (const auto& note : bodies.log.notes)
    EXPECT_EQ(note.item, "3d body \"" + std::string(255, 'm') + "...\"");
}

TEST(Hostile, TruncatedLibrariesFailOrConvertWhatIsLeft) {
  const Bytes stream = every_kind();
  std::vector<testsupport::CfbNode> parts;
  for (int i = 0; i < 8; ++i)
    parts.push_back(testsupport::cfb_storage(
        "FP" + std::to_string(i), {testsupport::cfb_stream("Data", str(stream))}));
  const Bytes file = testsupport::build_cfb(testsupport::cfb_storage("Root Entry", parts)).bytes;
  for (std::size_t n = 0; n < file.size(); n += 97) {
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    pinmorph::Result<pinmorph::parts::Library> lib = altium_pcblib::read_pcblib_library(cut);
    if (!lib) continue;
    for (const Footprint& fp : lib->footprints) expect_finite(fp);
    EXPECT_EQ(lib->footprints.size() + lib->failures.size(), 8u) << n;
  }
}

}  // namespace
