// Pads of every shape and hole, their expansions, pads without copper,
// and vias.
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "read_footprint.h"

namespace {

using namespace pcblib_library_test;
using Bytes = pcblib_test::Bytes;
using pinmorph::parts::Footprint;
using pinmorph::parts::Layer;
using pinmorph::parts::PadShape;
using pinmorph::parts::PadType;

// --- Pads -------------------------------------------------------------------

struct PadCase {
  // Becomes the generated test's name through the instantiation below.
  std::string name;
  // The record the pad is written from; position and rotation are overwritten by the test.
  PadSpec spec;
  PadType type;
  PadShape shape;
  // Expected pad size in mm. The spec holds file units, and 100000 of them must come out as 0.254
  // mm.
  double width, height;  // mm
  // Expected hole; nullopt means the pad must have no drill at all.
  std::optional<pinmorph::parts::Drill> drill;
  // Expected true only for the layer 32 case, whose record puts the pad on the bottom.
  bool bottom = false;
  // Expected ratios: corner_percent 50 is expected as 0.25 and 100 as 0.5, so the ratio is percent
  // / 200. The octagon expects a chamfer of 0.25.
  double corner_ratio = 0;
  double chamfer_ratio = 0;
};


// Expected drill in mm, scaled from file units by kUnit, so 100000 becomes 0.254.
pinmorph::parts::Drill drill(std::int32_t w, std::int32_t h, bool square = false) {
  return {.width = w * kUnit, .height = h * kUnit, .square = square};
}

std::vector<PadCase> pad_cases() {
  std::vector<PadCase> cases;
  cases.push_back({"SmdRect", spec(1, 2, 100000, 200000), PadType::Smd, PadShape::Rect, 0.254,
                   0.508, std::nullopt});
  // Layer 32 puts the pad on the bottom, where the bottom size must be used instead of the top
  // one: 300000 x 400000 units give 0.762 x 1.016 mm.
  PadSpec bottom = spec(32, 2, 100000, 200000);
  bottom.bottom_width = 300000;
  bottom.bottom_height = 400000;
  cases.push_back({"SmdBottomUsesBottomSize", bottom, PadType::Smd, PadShape::Rect, 0.762, 1.016,
                   std::nullopt, true});
  // With shape byte 1, equal sides give a circle and unequal sides an oval.
  cases.push_back({"RoundEqualIsCircle", spec(1, 1, 100000, 100000), PadType::Smd,
                   PadShape::Circle, 0.254, 0.254, std::nullopt});
  cases.push_back({"RoundUnequalIsOval", spec(1, 1, 100000, 300000), PadType::Smd,
                   PadShape::Oval, 0.254, 0.762, std::nullopt});
  cases.push_back({"Octagon", spec(74, 3, 200000, 200000, 100000), PadType::ThroughHole,
                   PadShape::Octagon, 0.508, 0.508, drill(100000, 100000), false, 0, 0.25});
  // Round in the shape byte but marked 9 in the size stack, which must still make it a rounded
  // rectangle.
  PadSpec marked = spec(1, 1, 200000, 100000);
  marked.stack = true;
  marked.stack_shape = 9;
  marked.corner_percent = 50;
  cases.push_back({"RoundRectMarkedInSizeStack", marked, PadType::Smd, PadShape::RoundRect, 0.508,
                   0.254, std::nullopt, false, 0.25});
  PadSpec direct = spec(1, 9, 200000, 100000);
  direct.stack = true;
  direct.corner_percent = 100;
  cases.push_back({"RoundRectShapeByte", direct, PadType::Smd, PadShape::RoundRect, 0.508, 0.254,
                   std::nullopt, false, 0.5});
  cases.push_back({"ThroughHolePlated", spec(74, 1, 200000, 200000, 100000),
                   PadType::ThroughHole, PadShape::Circle, 0.508, 0.508, drill(100000, 100000)});
  // Negative sizes with a 100000-unit hole: the non-plated pad takes the hole's 0.254 mm as its
  // size.
  PadSpec npth = spec(74, 1, -50000, -50000, 100000);
  npth.plated = false;
  cases.push_back({"NonPlatedWithNegativeSizeTakesHoleSize", npth, PadType::NonPlatedHole,
                   PadShape::Circle, 0.254, 0.254, drill(100000, 100000)});
  PadSpec square = spec(74, 2, 200000, 200000, 100000);
  square.stack = true;
  square.hole_shape = 1;
  cases.push_back({"SquareHole", square, PadType::ThroughHole, PadShape::Rect, 0.508, 0.508,
                   drill(100000, 100000, true)});
  // A 300000-unit slot along a 400000-wide pad: the drill width is the slot length and its height
  // the hole. Turning the slot 90 degrees swaps the two.
  PadSpec slot = spec(74, 1, 400000, 200000, 100000);
  slot.stack = true;
  slot.hole_shape = 2;
  slot.slot_length = 300000;
  cases.push_back({"SlotAlongPad", slot, PadType::ThroughHole, PadShape::Oval, 1.016, 0.508,
                   drill(300000, 100000)});
  PadSpec across = slot;
  across.slot_rotation = 90;
  cases.push_back({"SlotAcrossPad", across, PadType::ThroughHole, PadShape::Oval, 1.016, 0.508,
                   drill(100000, 300000)});
  // A hole on a single-layer pad is ignored, so the pad stays SMD with no drill.
  PadSpec single = spec(1, 2, 100000, 100000, 50000);
  cases.push_back({"SingleLayerPadIgnoresHole", single, PadType::Smd, PadShape::Rect, 0.254,
                   0.254, std::nullopt});
  return cases;
}

class PadShapes : public testing::TestWithParam<PadCase> {};

TEST_P(PadShapes, DecodeAsExpected) {
  const PadCase& c = GetParam();
  PadSpec s = c.spec;
  // 1000000 units must give 2.54 mm and -2000000 must give -5.08 mm.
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
  ASSERT_EQ(p.drill.has_value(), c.drill.has_value());
  if (c.drill) {
    EXPECT_NEAR(p.drill->width, c.drill->width, kTol);
    EXPECT_NEAR(p.drill->height, c.drill->height, kTol);
    EXPECT_EQ(p.drill->square, c.drill->square);
  }
}

// ValuesIn runs the test once per case. The lambda makes each case's name the test name, so names
// must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Pads, PadShapes, testing::ValuesIn(pad_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(Pads, ExpansionsTentingAndOffset) {
  PadSpec s = spec(1, 2, 100000, 100000);
  // Mode 2 takes the pad's own margins: 20000 units give a 0.0508 mm mask margin and -10000 a
  // -0.0254 mm paste margin. The offsets of ±50000 come out as ±0.127 mm.
  s.mask_mode = 2;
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
  EXPECT_TRUE(fp.pads[0].mask);
  EXPECT_FALSE(fp.pads[1].mask_margin || fp.pads[1].paste_margin);
  EXPECT_FALSE(fp.pads[1].mask);
}

TEST(Pads, LayerSizesThatDifferAreNoted) {
  PadSpec s = spec(74, 1, 200000, 200000, 100000);
  // Top and bottom sizes differ; the top size of 0.508 mm is kept and a note records the
  // difference.
  s.bottom_width = s.bottom_height = 300000;
  const Footprint fp = read({pad(s)});
  ASSERT_EQ(fp.pads.size(), 1u);
  EXPECT_NEAR(fp.pads[0].width, 0.508, kTol);
  EXPECT_TRUE(has_note(fp, "pad 1", "sizes differ by layer")) << notes_of(fp);
}

TEST(Pads, PadsWithoutCopperBecomeShapesOnTheirLayer) {
  // Layer 35 gives a paste-only pad, drawn as a solid shape on PasteTop. Layer 5 is Mid-Layer 4,
  // which has no counterpart and is left out. Both still count as pads.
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
  // The first via lies within the 2 mm EP pad and takes its number. The second, at 5 mm, is
  // outside the pad and on layers 1 to 2, so it stays unnumbered and is noted for its span.
  const Footprint fp = read({pad(thermal), via(kMm / 2, 0, kMm / 2, kMm / 4),
                             via(5 * kMm, 0, kMm / 2, kMm / 4, 1, 2)});
  // Vias join the pads after the real pad, in record order.
  ASSERT_EQ(fp.pads.size(), 3u);
  EXPECT_EQ(fp.pads[1].number, "EP");
  EXPECT_EQ(fp.pads[1].type, PadType::ThroughHole);
  ASSERT_TRUE(fp.pads[1].drill);
  EXPECT_NEAR(fp.pads[1].drill->width, 0.25, 1e-5);
  EXPECT_EQ(fp.pads[2].number, "");
  EXPECT_TRUE(has_note(fp, "via at (5, 0)", "spans Top Layer to Mid-Layer 1")) << notes_of(fp);
  EXPECT_EQ(fp.log.source_items.at("via"), 2u);
}

}  // namespace
