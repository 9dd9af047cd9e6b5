// One footprint's streams into the model: pads of every shape and hole,
// drawings per layer, keep-outs, texts and fields, 3D bodies, vias, and the
// notes for what is left out.
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "../../altium-pcblib/src/library/footprint.h"
#include "pinmorph/bytes.h"
#include "records.h"

namespace {

using namespace pcblib_library_test;
using altium_pcblib::library::FootprintStreams;
using altium_pcblib::library::ModelNames;
using altium_pcblib::library::read_footprint;
using Bytes = pcblib_test::Bytes;
using pinmorph::parts::Footprint;
using pinmorph::parts::Layer;
using pinmorph::parts::PadShape;
using pinmorph::parts::PadType;

// Millimetres per file unit: 100000 units are 0.254 mm and 1000000 are 2.54 mm.
constexpr double kUnit = 2.54e-6;
// Tolerance in mm for conversions that come out exact; checks on sizes built from kMm use 1e-5
// instead.
constexpr double kTol = 1e-6;

// Reads one footprint whose Data stream carries the name block "NAME BLOCK". params and wide
// become Parameters and WideStrings streams only when they are non-empty, and models maps model
// IDs to file names for body notes.
Footprint read(const std::vector<Bytes>& records, std::string_view params = "",
               std::string_view wide = "", const ModelNames& models = {}) {
  const Bytes data = pcblib_test::data_stream("NAME BLOCK", records);
  const std::string p = params.empty() ? std::string() : param_stream(params);
  const std::string w = wide.empty() ? std::string() : param_stream(wide);
  // The byte spans borrow data, p and w, so those locals have to exist before the call and stay in
  // scope through it.
  pinmorph::Result<Footprint> fp = read_footprint(
      {.storage_name = "STORAGE", .data = data, .parameters = pinmorph::byte_span(p),
       .wide_strings = pinmorph::byte_span(w)},
      models);
  // A failed read is reported and an empty Footprint is returned, so assertions on its contents
  // fail without touching the error.
  EXPECT_TRUE(fp.ok());
  return fp ? std::move(*fp) : Footprint{};
}

// Streams holding only Data, for tests that call read_footprint directly and inspect its Result.
FootprintStreams data_only(const Bytes& data) {
  return {.storage_name = "S", .data = data, .parameters = {}, .wide_strings = {}};
}

// The notes as "item: reason" lines, for readable failures.
std::string notes_of(const Footprint& fp) {
  std::string out;
  for (const auto& n : fp.log.notes) out += n.item + ": " + n.reason + "\n";
  return out;
}

// True when one note's item contains item_part and that same note's reason contains reason_part;
// an empty part matches anything.
bool has_note(const Footprint& fp, std::string_view item_part, std::string_view reason_part) {
  for (const auto& n : fp.log.notes)
    if (n.item.find(item_part) != std::string::npos &&
        n.reason.find(reason_part) != std::string::npos)
      return true;
  return false;
}

// --- Pads -------------------------------------------------------------------

struct PadCase {
  std::string name;
  PadSpec spec;
  PadType type;
  PadShape shape;
  double width, height;  // mm
  std::optional<pinmorph::parts::Drill> drill;
  bool bottom = false;
  double corner_ratio = 0;
  double chamfer_ratio = 0;
};

// A pad record with only layer, shape byte, top size and hole set; every other field keeps
// PadSpec's default.
PadSpec spec(std::uint8_t layer, std::uint8_t shape, std::int32_t w, std::int32_t h,
             std::int32_t hole = 0) {
  PadSpec s;
  s.layer = layer;
  s.shape = shape;
  s.width = w;
  s.height = h;
  s.hole = hole;
  return s;
}

pinmorph::parts::Drill drill(std::int32_t w, std::int32_t h, bool square = false) {
  return {.width = w * kUnit, .height = h * kUnit, .square = square};
}

// Each case pairs a pad record with what the pad must decode to. Names must stay unique because
// they become test names.
std::vector<PadCase> pad_cases() {
  std::vector<PadCase> cases;
  // Layer 1 with shape byte 2 gives an SMD rectangle: 100000 x 200000 units become 0.254 x 0.508
  // mm.
  cases.push_back({"SmdRect", spec(1, 2, 100000, 200000), PadType::Smd, PadShape::Rect, 0.254,
                   0.508, std::nullopt});
  PadSpec bottom = spec(32, 2, 100000, 200000);
  bottom.bottom_width = 300000;
  bottom.bottom_height = 400000;
  cases.push_back({"SmdBottomUsesBottomSize", bottom, PadType::Smd, PadShape::Rect, 0.762, 1.016,
                   std::nullopt, true});
  cases.push_back({"RoundEqualIsCircle", spec(1, 1, 100000, 100000), PadType::Smd,
                   PadShape::Circle, 0.254, 0.254, std::nullopt});
  cases.push_back({"RoundUnequalIsOval", spec(1, 1, 100000, 300000), PadType::Smd,
                   PadShape::Oval, 0.254, 0.762, std::nullopt});
  // Layer 74 with a hole makes a through-hole pad; shape byte 3 is an octagon, with a chamfer
  // ratio of 0.25.
  cases.push_back({"Octagon", spec(74, 3, 200000, 200000, 100000), PadType::ThroughHole,
                   PadShape::Octagon, 0.508, 0.508, drill(100000, 100000), false, 0, 0.25});
  PadSpec marked = spec(1, 1, 200000, 100000);
  marked.stack = true;
  marked.stack_shape = 9;
  marked.corner_percent = 50;
  cases.push_back({"RoundRectMarkedInSizeStack", marked, PadType::Smd, PadShape::RoundRect, 0.508,
                   0.254, std::nullopt, false, 0.25});
  // The same rounded rectangle as above, chosen this time by shape byte 9 itself; 100 percent
  // gives a ratio of 0.5.
  PadSpec direct = spec(1, 9, 200000, 100000);
  direct.stack = true;
  direct.corner_percent = 100;
  cases.push_back({"RoundRectShapeByte", direct, PadType::Smd, PadShape::RoundRect, 0.508, 0.254,
                   std::nullopt, false, 0.5});
  cases.push_back({"ThroughHolePlated", spec(74, 1, 200000, 200000, 100000),
                   PadType::ThroughHole, PadShape::Circle, 0.508, 0.508, drill(100000, 100000)});
  PadSpec npth = spec(74, 1, -50000, -50000, 100000);
  npth.plated = false;
  cases.push_back({"NonPlatedWithNegativeSizeTakesHoleSize", npth, PadType::NonPlatedHole,
                   PadShape::Circle, 0.254, 0.254, drill(100000, 100000)});
  // hole_shape 1 squares the drill while the pad stays a rectangle.
  PadSpec square = spec(74, 2, 200000, 200000, 100000);
  square.stack = true;
  square.hole_shape = 1;
  cases.push_back({"SquareHole", square, PadType::ThroughHole, PadShape::Rect, 0.508, 0.508,
                   drill(100000, 100000, true)});
  PadSpec slot = spec(74, 1, 400000, 200000, 100000);
  slot.stack = true;
  slot.hole_shape = 2;
  slot.slot_length = 300000;
  cases.push_back({"SlotAlongPad", slot, PadType::ThroughHole, PadShape::Oval, 1.016, 0.508,
                   drill(300000, 100000)});
  // The slot turned 90 degrees swaps the drill's sides, so it becomes 100000 wide and 300000 high.
  PadSpec across = slot;
  across.slot_rotation = 90;
  cases.push_back({"SlotAcrossPad", across, PadType::ThroughHole, PadShape::Oval, 1.016, 0.508,
                   drill(100000, 300000)});
  PadSpec single = spec(1, 2, 100000, 100000, 50000);
  cases.push_back({"SingleLayerPadIgnoresHole", single, PadType::Smd, PadShape::Rect, 0.254,
                   0.254, std::nullopt});
  return cases;
}

class PadShapes : public testing::TestWithParam<PadCase> {};

// Position and rotation are fixed for every case, so unit conversion is checked for each shape.
TEST_P(PadShapes, DecodeAsExpected) {
  const PadCase& c = GetParam();
  PadSpec s = c.spec;
  s.x = 1000000;
  s.y = -2000000;
  s.rotation = 30;
  const Footprint fp = read({pad(s)});
  ASSERT_EQ(fp.pads.size(), 1u) << notes_of(fp);
  const pinmorph::parts::Pad& p = fp.pads[0];
  EXPECT_EQ(p.number, "1");
  EXPECT_EQ(p.type, c.type);
  EXPECT_EQ(p.shape, c.shape);
  EXPECT_NEAR(p.at.x, 2.54, kTol);
  EXPECT_NEAR(p.at.y, -5.08, kTol);  // y up, as Altium
  EXPECT_NEAR(p.rotation, 30, kTol);
  EXPECT_NEAR(p.width, c.width, kTol);
  EXPECT_NEAR(p.height, c.height, kTol);
  EXPECT_EQ(p.bottom, c.bottom);
  EXPECT_NEAR(p.corner_ratio, c.corner_ratio, kTol);
  EXPECT_NEAR(p.chamfer_ratio, c.chamfer_ratio, kTol);
  // Drill presence must match before its fields are compared.
  ASSERT_EQ(p.drill.has_value(), c.drill.has_value());
  if (c.drill) {
    EXPECT_NEAR(p.drill->width, c.drill->width, kTol);
    EXPECT_NEAR(p.drill->height, c.drill->height, kTol);
    EXPECT_EQ(p.drill->square, c.drill->square);
  }
}

INSTANTIATE_TEST_SUITE_P(Pads, PadShapes, testing::ValuesIn(pad_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(Pads, ExpansionsTentingAndOffset) {
  PadSpec s = spec(1, 2, 100000, 100000);
  s.mask_mode = 2;
  // 20000 units give the 0.0508 mm mask margin expected below.
  s.mask = 20000;
  s.paste_mode = 2;
  s.paste = -10000;
  s.stack = true;
  s.offset_x = 50000;
  s.offset_y = -50000;
  PadSpec ruled = s;
  ruled.mask_mode = ruled.paste_mode = 1;  // from the board's rules: nothing on the pad
  ruled.flags = 0x000C | 0x0020;            // tented on top
  const Footprint fp = read({pad(s), pad(ruled)});
  ASSERT_EQ(fp.pads.size(), 2u);
  ASSERT_TRUE(fp.pads[0].mask_margin && fp.pads[0].paste_margin);
  EXPECT_NEAR(*fp.pads[0].mask_margin, 0.0508, kTol);
  EXPECT_NEAR(*fp.pads[0].paste_margin, -0.0254, kTol);
  EXPECT_NEAR(fp.pads[0].shape_offset.x, 0.127, kTol);
  EXPECT_NEAR(fp.pads[0].shape_offset.y, -0.127, kTol);
  // A pad with its own mask margin keeps its mask opening; the tented one has none.
  EXPECT_TRUE(fp.pads[0].mask);
  EXPECT_FALSE(fp.pads[1].mask_margin || fp.pads[1].paste_margin);
  EXPECT_FALSE(fp.pads[1].mask);
}

TEST(Pads, LayerSizesThatDifferAreNoted) {
  PadSpec s = spec(74, 1, 200000, 200000, 100000);
  // Top 200000 and bottom 300000 differ, so the pad keeps the top 0.508 mm and is noted.
  s.bottom_width = s.bottom_height = 300000;
  const Footprint fp = read({pad(s)});
  ASSERT_EQ(fp.pads.size(), 1u);
  EXPECT_NEAR(fp.pads[0].width, 0.508, kTol);
  EXPECT_TRUE(has_note(fp, "pad 1", "sizes differ by layer")) << notes_of(fp);
}

TEST(Pads, PadsWithoutCopperBecomeShapesOnTheirLayer) {
  // A pad on layer 35 has no copper and must become a filled shape on PasteTop. The layer 5 pad is
  // dropped, yet still counted.
  PadSpec paste = spec(35, 2, 100000, 200000);
  PadSpec mid = spec(5, 2, 100000, 100000);
  const Footprint fp = read({pad(paste), pad(mid)});
  EXPECT_TRUE(fp.pads.empty());
  ASSERT_EQ(fp.graphics.size(), 1u);
  EXPECT_EQ(fp.graphics[0].layer, Layer::PasteTop);
  EXPECT_EQ(fp.graphics[0].fill, pinmorph::parts::Fill::Solid);
  EXPECT_TRUE(has_note(fp, "pad 1", "drawn as a filled shape")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, "1 pad on Mid-Layer 4", "no counterpart")) << notes_of(fp);
  EXPECT_EQ(fp.log.source_items.at("pad"), 2u);
}

TEST(Pads, ViasTakeTheNumberOfThePadTheySitIn) {
  PadSpec thermal = spec(1, 2, 2 * kMm, 2 * kMm);
  thermal.designator = "EP";
  // Only the first via lies inside the 2 mm EP pad. The second sits 5 mm away on layers 1 to 2.
  const Footprint fp = read({pad(thermal), via(kMm / 2, 0, kMm / 2, kMm / 4),
                             via(5 * kMm, 0, kMm / 2, kMm / 4, 1, 2)});
  ASSERT_EQ(fp.pads.size(), 3u);
  EXPECT_EQ(fp.pads[1].number, "EP");
  EXPECT_EQ(fp.pads[1].type, PadType::ThroughHole);
  ASSERT_TRUE(fp.pads[1].drill);
  EXPECT_NEAR(fp.pads[1].drill->width, 0.25, 1e-5);
  // The outside via takes no pad's number.
  EXPECT_EQ(fp.pads[2].number, "");
  EXPECT_TRUE(has_note(fp, "via at (5, 0)", "spans Top Layer to Mid-Layer 1")) << notes_of(fp);
  EXPECT_EQ(fp.log.source_items.at("via"), 2u);
}

// --- Drawings and keep-outs ---------------------------------------------------

TEST(Drawings, TracksArcsAndFillsGoToTheirLayers) {
  // Eight records; the last one, on Mid-Layer 9, has no counterpart, so seven graphics come back
  // in record order.
  const Footprint fp = read({
      track(33, 0, 0, kMm, 0, kMm / 10),               // Top Overlay
      track(71, 0, 0, 0, kMm, kMm / 20),               // Mechanical 15: courtyard
      arc(57, 0, 0, kMm, 0, 180, kMm / 10),            // Mechanical 1: fab
      arc(33, 0, 0, kMm, 0, 360, kMm / 10),            // whole circle
      arc(33, 0, 0, kMm, 270, 90, kMm / 10),           // across 0 degrees
      fill(37, -kMm, -kMm / 2, kMm, kMm / 2, 90),      // Top Solder, turned a quarter
      fill(33, -kMm, -kMm / 2, kMm, kMm / 2, 45),      // turned: a polygon
      track(10, 0, 0, kMm, 0, kMm / 10),               // Mid-Layer 9: left out
  });
  ASSERT_EQ(fp.graphics.size(), 7u) << notes_of(fp);
  EXPECT_EQ(fp.graphics[0].layer, Layer::SilkTop);
  EXPECT_NEAR(fp.graphics[0].width, 0.1, 1e-5);
  const auto& line = std::get<pinmorph::parts::Line>(fp.graphics[0].shape);
  EXPECT_NEAR(line.end.x, 1, 1e-5);
  EXPECT_EQ(fp.graphics[1].layer, Layer::CourtyardTop);
  EXPECT_EQ(fp.graphics[2].layer, Layer::FabTop);
  const auto& half = std::get<pinmorph::parts::Arc>(fp.graphics[2].shape);
  // From 0 to 180 degrees with radius 1 mm, the arc starts at (1, 0) and ends at (-1, 0).
  EXPECT_NEAR(half.sweep, 180, kTol);
  EXPECT_NEAR(half.start.x, 1, 1e-5);
  EXPECT_NEAR(half.end.x, -1, 1e-5);
  // A 0 to 360 arc becomes a Circle of radius 1 mm.
  EXPECT_NEAR(std::get<pinmorph::parts::Circle>(fp.graphics[3].shape).radius, 1, 1e-5);
  // From 270 to 90 the arc crosses 0, so its sweep is 180 and it starts at (0, -1).
  const auto& across = std::get<pinmorph::parts::Arc>(fp.graphics[4].shape);
  EXPECT_NEAR(across.sweep, 180, kTol);
  EXPECT_NEAR(across.start.y, -1, 1e-5);
  EXPECT_EQ(fp.graphics[5].layer, Layer::MaskTop);
  // A quarter turn keeps a Rect with its axes swapped: the 2 x 1 mm fill becomes 1 x 2, so a.x is
  // -0.5 and b.y is 1.
  const auto& turned = std::get<pinmorph::parts::Rect>(fp.graphics[5].shape);
  EXPECT_NEAR(turned.a.x, -0.5, 1e-5);
  EXPECT_NEAR(turned.b.y, 1, 1e-5);
  // At 45 degrees no axis-aligned rectangle fits, so the fill becomes a four-vertex polygon.
  EXPECT_EQ(std::get<pinmorph::parts::Polygon>(fp.graphics[6].shape).vertices.size(), 4u);
  EXPECT_TRUE(has_note(fp, "1 track on Mid-Layer 9", "no counterpart")) << notes_of(fp);
  // Counts include the dropped track: three tracks, three arcs and two fills were read.
  EXPECT_EQ(fp.log.source_items.at("track"), 3u);
  EXPECT_EQ(fp.log.source_items.at("arc"), 3u);
  EXPECT_EQ(fp.log.source_items.at("fill"), 2u);
}

TEST(Drawings, RegionsByKind) {
  // A square 1e6 units (2.54 mm) on a side, with its first point repeated at the end.
  const std::vector<std::pair<double, double>> square = {
      {0, 0}, {1e6, 0}, {1e6, 1e6}, {0, 1e6}, {0, 0}};
  const Footprint fp = read({
      region(1, "V7_LAYER=TOP|KIND=0", square),
      region(57, "KIND=0|ISBOARDCUTOUT=TRUE", square),
      region(1, "KIND=1", square),
      region(56, "KIND=0|KEEPOUTRESTRICTIONS=3", square, 0x020C),
      region(1, "KIND=4", square),
      region(1, "KIND=0", square, 0x000C, 2),
  });
  // Three graphics remain: the copper region, the board cutout, and the last region without its
  // holes. The KIND=1 and layer 56 regions become keep-outs, and KIND=4 is dropped.
  ASSERT_EQ(fp.graphics.size(), 3u) << notes_of(fp);
  EXPECT_EQ(fp.graphics[0].layer, Layer::CopperTop);
  EXPECT_EQ(fp.graphics[0].fill, pinmorph::parts::Fill::Solid);
  const auto& poly = std::get<pinmorph::parts::Polygon>(fp.graphics[0].shape);
  ASSERT_EQ(poly.vertices.size(), 4u);  // the closing repeat is dropped
  // 1e6 units come out as 2.54 mm.
  EXPECT_NEAR(poly.vertices[2].at.x, 2.54, kTol);
  EXPECT_EQ(fp.graphics[1].layer, Layer::Outline);
  EXPECT_EQ(fp.graphics[1].fill, pinmorph::parts::Fill::None);
  ASSERT_EQ(fp.keepouts.size(), 2u);
  // KIND=1 on layer 1 becomes a keep-out that bars only pour, and only on top.
  EXPECT_TRUE(fp.keepouts[0].no_pour);
  EXPECT_FALSE(fp.keepouts[0].no_tracks);
  EXPECT_TRUE(fp.keepouts[0].top);
  EXPECT_FALSE(fp.keepouts[0].bottom);
  // The layer 56 region with KEEPOUTRESTRICTIONS=3 bars vias and tracks on both sides, but not
  // pour or pads.
  EXPECT_TRUE(fp.keepouts[1].no_vias && fp.keepouts[1].no_tracks);
  EXPECT_FALSE(fp.keepouts[1].no_pour || fp.keepouts[1].no_pads);
  EXPECT_TRUE(fp.keepouts[1].top && fp.keepouts[1].bottom);
  EXPECT_TRUE(has_note(fp, "region at (0, 0)", "kind 4 has no counterpart")) << notes_of(fp);
  // The region with two holes keeps its outline, and the dropped holes are noted.
  EXPECT_TRUE(has_note(fp, "region at (0, 0)", "2 hole contour(s) left out")) << notes_of(fp);
}

TEST(Drawings, ShapeBasedRegionKeepsItsArcs) {
  // A 2 x 2 mil square whose lower right corner is rounded with radius 1
  // mil; the outline walks clockwise, so the arc runs backwards.
  const std::string params =
      "KIND=0|ISSHAPEBASED=TRUE|MAINCONTOURVERTEXCOUNT=5|"
      "KIND0=0|VX0=0mil|VY0=0mil|KIND1=0|VX1=0mil|VY1=2mil|KIND2=0|VX2=2mil|VY2=2mil|"
      "KIND3=1|VX3=2mil|VY3=1mil|CX3=1mil|CY3=1mil|R3=1mil|SA3= 2.70000000000000E+0002|EA3=360|"
      "KIND4=0|VX4=1mil|VY4=0mil";
  // The record's own point list is a plain four-point square. The five vertices and the arc must
  // come from the parameters, which take precedence for a shape-based region.
  const Footprint fp = read({region(33, params, {{0, 0}, {0, 2e4}, {2e4, 2e4}, {2e4, 0}})});
  ASSERT_EQ(fp.graphics.size(), 1u) << notes_of(fp);
  const auto& poly = std::get<pinmorph::parts::Polygon>(fp.graphics[0].shape);
  ASSERT_EQ(poly.vertices.size(), 5u);
  // SA 270 to EA 360 is a 90-degree arc; walked backwards it is -90. Its vertex at VY3 = 1 mil
  // lies at 0.0254 mm.
  EXPECT_NEAR(poly.vertices[3].curve, -90, kTol);
  EXPECT_NEAR(poly.vertices[3].at.y, 0.0254, kTol);
  // Straight vertices carry a curve of 0.
  EXPECT_EQ(poly.vertices[0].curve, 0);
}

TEST(Drawings, KeepOutLinesBecomeKeepOutAreas) {
  // The first track and the arc are on layer 56; the second track is on copper layer 1. All three
  // share the same flags and become keep-outs instead of graphics.
  const Footprint fp = read({track(56, 0, 0, kMm, 0, kMm / 5, 0x020C, 31),
                             track(1, 0, 0, 0, kMm, kMm / 5, 0x020C, 2),
                             arc(56, 0, 0, kMm, 0, 90, kMm / 5, 0x020C)});
  EXPECT_TRUE(fp.graphics.empty());
  ASSERT_EQ(fp.keepouts.size(), 3u);
  // A stroked line: two sides and two round ends.
  ASSERT_EQ(fp.keepouts[0].outline.vertices.size(), 4u);
  // The ends are half circles with a curve of 180. The line is kMm / 5 = 0.2 mm wide, so its sides
  // lie at y = ±0.1.
  EXPECT_NEAR(fp.keepouts[0].outline.vertices[1].curve, 180, kTol);
  EXPECT_NEAR(fp.keepouts[0].outline.vertices[0].at.y, -0.1, 1e-5);
  EXPECT_TRUE(fp.keepouts[0].top && fp.keepouts[0].bottom && fp.keepouts[0].no_pads);
  // The two tracks differ in layer and in their last argument: the second keep-out is top-only and
  // bars only tracks.
  EXPECT_TRUE(fp.keepouts[1].top);
  EXPECT_FALSE(fp.keepouts[1].bottom || fp.keepouts[1].no_vias || fp.keepouts[1].no_pads);
  EXPECT_TRUE(fp.keepouts[1].no_tracks);
  // The arc's keep-out outline starts with a vertex curving 90 degrees, the arc's own sweep.
  EXPECT_NEAR(fp.keepouts[2].outline.vertices[0].curve, 90, kTol);
}

// --- Texts, fields, bodies, names ---------------------------------------------

TEST(Texts, SpecialTextsFillTheFieldsAndOthersStay) {
  // A .Designator text on layer 33 fills the reference field on silkscreen at (1, 2) mm.
  TextSpec designator{.text = ".Designator", .layer = 33, .x = kMm, .y = 2 * kMm};
  // A .Comment text on layer 69 fills the value field on FabTop; its value is the PATTERN "P",
  // with a size of 2 mm.
  TextSpec comment{.text = ".Comment", .layer = 69, .height = 2 * kMm};
  // The "?" in the record is replaced by WideStrings entry ENCODEDTEXT0 through wide_index 0. A
  // rotation of 450 must come back as 90.
  TextSpec plain{.text = "?", .layer = 33, .rotation = 450, .mirrored = true, .wide_index = 0};
  TextSpec truetype{.text = "TT", .layer = 64, .kind = 1};
  // Matched regardless of case; being a second designator copy, it is noted and left out.
  TextSpec again{.text = ".DESIGNATOR", .layer = 67};
  const Footprint fp = read({text(designator), text(comment), text(plain), text(truetype),
                             text(again)},
                            "|PATTERN=P", "|ENCODEDTEXT0=937,8486");
  EXPECT_TRUE(fp.reference.visible);
  EXPECT_EQ(fp.reference.layer, Layer::SilkTop);
  EXPECT_NEAR(fp.reference.at.x, 1, 1e-5);
  EXPECT_NEAR(fp.reference.at.y, 2, 1e-5);
  EXPECT_EQ(fp.value.layer, Layer::FabTop);
  EXPECT_NEAR(fp.value.style.size, 2, 1e-5);
  EXPECT_EQ(fp.value.value, "P");
  // Only the plain and TrueType texts remain; the designator and comment went into fields.
  ASSERT_EQ(fp.texts.size(), 2u);
  EXPECT_EQ(fp.texts[0].text, "\u03A9\u2126");  // from the WideStrings stream
  EXPECT_NEAR(fp.texts[0].style.rotation, 90, kTol);
  EXPECT_TRUE(fp.texts[0].style.mirrored);
  EXPECT_NEAR(fp.texts[0].style.thickness, 0.1, 1e-5);
  EXPECT_EQ(fp.texts[0].style.h_align, pinmorph::parts::HAlign::Left);
  EXPECT_EQ(fp.texts[0].style.v_align, pinmorph::parts::VAlign::Bottom);
  // Layer 64 comes out as User8, and the TrueType text is noted.
  EXPECT_EQ(fp.texts[1].layer, Layer::User8);
  EXPECT_TRUE(has_note(fp, "text \"TT\"", "TrueType font \"Arial\"")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, ".DESIGNATOR text", "further copy is left out")) << notes_of(fp);
}

TEST(Texts, SilkscreenDesignatorWinsOverAnEarlierOne) {
  // The fab designator comes first and the silk one later. Silkscreen wins, and the note names the
  // earlier copy at (0, 0).
  TextSpec fab{.text = ".Designator", .layer = 67};
  TextSpec silk{.text = ".Designator", .layer = 33, .x = kMm};
  const Footprint fp = read({text(fab), text(silk)});
  EXPECT_EQ(fp.reference.layer, Layer::SilkTop);
  EXPECT_NEAR(fp.reference.at.x, 1, 1e-5);
  EXPECT_TRUE(has_note(fp, "Reference text at (0, 0)", "silkscreen copy is kept")) << notes_of(fp);
}

TEST(Footprint, NamePropertiesBodiesAndUnknownRecords) {
  const ModelNames models = {{"{ID-1}", "embedded.step"}};
  // The first body names its file and embedding itself. The second is named through the models map
  // by its ID, and the third is an extruded body with a height. The last record is of type 9,
  // which the reader does not know.
  const Footprint fp = read(
      {body(69, "V7_LAYER=MECHANICAL13|MODELID={X}|MODEL.NAME=part.step|MODEL.EMBED=TRUE"),
       body(69, "MODELID={ID-1}"), body(62, "MODEL.MODELTYPE=0|OVERALLHEIGHT=39.37mil"),
       pcblib_test::other_record(9, 1)},
      "|PATTERN=A PATTERN NAME LONGER THAN THIRTY-ONE CHARACTERS|HEIGHT=100mil|"
      "DESCRIPTION=Caf\xE9 part",
      "", models);
  EXPECT_EQ(fp.source_name, "A PATTERN NAME LONGER THAN THIRTY-ONE CHARACTERS");
  EXPECT_EQ(fp.description, "Caf\u00E9 part");  // Windows-1252
  ASSERT_TRUE(fp.height);
  // 100 mil is 2.54 mm.
  EXPECT_NEAR(*fp.height, 2.54, kTol);
  EXPECT_EQ(fp.log.source_items.at("3d body"), 3u);
  EXPECT_TRUE(has_note(fp, "3d body \"part.step\" (embedded)", "not converted")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, "3d body \"embedded.step\"", "not converted")) << notes_of(fp);
  // 39.37 mil of overall height is noted as 1 mm.
  EXPECT_TRUE(has_note(fp, "extruded 3d body, 1 mm high", "not converted")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, "record of type 9", "does not know")) << notes_of(fp);
  // The unknown record is counted under its type number.
  EXPECT_EQ(fp.log.source_items.at("record type 9"), 1u);

  // Without parameters the name block names the footprint.
  EXPECT_EQ(read({}).source_name, "NAME BLOCK");
}

TEST(Footprint, BrokenRecordKeepsWhatCameBefore) {
  // Cutting three bytes leaves the track's block running past the end of the stream.
  Bytes data = pcblib_test::data_stream("FP", {pad(spec(1, 2, kMm, kMm)), track(33, 0, 0, 1, 1, 1)});
  data.resize(data.size() - 3);  // the track's block runs past the end
  Bytes unknown = pcblib_test::data_stream("FP", {pad(spec(1, 2, kMm, kMm))});
  // One byte after the last record is read as a record type: 0x42, which is 66.
  unknown.push_back(0x42);
  // In both streams the pad read before the break is kept, and the rest is noted from the byte
  // where reading stopped.
  for (const Bytes& d : {data, unknown}) {
    pinmorph::Result<Footprint> fp = read_footprint(data_only(d), {});
    ASSERT_TRUE(fp.ok());
    EXPECT_EQ(fp->pads.size(), 1u);
    EXPECT_TRUE(has_note(*fp, "primitives from byte", "the rest of the footprint is left out"))
        << notes_of(*fp);
  }
  // Only the unknown case names the record type in its note.
  EXPECT_TRUE(has_note(*read_footprint(data_only(unknown), {}),
                       "", "unknown record type 66"));
  // Per the expected error, the name length is 255 with one byte after it. Reading fails before
  // any record, so the whole footprint fails instead of being kept in part.
  Bytes no_name = {0xFF, 0, 0, 0, 1};
  pinmorph::Result<Footprint> bad = read_footprint(data_only(no_name), {});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "name block of 255 bytes overruns the stream");
}

}  // namespace
