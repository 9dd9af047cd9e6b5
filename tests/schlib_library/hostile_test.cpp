// Broken and hostile components: cut streams, flipped bytes, absurd counts
// and floods of records all read to a library, with the component converted
// as far as it reads.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "altium_schlib_library.h"
#include "fixtures.h"

namespace schlib_library_test {
namespace {

// A component with a record of most kinds.
Bytes rich_component() {
  // Three parts and two display modes, with two binary pins and one text pin, so the whole stream
  // yields 3 pins. Its records also cover graphics, text, fields and model links.
  return concat({
      text("|RECORD=1|LibReference=RICH|PartCount=3|DisplayModeCount=2|"),
      binary_pin({.name = "R\\S\\T\\", .designator = "1"}),
      binary_pin({.owner_part = 2, .outer_edge = 1, .length = 20, .x = -10, .name = "B", .designator = "2"}),
      text("|RECORD=2|OwnerPartId=1|Location.X=10|PinLength=10|Name=T|Designator=3"),
      text("|RECORD=41|OwnerIndex=1|Name=HiddenNetName|Text=GND"),
      text("|RECORD=14|OwnerPartId=1|Corner.X=20|Corner.Y=20|IsSolid=T|AreaColor=11599871"),
      text("|RECORD=6|OwnerPartId=1|LocationCount=3|X1=1|X2=2|Y3=3"),
      text("|RECORD=12|OwnerPartId=2|Radius=5|StartAngle=10|EndAngle=100"),
      text("|RECORD=5|OwnerPartId=1|LocationCount=4|X2=1|X3=2|X4=3"),
      text("|RECORD=9|OwnerPartId=1|Radius=3|EndAngle=90|IsSolid=T"),
      text("|RECORD=4|OwnerPartId=1|Text=label|Orientation=1"),
      text("|RECORD=34|Text=U?|Name=Designator"),
      text("|RECORD=41|Name=Comment|Text==Value"),
      text("|RECORD=41|Name=Value|Text=10k"),
      text("|RECORD=44"),
      text("|RECORD=45|OwnerIndex=14|ModelName=SO8|ModelType=PCBLIB|IsCurrent=T"),
      text("|RECORD=46|OwnerIndex=15"),
      text("|RECORD=47|OwnerIndex=16|DesIntf=1|DesImpCount=1|DesImp0=8"),
  });
}

// PinFrac entries for the pins keyed "0" and "1"; the second shifts x by 50000/100000 of a unit.
std::vector<testsupport::CfbNode> side_streams() {
  return {testsupport::cfb_stream(
      "PinFrac", str(pin_stream("PinFrac", {{"0", fraction_payload(1, 2, 3)},
                                            {"1", fraction_payload(50000, 0, 0)}})))};
}

// Cuts the Data stream after every byte count from 0 to its full length and reads each prefix.
TEST(Hostile, EveryPrefixOfAComponentReads) {
  const Bytes data = rich_component();
  std::set<std::size_t> boundaries;
  // Walks the record starts using the low 16 bits of each length plus the 4-byte header. The loop
  // stops at the end before reading past it. Every record here is shorter than 64 KiB, so the
  // third length byte is zero.
  for (std::size_t at = 0; at <= data.size(); at += 4 + (data[at] | (data[at + 1] << 8))) {
    boundaries.insert(at);
    if (at == data.size()) break;
  }
  std::size_t last_pins = 0;
  for (std::size_t n = 0; n <= data.size(); ++n) {
    SCOPED_TRACE(n);
    pinmorph::Result<parts::Library> lib = altium_schlib::read_schlib_library(
        library({component("RICH", Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n)),
                           side_streams())}));
    ASSERT_TRUE(lib.ok());
    // Each prefix gives exactly one symbol or exactly one failure, never both and never neither.
    ASSERT_EQ(lib->symbols.size() + lib->failures.size(), 1u);
    if (lib->symbols.empty()) continue;
    const parts::Symbol& s = lib->symbols[0];
    EXPECT_GE(s.pins.size(), last_pins);  // a longer prefix never loses pins
    last_pins = s.pins.size();
    // Only prefixes that end inside a record are required to carry a note.
    if (!boundaries.count(n)) {
      EXPECT_FALSE(s.log.notes.empty());  // a cut through a record is reported
    }
  }
  EXPECT_EQ(last_pins, 3u);
}

TEST(Hostile, FlippedBytesNeverBreakTheReader) {
  const Bytes data = rich_component();
  // A fixed seed makes all 400 rounds the same from run to run. Each round overwrites 1 to 8
  // random bytes.
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    Bytes bad = data;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i) bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
    pinmorph::Result<parts::Library> lib =
        altium_schlib::read_schlib_library(library({component("RICH", bad, side_streams())}));
    ASSERT_TRUE(lib.ok()) << round;
    ASSERT_EQ(lib->symbols.size() + lib->failures.size(), 1u) << round;
  }
}

// PartCount is ignored in favour of the highest owner part in use, 7 from the binary pin. Only the
// two named vertices are read. The huge DesImpCount still maps the pin's number to DesImp0's "4".
TEST(Hostile, AbsurdCountsStayBounded) {
  parts::Library lib = read(library(
      {component("P", concat({
                          text("|RECORD=1|LibReference=P|PartCount=999999999999|"),
                          text("|RECORD=6|OwnerPartId=1|LocationCount=9223372036854775807|"
                               "ExtraLocationCount=9223372036854775807|X1=1|X2=2"),
                          text("|RECORD=45|OwnerIndex=0|ModelName=F|ModelType=PCBLIB"),
                          text("|RECORD=46|OwnerIndex=2"),
                          text("|RECORD=47|OwnerIndex=3|DesIntf=1|DesImpCount=99999999999|DesImp0=4"),
                          text("|RECORD=41|Name=Comment|Text==A"),
                          text("|RECORD=41|Name=A|Text==A+A+A+A+A+A+A+A"),
                          binary_pin({.owner_part = 7}),
                      }))},
      "|HEADER=x|FontIdCount=99999999999|CompCount=99999999999|"));
  const parts::Symbol& s = lib.symbols.at(0);
  EXPECT_EQ(s.unit_count, 7);  // the parts its items use
  ASSERT_EQ(s.graphics.size(), 1u);
  EXPECT_EQ(std::get<parts::Polygon>(s.graphics[0].graphic.shape).vertices.size(), 2u);
  EXPECT_EQ(s.pins.at(0).number, "4");
  EXPECT_EQ(s.value.value, "=A");  // a reference loop stays as written
}

// 20000 good lines and 20000 broken ones are all counted as "line". The notes list 500 of the
// broken ones, and one more note gives the 20000 − 500 = 19500 left over.
TEST(Hostile, FloodsOfRecordsConvertWithBoundedNotes) {
  Bytes data = text("|RECORD=1|LibReference=FLOOD|");
  const Bytes line = text("|RECORD=13|OwnerPartId=1|Corner.X=1");
  const Bytes broken = text("|RECORD=13|OwnerPartId=1|Corner.X=?");
  for (int i = 0; i < 20000; ++i) data.insert(data.end(), line.begin(), line.end());
  for (int i = 0; i < 20000; ++i) data.insert(data.end(), broken.begin(), broken.end());
  parts::Library lib = read(library({component("FLOOD", data)}));
  const parts::Symbol& s = lib.symbols.at(0);
  EXPECT_EQ(s.graphics.size(), 20000u);
  EXPECT_EQ(s.log.source_items.at("line"), 40000u);
  ASSERT_EQ(s.log.notes.size(), 501u);
  EXPECT_EQ(s.log.notes.back().item, "19500 further items");
}

// A record of a few bytes gives a note of hundreds of bytes in the model
// and the report: a component lists 8 notes and one more per 64 bytes of
// its Data stream (at most 500) and counts the rest, so that many small
// components cannot take many times the file's size.
TEST(Hostile, ComponentsListNotesInProportionToTheirSize) {
  // The unknown record is 11 body bytes plus a 4-byte header, 15 in all; the component record is
  // 34. For n = 3 the stream is 79 bytes, the allowance min(500, 8 + 79/64) = 9, and all 3 notes
  // are listed. For n = 500 the stream is 7534 bytes and the allowance 125, so 125 notes are
  // listed plus "375 further items". For n = 20000 the allowance stops at 500.
  const Bytes unknown = text("|RECORD=99");
  for (const std::size_t n : {3, 9, 500, 20000}) {
    SCOPED_TRACE(n);
    Bytes data = text("|RECORD=1|LibReference=SMALL|");
    for (std::size_t i = 0; i < n; ++i) data.insert(data.end(), unknown.begin(), unknown.end());
    const std::size_t allowance = std::min<std::size_t>(500, 8 + data.size() / 64);
    parts::Library lib = read(library({component("SMALL", data)}));
    const parts::Symbol& s = lib.symbols.at(0);
    if (n <= allowance) {
      EXPECT_EQ(s.log.notes.size(), n);
      continue;
    }
    ASSERT_EQ(s.log.notes.size(), allowance + 1);
    EXPECT_EQ(s.log.notes.back().item, std::to_string(n - allowance) + " further items");
  }
}

}  // namespace
}  // namespace schlib_library_test
