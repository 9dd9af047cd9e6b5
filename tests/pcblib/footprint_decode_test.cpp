// Decoding one footprint's Data stream: name block, record framing, pads.
#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "../../altium-pcblib/src/lib/footprint.h"
#include "altium_pcblib.h"
#include "data_stream.h"

namespace altium_pcblib {
namespace {

using json = nlohmann::json;
using namespace pcblib_test;

// The storage name shows up in the result as module_name of the placeholder when decoding fails,
// as the error test below checks.
json decode(const Bytes& stream, std::string_view storage = "STORAGE") {
  return decode_footprint(storage, stream);
}

// The single pad of a stream holding one pad record, or null.
json only_pad(const Geometry& g, std::string_view designator = "1") {
  // The stream is named "FP" and holds just this pad record. An empty pads array therefore means
  // the decoder dropped the pad, which the geometry cases use to tell a rejected block from a
  // decoded one.
  json fp = decode(data_stream("FP", {pad_record(designator, g)}));
  return fp["pads"].empty() ? json() : fp["pads"][0];
}

// Units convert at 2.54e-6 mm each: x 393700 gives 0.999998, width 100000 gives 0.254 and height
// 200000 gives 0.508, and y is negated. The non-zero hole makes the second pad through-hole with
// all-layer names, and shape 1 with equal sides becomes circle.
TEST(DecodeFootprint, WholeFootprintWithSmdAndThroughHolePads) {
  Geometry smd;
  smd.layer = 32;
  smd.x = 393700;   // 0.999998 mm
  smd.y = 393700;   // y points down: -0.999998 mm
  smd.width = 100000;
  smd.height = 200000;
  // A negative rotation within range passes through unchanged as -90.0.
  smd.rotation = -90;
  Geometry tht;
  tht.layer = 32;  // ignored for through-hole pads
  tht.x = -1;
  // One unit of hole gives a drill diameter of 2.54e-6 mm, which is not rounded like the position.
  tht.hole = 1;
  tht.shape = 1;
  Bytes stream = data_stream("SOIC-8", {pad_record("1", smd), pad_record("A2", tht)});

  json expected = {
      {"module_name", "SOIC-8"},
      {"pad_count", std::uint64_t{2}},
      {"pads",
       {{{"number", "1"},
         {"type", "smd"},
         {"shape", "rect"},
         {"at", {0.999998, -0.999998, -90.0}},
         {"size", {0.254, 0.508}},
         {"layers", {"B.Cu", "B.Paste", "B.Mask"}},
         {"drill", nullptr}},
        {{"number", "A2"},
         {"type", "thru_hole"},
         {"shape", "circle"},
         // -2.54e-6 rounds to -3e-6; y 0 times -2.54e-6 is -0.
         {"at", {-0.000003, -0.0, 0.0}},
         {"size", {0.254, 0.254}},
         {"layers", {"*.Cu", "*.Paste", "*.Mask"}},
         {"drill", {{"diameter", 2.54e-6}, {"shape", "circle"}}}}}},
      {"silk_markers", json::array()},
      {"pin1_silk", {{"found", true}}}};
  json fp = decode(stream);
  EXPECT_EQ(fp, expected) << fp.dump();
  // nlohmann::json compares numbers by value across unsigned, signed and float kinds, so the
  // expected document alone cannot pin the kind; these checks do.
  EXPECT_TRUE(fp["pad_count"].is_number_unsigned());
  EXPECT_TRUE(fp["pads"][0]["at"][2].is_number_float());
  // -0.0 equals 0.0 under ==, so only signbit shows that negating y 0 produced negative zero.
  EXPECT_TRUE(std::signbit(fp["pads"][1]["at"][1].get<double>()));
  // The drill diameter is the unrounded product.
  EXPECT_EQ(fp["pads"][1]["drill"]["diameter"].get<double>(), 1 * 2.54e-6);
  // _source appears on the failure placeholders, not on a successful decode.
  EXPECT_FALSE(fp.contains("_source"));
}

TEST(DecodeFootprint, RoundsHalfAwayFromZero) {
  // Exact ties after scaling, where rounding half to even would go down.
  Geometry g;
  g.x = 75;    // 75 * 2.54e-6 * 1e6 is exactly 190.5
  g.y = 75;
  g.rotation = 0.00025;  // times 1e4 is exactly 2.5
  // Positions keep six decimals of millimetres and rotation keeps four, each rounded with ties
  // away from zero.
  json pad = only_pad(g);
  ASSERT_FALSE(pad.is_null());
  // 190.5 rounds up to 191, giving 0.000191 where half-to-even would give 0.000190.
  EXPECT_EQ(pad["at"][0].get<double>(), 0.000191);
  // Rounding away from zero is symmetric, so the negated y lands on -0.000191.
  EXPECT_EQ(pad["at"][1].get<double>(), -0.000191);
  // 2.5 rounds to 3, giving 0.0003.
  EXPECT_EQ(pad["at"][2].get<double>(), 0.0003);
  g.rotation = -0.00005;
  // -0.00005 scales to the -0.5 tie and goes away from zero to -0.0001.
  EXPECT_EQ(only_pad(g)["at"][2].get<double>(), -0.0001);
  g.x = 5;  // 0.0000127 -> 0.000013
  EXPECT_EQ(only_pad(g)["at"][0].get<double>(), 0.000013);
}

// One row of the parameterised geometry test: the geometry is decoded as the single pad of a
// stream and only pad[key] is compared with expected.
struct PadCase {
  const char* what;
  Geometry geometry;
  const char* key;   // pad key to check, or nullptr: no pad expected
  json expected;
};

// Starts from the default Geometry (60-byte block, layer 1, shape 2, 100000-unit square, no hole)
// and applies one edit. The lambdas in the table capture nothing, so they convert to this plain
// function pointer.
Geometry with(void (*edit)(Geometry&)) {
  Geometry g;
  edit(g);
  return g;
}

// googletest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the parameter.
void PrintTo(const PadCase& c, std::ostream* os) { *os << c.what; }

class PadField : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadField, Decodes) {
  const PadCase& c = GetParam();
  json pad = only_pad(c.geometry);
  // A null key marks a case where the decoder must drop the pad.
  if (!c.key) {
    EXPECT_TRUE(pad.is_null()) << pad.dump();
    return;
  }
  ASSERT_FALSE(pad.is_null());
  EXPECT_EQ(pad[c.key], c.expected) << pad.dump();
}

// NaN, -infinity and rotations just past 360 in either direction all decode to rotation 0.0, while
// -90, 359.9 and 360 pass through unchanged.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Geometry blocks under 50 bytes drop the pad. Blocks of 50 to 59 bytes keep it with rotation 0,
// and 60 or more read the double at offset 52. INT32_MIN times 2.54e-6 is -5454.6084659 and rounds
// to -5454.608466; UINT32_MAX gives 10909.216929. Shape 1 stays circle while the sides differ by
// 393 units (0.00099822 mm) and turns oval at 394 (0.00100076 mm). Shapes 3 and 0 fall back to
// rect, and layers other than 32 read as front.
INSTANTIATE_TEST_SUITE_P(
    Geometry, PadField,
    ::testing::Values(
        PadCase{"block49", with([](Geometry& g) { g.size = 49; }), nullptr, {}},
        PadCase{"block0", with([](Geometry& g) { g.size = 0; }), nullptr, {}},
        PadCase{"block50", with([](Geometry& g) { g.size = 50; g.rotation = 45; }), "at",
                {0.0, -0.0, 0.0}},
        PadCase{"block59", with([](Geometry& g) { g.size = 59; g.rotation = 45; }), "at",
                {0.0, -0.0, 0.0}},
        PadCase{"block60", with([](Geometry& g) { g.size = 60; g.rotation = 45; }), "at",
                {0.0, -0.0, 45.0}},
        PadCase{"block200", with([](Geometry& g) { g.size = 200; g.rotation = 45; }), "at",
                {0.0, -0.0, 45.0}},
        PadCase{"rotMinus90", with([](Geometry& g) { g.rotation = -90; }), "at",
                {0.0, -0.0, -90.0}},
        PadCase{"rot359_9", with([](Geometry& g) { g.rotation = 359.9; }), "at",
                {0.0, -0.0, 359.9}},
        PadCase{"rot360", with([](Geometry& g) { g.rotation = 360; }), "at", {0.0, -0.0, 360.0}},
        PadCase{"rot360_000001", with([](Geometry& g) { g.rotation = 360.000001; }), "at",
                {0.0, -0.0, 0.0}},
        PadCase{"rotMinus360_000001", with([](Geometry& g) { g.rotation = -360.000001; }), "at",
                {0.0, -0.0, 0.0}},
        PadCase{"rotNaN", with([](Geometry& g) { g.rotation = kNaN; }), "at", {0.0, -0.0, 0.0}},
        PadCase{"rotInf", with([](Geometry& g) { g.rotation = -kInf; }), "at", {0.0, -0.0, 0.0}},
        PadCase{"xyExtremes",
                with([](Geometry& g) { g.x = INT32_MIN; g.y = INT32_MAX; }), "at",
                {-5454.608466, -5454.608463, 0.0}},
        PadCase{"sizeMaxU32",
                with([](Geometry& g) { g.width = UINT32_MAX; g.height = 0; }), "size",
                {10909.216929, 0.0}},
        PadCase{"roundEqual", with([](Geometry& g) { g.shape = 1; }), "shape", "circle"},
        PadCase{"roundNearlyEqual",
                with([](Geometry& g) { g.shape = 1; g.height = 100393; }), "shape", "circle"},
        PadCase{"roundUnequal",
                with([](Geometry& g) { g.shape = 1; g.height = 100394; }), "shape", "oval"},
        PadCase{"roundrect", with([](Geometry& g) { g.shape = 9; }), "shape", "roundrect"},
        PadCase{"rectangle", with([](Geometry& g) { g.shape = 2; }), "shape", "rect"},
        PadCase{"octagon", with([](Geometry& g) { g.shape = 3; }), "shape", "rect"},
        PadCase{"shapeZero", with([](Geometry& g) { g.shape = 0; }), "shape", "rect"},
        PadCase{"top", with([](Geometry& g) { g.layer = 1; }), "layers",
                {"F.Cu", "F.Paste", "F.Mask"}},
        PadCase{"bottom", with([](Geometry& g) { g.layer = 32; }), "layers",
                {"B.Cu", "B.Paste", "B.Mask"}},
        PadCase{"otherLayer", with([](Geometry& g) { g.layer = 74; }), "layers",
                {"F.Cu", "F.Paste", "F.Mask"}},
        PadCase{"bottomWithHole", with([](Geometry& g) { g.layer = 32; g.hole = 1; }), "layers",
                {"*.Cu", "*.Paste", "*.Mask"}},
        PadCase{"holeType", with([](Geometry& g) { g.hole = 393700; }), "type", "thru_hole"},
        PadCase{"holeDrill", with([](Geometry& g) { g.hole = 393700; }), "drill",
                {{"diameter", 393700 * 2.54e-6}, {"shape", "circle"}}},
        PadCase{"noHoleDrill", with([](Geometry& g) { g.hole = 0; }), "drill", nullptr}),
    [](const ::testing::TestParamInfo<PadCase>& p) { return std::string(p.param.what); });

// The designator is read only when its length byte is smaller than the block size; otherwise it
// becomes "?". Bytes past the stated length are ignored, a zero byte ends it early, and invalid
// UTF-8 becomes U+FFFD.
TEST(DecodeFootprint, Designators) {
  struct Case {
    const char* what;
    Bytes block;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", designator_block("12"), "12"},
      {"empty block", {}, "?"},
      {"length equals block length", {3, 'A', 'B'}, "?"},
      {"length past block", {9, 'A'}, "?"},
      {"text fills block", {2, 'A', 'B'}, "AB"},
      {"bytes after the text", {2, 'A', 'B', 'C'}, "AB"},
      {"zero length", {0, 'X'}, ""},
      {"zero byte first", {2, 0, 'A'}, ""},
      {"cut at zero byte", {3, 'A', 0, 'B'}, "A"},
      {"invalid UTF-8", {2, 'A', 0xFF}, "A\xEF\xBF\xBD"},
      {"UTF-8", {2, 0xC2, 0xB5}, "\xC2\xB5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case goes through a full pad record with a default geometry, so the pad is present and
    // only its number varies.
    json fp = decode(data_stream("FP", {pad_record(c.block, Geometry{})}));
    ASSERT_EQ(fp["pads"].size(), 1u);
    EXPECT_EQ(fp["pads"][0]["number"], c.expected);
  }
}

// The name is read from inside the L-byte block. A length byte not smaller than L yields an empty
// name, bytes past the stated length are ignored, and invalid UTF-8 becomes U+FFFD.
TEST(DecodeFootprint, NameBlock) {
  struct Case {
    const char* what;
    Bytes name_block;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", name_block("QFN-24 4x4"), "QFN-24 4x4"},
      {"empty block", {0, 0, 0, 0}, ""},
      {"length byte equals L", {2, 0, 0, 0, 2, 'A'}, ""},
      {"length byte past L", {2, 0, 0, 0, 200, 'A'}, ""},
      {"trailing bytes in block", {5, 0, 0, 0, 2, 'A', 'B', 0x02, 0x02}, "AB"},
      {"invalid UTF-8", {3, 0, 0, 0, 2, 0xC3, 'x'}, "\xEF\xBF\xBDx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Records start right after the L-byte block whatever the name was.
    Bytes stream = c.name_block;
    put_bytes(stream, pad_record("P"));
    json fp = decode(stream);
    EXPECT_EQ(fp["module_name"], c.expected);
    // Each case yields one pad, showing that the records were found at offset 4 + L.
    EXPECT_EQ(fp["pad_count"], 1u);
  }
}

// Streams shorter than the four length bytes, or whose L runs past the end, become placeholders
// named after the storage, with no pads and the error text.
TEST(DecodeFootprint, DecodingErrorsGivePlaceholders) {
  struct Case {
    const char* what;
    Bytes stream;
    const char* message;
  };
  // In the last case L is 0xFFFFFFFC: adding the four length bytes gives exactly 2^32, which is 0
  // in 32 bits, yet an overrun must still be reported.
  const Case cases[] = {
      {"empty", {}, "stream too short (0 bytes)"},
      {"three bytes", {1, 0, 0}, "stream too short (3 bytes)"},
      {"name block past end", {2, 0, 0, 0, 1}, "footprint name block overruns stream"},
      {"name block of 4 GiB", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3},
       "footprint name block overruns stream"},
      {"name block of 4 GiB - 4", {0xFC, 0xFF, 0xFF, 0xFF}, "footprint name block overruns stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json expected = {{"module_name", "My Storage"},
                     {"pad_count", std::uint64_t{0}},
                     {"pads", json::array()},
                     {"silk_markers", json::array()},
                     {"pin1_silk", {{"found", true}}},
                     {"_source", "altium_pcblib"},
                     {"_parse_error", c.message}};
    EXPECT_EQ(decode(c.stream, "My Storage"), expected);
  }
  // A name block that fills the stream exactly is no error.
  json empty = {{"module_name", ""},
                {"pad_count", std::uint64_t{0}},
                {"pads", json::array()},
                {"silk_markers", json::array()},
                {"pin1_silk", {{"found", true}}}};
  // L = 0 leaves no name bytes and no records, giving an empty name and zero pads.
  EXPECT_EQ(decode({0, 0, 0, 0}), empty);
  // L = 1 holds just a zero length byte.
  EXPECT_EQ(decode({1, 0, 0, 0, 0}), empty);
}

// Records of types 1, 3, 4, 5, 6, 9, 11 and 12 are skipped by their sub-block count, one each
// except two for type 5. Each is followed by a pad numbered after its type.
TEST(DecodeFootprint, OtherPrimitivesAreSteppedOver) {
  std::vector<Bytes> records;
  for (int type : {1, 3, 4, 5, 6, 9, 11, 12}) {
    std::size_t count = type == 5 ? 2 : 1;
    records.push_back(other_record(static_cast<std::uint8_t>(type), count));
    records.push_back(pad_record(std::to_string(type)));
  }
  json fp = decode(data_stream("FP", records));
  ASSERT_EQ(fp["pad_count"], 8u);
  EXPECT_EQ(fp["pads"][0]["number"], "1");
  // Index 3 follows the type 5 record, so both of its sub-blocks were stepped over.
  EXPECT_EQ(fp["pads"][3]["number"], "5");
  EXPECT_EQ(fp["pads"][7]["number"], "12");
}

// An unknown type byte, a sub-block length past the end or a cut record ends the scan quietly. The
// two pads before it stay, no _parse_error is set, and pad C after the tail is never reached.
TEST(DecodeFootprint, ScanEndsAtUnknownTypeOrOverrun) {
  Bytes truncated_pad = pad_record("X");
  truncated_pad.pop_back();  // the sixth sub-block now runs past the end
  struct Case {
    const char* what;
    Bytes tail;
    bool more_records_follow;  // a valid pad record after the tail
  };
  const Case cases[] = {
      {"type 0", {0}, true},
      {"type 7", other_record(7, 1), true},
      {"type 8", other_record(8, 1), true},
      {"type 10", other_record(10, 1), true},
      {"type 13", other_record(13, 1), true},
      {"type 255", other_record(255, 1), true},
      {"length 0xFFFFFFFF", {1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}, true},
      {"length 0xFFFFFFFB in a pad", {2, 0xFB, 0xFF, 0xFF, 0xFF, 9}, true},
      {"length 0xFFFFFFFF in the last pad block", {}, true},
      {"sixth sub-block runs past the end", truncated_pad, false},
      {"ends after the type byte", {2}, false},
      {"ends inside a length", {1, 5, 0}, false},
      {"ends inside a body", {1, 5, 0, 0, 0, 1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes stream = data_stream("FP", {pad_record("A"), pad_record("B")});
    Bytes tail = c.tail;
    // An empty tail stands for the case built here, which the table cannot hold.
    if (tail.empty()) {
      // A pad whose last sub-block length is 0xFFFFFFFF, its body present.
      tail = pad_record("X");
      // Drop the last sub-block, its 4-byte length and 2-byte body, so the replacement length goes
      // where it was.
      tail.resize(tail.size() - 2 - 4);
      put_u32(tail, 0xFFFFFFFF);
      put_bytes(tail, {5, 6});
    }
    put_bytes(stream, tail);
    if (c.more_records_follow) put_bytes(stream, pad_record("C"));
    json fp = decode(stream);
    // Two pads: A and B decode, and neither X nor C nor anything after the tail does.
    ASSERT_EQ(fp["pad_count"], 2u) << fp.dump();
    EXPECT_EQ(fp["pads"][1]["number"], "B");
    EXPECT_FALSE(fp.contains("_parse_error"));
  }
}

// Cutting the stream at every length from 0 to full size never loses a pad seen at a shorter cut,
// and pad_count always equals the size of the pads array.
TEST(DecodeFootprint, EveryPrefixDecodesCleanly) {
  Bytes stream = data_stream("FP", {pad_record("1"), other_record(5, 2), pad_record("2"),
                                    other_record(12, 1), pad_record("3")});
  std::uint64_t last = 0;
  for (std::size_t n = 0; n <= stream.size(); ++n) {
    // The cast gives the iterator offset its signed difference type.
    json fp = decode(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n)));
    std::uint64_t count = fp["pad_count"].get<std::uint64_t>();
    ASSERT_GE(count, last) << "prefix " << n;
    ASSERT_EQ(count, fp["pads"].size());
    last = count;
  }
  EXPECT_EQ(last, 3u);
}

TEST(DecodeFootprint, ManySmallRecordsDecodeInLinearTime) {
  // 50,000 pads and as many skipped primitives; a quadratic scan would not
  // finish within the test's time limit.
  Bytes stream = name_block("BIG");
  // The two records are built once and copied, so the test time goes to decoding.
  Bytes pad = pad_record("9");
  Bytes other = other_record(1, 1);
  for (int i = 0; i < 50000; ++i) {
    put_bytes(stream, other);
    put_bytes(stream, pad);
  }
  json fp = decode(stream);
  EXPECT_EQ(fp["pad_count"], 50000u);
}

// Reads four bytes little-endian at pos, or returns an error whose message names pos.
TEST(ReadU32Le, ReadsOrReportsThePosition) {
  const Bytes buf = {0x78, 0x56, 0x34, 0x12, 0xFF};
  ASSERT_TRUE(read_u32_le(buf, 0));
  EXPECT_EQ(*read_u32_le(buf, 0), 0x12345678u);
  // From offset 1 the bytes 56 34 12 FF read as 0xFF123456; a read ending exactly at the last byte
  // is allowed.
  EXPECT_EQ(*read_u32_le(buf, 1), 0xFF123456u);
  struct Case {
    std::size_t pos;
    const char* message;
  };
  // Position 2 would need bytes 2 to 5 of a 5-byte buffer. SIZE_MAX - 1 plus 4 overflows size_t,
  // yet the message still gives the position.
  const Case cases[] = {
      {2, "u32 read past end of buffer at 2"},
      {5, "u32 read past end of buffer at 5"},
      {6, "u32 read past end of buffer at 6"},
      {SIZE_MAX - 1, "u32 read past end of buffer at 18446744073709551614"},
  };
  for (const Case& c : cases) {
    auto r = read_u32_le(buf, c.pos);
    ASSERT_FALSE(r) << c.pos;
    EXPECT_EQ(r.error().message(), c.message);
  }
  EXPECT_FALSE(read_u32_le({}, 0));
}

// A through-hole pad gets the all-layer names whatever its layer. Otherwise layer 32 alone gives
// back layers, and any other number, including 0 and 33, gives front. Any type other than exactly
// thru_hole counts as surface.
TEST(AltiumLayersForPad, ThroughHoleThenBackThenFront) {
  using L = std::array<std::string, 3>;
  EXPECT_EQ(altium_layers_for_pad(32, "thru_hole"), (L{"*.Cu", "*.Paste", "*.Mask"}));
  EXPECT_EQ(altium_layers_for_pad(1, "thru_hole"), (L{"*.Cu", "*.Paste", "*.Mask"}));
  EXPECT_EQ(altium_layers_for_pad(32, "smd"), (L{"B.Cu", "B.Paste", "B.Mask"}));
  EXPECT_EQ(altium_layers_for_pad(32, "anything"), (L{"B.Cu", "B.Paste", "B.Mask"}));
  EXPECT_EQ(altium_layers_for_pad(1, "smd"), (L{"F.Cu", "F.Paste", "F.Mask"}));
  EXPECT_EQ(altium_layers_for_pad(33, "smd"), (L{"F.Cu", "F.Paste", "F.Mask"}));
  EXPECT_EQ(altium_layers_for_pad(0, ""), (L{"F.Cu", "F.Paste", "F.Mask"}));
}

}  // namespace
}  // namespace altium_pcblib
