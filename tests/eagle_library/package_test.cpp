// Packages into footprints: pads, drawings, layers, keepouts, texts, notes.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

namespace {

using namespace pinmorph::parts;
using fixture::find_note;
using fixture::one_package;
using fixture::read;

// Reads the text as a library with one package and hands back its only footprint. On any other
// count it records a failure and returns an empty footprint, so the test goes on and fails at its
// own checks on pads or graphics. The footprint is moved out of the local library rather than
// copied.
Footprint read_package(std::string_view elements) {
  Library lib = read(one_package(elements));
  if (lib.footprints.size() != 1) {
    ADD_FAILURE() << "expected one footprint, got " << lib.footprints.size();
    return {};
  }
  return std::move(lib.footprints[0]);
}

// Each case is one smd with its expected pad. The flags cover the mirrored side, the stop and
// cream masks, and thermals. Roundness decides the shape. With none, the pad is a rectangle. At 50
// on a 1.27 by 0.635 pad, it is a rounded rectangle with corner ratio 0.25, half of 50 percent. At
// 100, it is a circle when dx equals dy and an oval when they differ. Layer 16 or the M in MR90
// puts a pad on the bottom.
TEST(Pads, SmdShapesSidesAndFlags) {
  struct Case {
    const char* smd;
    PadShape shape;
    double width, height, corner_ratio, rotation;
    bool bottom, mask, paste, thermals;
  } cases[] = {
      {R"(<smd name="1" x="1" y="2" dx="1.27" dy="0.635" layer="1"/>)", PadShape::Rect, 1.27, 0.635,
       0, 0, false, true, true, true},
      {R"(<smd name="1" x="1" y="2" dx="1.27" dy="0.635" layer="1" roundness="50" rot="R30"/>)",
       PadShape::RoundRect, 1.27, 0.635, 0.25, 30, false, true, true, true},
      {R"(<smd name="1" x="1" y="2" dx="1" dy="1" layer="16" roundness="100" rot="MR90"/>)",
       PadShape::Circle, 1, 1, 0, 90, true, true, true, true},
      {R"(<smd name="1" x="1" y="2" dx="2" dy="1" layer="1" roundness="100"/>)", PadShape::Oval, 2,
       1, 0, 0, false, true, true, true},
      {R"(<smd name="1" x="1" y="2" dx="2" dy="1" layer="16" stop="no" cream="no" thermals="no"/>)",
       PadShape::Rect, 2, 1, 0, 0, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.smd);
    Footprint fp = read_package(c.smd);
    ASSERT_EQ(fp.pads.size(), 1u);
    const Pad& p = fp.pads[0];
    EXPECT_EQ(p.type, PadType::Smd);
    EXPECT_EQ(p.number, "1");
    EXPECT_EQ(p.at, (Point{1, 2}));
    EXPECT_EQ(p.shape, c.shape);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.corner_ratio, c.corner_ratio);
    EXPECT_EQ(p.rotation, c.rotation);
    EXPECT_EQ(p.bottom, c.bottom);
    EXPECT_EQ(p.mask, c.mask);
    EXPECT_EQ(p.paste, c.paste);
    EXPECT_EQ(p.thermals, c.thermals);
    EXPECT_FALSE(p.drill);
    // The streamed message is built only when the expectation fails, so notes[0] is indexed only
    // when there is at least one note.
    EXPECT_TRUE(fp.log.notes.empty()) << fp.log.notes[0].item << ": " << fp.log.notes[0].reason;
  }
}

// Expected widths follow the rule in the first case's comment. For drill 0.6, 25% is 0.15, below
// 10 mil (0.254), so the ring is 0.254 and the diameter is 0.6 + 2 * 0.254 = 1.108. For drill 1.2,
// 25% is 0.3, within the bounds, giving 1.8. For drill 3, 25% is 0.75, above 20 mil (0.508),
// giving 4.016. A long or offset pad is twice its diameter wide. An offset pad is shifted by half
// its diameter. A mirrored offset pad at MR0 comes out turned by 180 degrees.
TEST(Pads, ThroughHoleShapesAndAutomaticDiameters) {
  struct Case {
    const char* pad;
    PadShape shape;
    double width, height, rotation;
    Point offset;
    bool automatic;  // the diameter comes from EAGLE's default design rules
  } cases[] = {
      {R"(<pad name="1" x="0" y="0" drill="0.8" diameter="1.6"/>)",
       PadShape::Circle,
       1.6,
       1.6,
       0,
       {},
       false},
      // Restring 25% of the drill, at least 10 mil, at most 20 mil.
      {R"(<pad name="1" x="0" y="0" drill="0.6"/>)", PadShape::Circle, 1.108, 1.108, 0, {}, true},
      {R"(<pad name="1" x="0" y="0" drill="1.2" diameter="0"/>)",
       PadShape::Circle,
       1.8,
       1.8,
       0,
       {},
       true},
      {R"(<pad name="1" x="0" y="0" drill="3"/>)", PadShape::Circle, 4.016, 4.016, 0, {}, true},
      {R"(<pad name="1" x="0" y="0" drill="0.8" diameter="1.6" shape="square" rot="R45"/>)",
       PadShape::Rect,
       1.6,
       1.6,
       45,
       {},
       false},
      {R"(<pad name="1" x="0" y="0" drill="0.8" diameter="1.6" shape="octagon"/>)",
       PadShape::Octagon,
       1.6,
       1.6,
       0,
       {},
       false},
      {R"(<pad name="1" x="0" y="0" drill="0.8" diameter="1.6" shape="long" rot="R90"/>)",
       PadShape::Oval,
       3.2,
       1.6,
       90,
       {},
       false},
      {R"(<pad name="1" x="0" y="0" drill="0.8" diameter="1.6" shape="offset" rot="R70"/>)",
       PadShape::Oval,
       3.2,
       1.6,
       70,
       {0.8, 0},
       false},
      {R"(<pad name="1" x="0" y="0" drill="0.8" diameter="1.6" shape="offset" rot="MR0"/>)",
       PadShape::Oval,
       3.2,
       1.6,
       180,
       {0.8, 0},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    Footprint fp = read_package(c.pad);
    ASSERT_EQ(fp.pads.size(), 1u);
    const Pad& p = fp.pads[0];
    EXPECT_EQ(p.type, PadType::ThroughHole);
    EXPECT_EQ(p.shape, c.shape);
    // The automatic diameters come from mil conversions, so they are compared with a tolerance
    // rather than exactly.
    EXPECT_NEAR(p.width, c.width, 1e-9);
    EXPECT_NEAR(p.height, c.height, 1e-9);
    EXPECT_EQ(p.rotation, c.rotation);
    EXPECT_EQ(p.shape_offset, c.offset);
    ASSERT_TRUE(p.drill);
    EXPECT_EQ(p.drill->width, p.drill->height);
    // A note saying the default rules gave the size is expected exactly for the cases with
    // automatic diameters, and for no other.
    EXPECT_EQ(find_note(fp.log.notes, "pad \"1\"", "default rules give") != nullptr, c.automatic);
  }
}

// Three of the six elements survive: the hole, pad A and smd D. The zero-size smd, the smd with a
// non-numeric x and the pad with a negative drill are each dropped with a note.
TEST(Pads, HolesFlagsAndUnreadablePads) {
  Footprint fp = read_package(R"(
<hole x="1" y="2" drill="3.2"/>
<pad name="A" x="0" y="0" drill="1" diameter="2" stop="no" thermals="no" first="yes"/>
<smd name="NC" x="0" y="0" dx="0" dy="0" layer="1"/>
<smd name="B" x="zero" y="0" dx="1" dy="1" layer="1"/>
<pad name="C" x="0" y="0" drill="-1"/>
<smd name="D" x="0" y="0" dx="1" dy="1" layer="7"/>
)");
  ASSERT_EQ(fp.pads.size(), 3u);
  EXPECT_EQ(fp.pads[0].type, PadType::NonPlatedHole);
  // A hole becomes a non-plated pad with no number. Its width is its drill.
  EXPECT_EQ(fp.pads[0].number, "");
  EXPECT_EQ(fp.pads[0].width, 3.2);
  EXPECT_EQ(fp.pads[0].drill->width, 3.2);
  EXPECT_FALSE(fp.pads[1].mask);
  EXPECT_FALSE(fp.pads[1].thermals);
  // A pad of no size has no copper: it is left out, not made a speck of it.
  EXPECT_TRUE(find_note(fp.log.notes, "smd \"NC\"", "has no copper: left out"));
  EXPECT_TRUE(find_note(fp.log.notes, "smd \"B\"", "x=\"zero\" is not a number"));
  EXPECT_TRUE(find_note(fp.log.notes, "pad \"C\"", "drill=\"-1\" is not positive"));
  EXPECT_EQ(fp.pads[2].number, "D");
  EXPECT_FALSE(fp.pads[2].bottom);
  // An smd on a layer that is neither top nor bottom copper is kept on the top, with a note.
  EXPECT_TRUE(find_note(fp.log.notes, "smd \"D\"", "the top used"));
  // The source counts include the dropped elements: three smd, two pad and one hole were read.
  EXPECT_EQ(fp.log.source_items.at("smd"), 3u);
  EXPECT_EQ(fp.log.source_items.at("pad"), 2u);
  EXPECT_EQ(fp.log.source_items.at("hole"), 1u);
}

// A note of what KiCad cannot hold carries the source's values; notes
// with the same values merge into one naming every item, as others do.
TEST(Pads, PadsOfNoSizeNoteTheirSizesOncePerSize) {
  // N1 and N2 share the size 0 by 0, so they give one note naming both. N3 at 0 by 1 gives a
  // second note with its own figures.
  Footprint fp = read_package(R"(
<smd name="N1" x="0" y="0" dx="0" dy="0" layer="1"/>
<smd name="N2" x="1" y="0" dx="0" dy="0" layer="1"/>
<smd name="N3" x="2" y="0" dx="0" dy="1" layer="1"/>
)");
  EXPECT_TRUE(fp.pads.empty());
  ASSERT_EQ(fp.log.notes.size(), 2u);
  const Note& same = fp.log.notes[0];
  EXPECT_NE(same.item.find("\"N1\""), std::string::npos) << same.item;
  EXPECT_NE(same.item.find("\"N2\""), std::string::npos) << same.item;
  EXPECT_EQ(same.gap, Gap::PadOfNoSize);
  // The figures hold the source's dx and dy as text, so notes merge only when both match.
  EXPECT_TRUE(same.figures == (GapFigures{.value = "0", .second = "0"}));
  EXPECT_FALSE(same.approximated);
  const Note& other = fp.log.notes[1];
  EXPECT_NE(other.item.find("\"N3\""), std::string::npos) << other.item;
  EXPECT_TRUE(other.figures == (GapFigures{.value = "0", .second = "1"}));
}

// Eight elements give seven graphics. The two-vertex polygon is left out with a note, and the rest
// map in order: two wires, two circles, two rectangles, one polygon.
TEST(Drawings, WiresArcsCirclesRectanglesPolygons) {
  Footprint fp = read_package(R"(
<wire x1="0" y1="0" x2="1" y2="0" width="0.2" layer="21"/>
<wire x1="0" y1="0" x2="1" y2="1" width="0.2" layer="21" curve="-90" style="shortdash"/>
<circle x="1" y="1" radius="2" width="0" layer="51"/>
<circle x="1" y="1" radius="2" width="0.1" layer="51"/>
<rectangle x1="0" y1="0" x2="4" y2="2" layer="51" rot="R90"/>
<rectangle x1="0" y1="0" x2="2" y2="2" layer="51" rot="R45"/>
<polygon width="0.1" layer="21">
<vertex x="0" y="0" curve="90"/><vertex x="1" y="0"/><vertex x="1" y="1"/><vertex x="0" y="0"/>
</polygon>
<polygon width="0.1" layer="21"><vertex x="0" y="0"/><vertex x="1" y="0"/></polygon>
)");
  ASSERT_EQ(fp.graphics.size(), 7u);
  const auto& line = std::get<Line>(fp.graphics[0].shape);
  EXPECT_EQ(line.end, (Point{1, 0}));
  EXPECT_EQ(fp.graphics[0].width, 0.2);
  EXPECT_EQ(fp.graphics[0].layer, Layer::SilkTop);
  const auto& arc = std::get<Arc>(fp.graphics[1].shape);
  EXPECT_EQ(arc.sweep, -90);
  EXPECT_EQ(arc.end, (Point{1, 1}));
  EXPECT_TRUE(find_note(fp.log.notes, "wire 2", "style=\"shortdash\": drawn as a continuous"));
  // A circle of width 0 is filled solid. A circle with a stroke width is an outline with no fill.
  EXPECT_EQ(fp.graphics[2].fill, Fill::Solid);
  EXPECT_EQ(fp.graphics[2].layer, Layer::FabTop);
  EXPECT_EQ(fp.graphics[3].fill, Fill::None);
  // Turned by 90 degrees about its centre (2, 1).
  const auto& rect = std::get<Rect>(fp.graphics[4].shape);
  // The 4 by 2 rectangle, turned about its centre (2, 1), becomes 2 wide and 4 high. That gives
  // corners (1, -1) and (3, 3).
  EXPECT_EQ(rect.a, (Point{1, -1}));
  EXPECT_EQ(rect.b, (Point{3, 3}));
  EXPECT_EQ(fp.graphics[4].fill, Fill::Solid);
  const auto& diamond = std::get<Polygon>(fp.graphics[5].shape);
  ASSERT_EQ(diamond.vertices.size(), 4u);
  // The 2 by 2 square turned 45 degrees about (1, 1) becomes a diamond. Its first corner, (0, 0),
  // moves to (1, 1 - sqrt 2), which needs a tolerance.
  EXPECT_NEAR(diamond.vertices[0].at.x, 1, 1e-12);
  EXPECT_NEAR(diamond.vertices[0].at.y, 1 - std::sqrt(2.0), 1e-12);
  // The last vertex repeats the first: EAGLE ignores it.
  const auto& poly = std::get<Polygon>(fp.graphics[6].shape);
  ASSERT_EQ(poly.vertices.size(), 3u);
  // The curve of 90 on the first vertex is kept on the arc that starts there.
  EXPECT_EQ(poly.vertices[0].curve, 90);
  EXPECT_EQ(fp.graphics[6].fill, Fill::Solid);
  EXPECT_TRUE(find_note(fp.log.notes, "polygon 2", "at least three corners, it has 2"));
}

// Each case is a wire whose end y equals its EAGLE layer number. This lets each resulting graphic
// be traced back to its source layer through the map below. Layers with no role become User1,
// User2 and so on in number order: 2, 33 and 200 give User1 to User3. Cases with no layer are left
// out with a note naming the layer.
TEST(Layers, EveryEagleLayerHasItsPlace) {
  struct Case {
    int eagle;
    std::optional<Layer> layer;  // nothing: left out
  } cases[] = {
      {1, Layer::CopperTop},
      {16, Layer::CopperBottom},
      {20, Layer::Outline},
      {21, Layer::SilkTop},
      {22, Layer::SilkBottom},
      {25, Layer::SilkTop},
      {26, Layer::SilkBottom},
      {27, Layer::FabTop},
      {28, Layer::FabBottom},
      {29, Layer::MaskTop},
      {30, Layer::MaskBottom},
      {31, Layer::PasteTop},
      {32, Layer::PasteBottom},
      {35, Layer::GlueTop},
      {36, Layer::GlueBottom},
      {39, Layer::CourtyardTop},
      {40, Layer::CourtyardBottom},
      {46, Layer::Outline},
      {47, Layer::Drawings},
      {48, Layer::FabTop},
      {49, Layer::Drawings},
      {51, Layer::FabTop},
      {52, Layer::FabBottom},
      // No role: user layers in layer-number order.
      {2, Layer::User1},
      {33, Layer::User2},
      {200, Layer::User3},
      {17, std::nullopt},
      {23, std::nullopt},
      {44, std::nullopt},
      {45, std::nullopt},
  };
  std::string elements;
  for (const Case& c : cases)
    elements += "<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"" + std::to_string(c.eagle) +
                "\" width=\"0.1\" layer=\"" + std::to_string(c.eagle) + "\"/>\n";
  Library lib = read(one_package(elements));
  const Footprint& fp = lib.footprints.at(0);
  std::map<int, Layer> placed;
  for (const Graphic& g : fp.graphics)
    placed[static_cast<int>(std::get<Line>(g.shape).end.y)] = g.layer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eagle);
    if (c.layer) {
      ASSERT_TRUE(placed.count(c.eagle));
      EXPECT_EQ(placed[c.eagle], *c.layer);
    } else {
      EXPECT_FALSE(placed.count(c.eagle));
      const std::string reason = "on layer " + std::to_string(c.eagle) + " ";
      EXPECT_TRUE(find_note(fp.log.notes, "wire", reason));
    }
  }
  // Four cases have no target layer, so four wires are dropped.
  EXPECT_EQ(fp.graphics.size(), std::size(cases) - 4);
  // Layer notes go to the library's notes, not the footprint's, since they describe the library's
  // layer mapping. The name from a layer definition, such as Drills for 44, appears in the item
  // when known.
  EXPECT_TRUE(find_note(lib.notes, "EAGLE layer 2", "user layer 1: a footprint here has no inner"));
  EXPECT_TRUE(find_note(lib.notes, "EAGLE layer 200", "user layer 3"));
  EXPECT_TRUE(find_note(lib.notes, "EAGLE layer 44 Drills", "left out"));
}

// Eleven role-less layers, 100 to 110, are used in order. The first eight map to User1 to User8.
// The ninth and every later one share User9, and the notes say so. Only layer 100 has a layer
// definition, so only its note carries a name.
TEST(Layers, UserLayersRunOutAtTheNinth) {
  std::string elements, layers;
  for (int n = 100; n < 111; ++n)
    elements += "<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" width=\"0.1\" layer=\"" +
                std::to_string(n) + "\"/>\n";
  layers = R"(<layer number="100" name="Muster" color="7" fill="1" visible="yes" active="yes"/>)";
  Library lib = read(
      fixture::eagle_library("<package name=\"P\">" + elements + "</package>", "", "", layers));
  const Footprint& fp = lib.footprints.at(0);
  ASSERT_EQ(fp.graphics.size(), 11u);
  EXPECT_EQ(fp.graphics[0].layer, Layer::User1);
  EXPECT_EQ(fp.graphics[7].layer, Layer::User8);
  EXPECT_EQ(fp.graphics[8].layer, Layer::User9);
  EXPECT_EQ(fp.graphics[10].layer, Layer::User9);
  EXPECT_TRUE(find_note(lib.notes, "EAGLE layer 100 Muster", "user layer 1"));
  EXPECT_TRUE(find_note(lib.notes, "EAGLE layer 110", "shared with every further"));
}

// Every element here lands on a restrict layer or is a pour cutout, so no graphics remain. Of the
// eight elements, six become keepouts. The zero-width wire and the text are left out with notes.
// Layer 41 restricts the top and layer 42 the bottom, each barring tracks, vias and pours.
TEST(Keepouts, RestrictLayersAndCopperCutouts) {
  Footprint fp = read_package(R"(
<rectangle x1="0" y1="0" x2="2" y2="1" layer="41"/>
<polygon width="0.1" layer="42"><vertex x="0" y="0"/><vertex x="1" y="0"/><vertex x="1" y="1"/></polygon>
<circle x="0" y="0" radius="1" width="0.5" layer="43"/>
<wire x1="0" y1="0" x2="4" y2="0" width="1" layer="41"/>
<wire x1="0" y1="0" x2="4" y2="0" width="0" layer="41"/>
<polygon width="0.1" layer="1" pour="cutout"><vertex x="0" y="0"/><vertex x="1" y="0"/><vertex x="1" y="1"/></polygon>
<text x="0" y="0" size="1" layer="41">KEEP</text>
<wire x1="0" y1="0" x2="2" y2="0" width="0.4" layer="42" curve="180"/>
)");
  EXPECT_TRUE(fp.graphics.empty());
  ASSERT_EQ(fp.keepouts.size(), 6u);
  const Keepout& top = fp.keepouts[0];
  EXPECT_TRUE(top.top);
  EXPECT_FALSE(top.bottom);
  EXPECT_TRUE(top.no_tracks && top.no_vias && top.no_pour);
  EXPECT_EQ(top.outline.vertices.size(), 4u);
  EXPECT_FALSE(fp.keepouts[1].top);
  EXPECT_TRUE(fp.keepouts[1].bottom);
  // vRestrict keeps vias away on every layer; the ring is taken as its disc.
  const Keepout& vias = fp.keepouts[2];
  EXPECT_TRUE(vias.top && vias.bottom && vias.no_vias);
  EXPECT_FALSE(vias.no_tracks || vias.no_pour);
  ASSERT_EQ(vias.outline.vertices.size(), 2u);
  // The radius-1 ring with width 0.5 is taken out to its outer edge, 1 + 0.25 = 1.25. It becomes
  // two vertices joined by 180-degree arcs.
  EXPECT_EQ(vias.outline.vertices[0].at, (Point{1.25, 0}));
  EXPECT_EQ(vias.outline.vertices[0].curve, 180);
  EXPECT_TRUE(find_note(fp.log.notes, "circle 1", "the whole disc"));
  // A wire keeps free the band its stroke covers, with round ends.
  const Polygon& band = fp.keepouts[3].outline;
  ASSERT_EQ(band.vertices.size(), 4u);
  // The wire from (0, 0) to (4, 0) with width 1 becomes a band half a width, 0.5, either side.
  // Each end is closed by a 180-degree arc.
  EXPECT_EQ(band.vertices[0].at, (Point{0, -0.5}));
  EXPECT_EQ(band.vertices[1].at, (Point{4, -0.5}));
  EXPECT_EQ(band.vertices[1].curve, 180);
  EXPECT_EQ(band.vertices[2].at, (Point{4, 0.5}));
  EXPECT_TRUE(find_note(fp.log.notes, "wire 2", "covers no area"));
  // A copper cutout keeps pours away, nothing else.
  const Keepout& cutout = fp.keepouts[4];
  // The cutout on layer 1 only restricts the top, and only for pours.
  EXPECT_TRUE(cutout.top && !cutout.bottom && cutout.no_pour);
  EXPECT_FALSE(cutout.no_tracks || cutout.no_vias || cutout.no_pads);
  EXPECT_TRUE(find_note(fp.log.notes, "text \"KEEP\"", "restrict layer"));
  // A curved wire: the outer arc, a round end beyond the arc's end, the
  // inner arc back, a round end before its start.
  const Polygon& curved = fp.keepouts[5].outline;
  ASSERT_EQ(curved.vertices.size(), 4u);
  // The wire from (0, 0) to (2, 0) with curve 180 is an arc of radius 1 about (1, 0). With width
  // 0.4, the outer arc has radius 1.2 and spans -0.2 to 2.2. The inner arc has radius 0.8 and runs
  // back from 1.8 to 0.2.
  const Vertex expected[] = {{{-0.2, 0}, 180}, {{2.2, 0}, 180}, {{1.8, 0}, -180}, {{0.2, 0}, 180}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(curved.vertices[i].at.x, expected[i].at.x, 1e-9);
    EXPECT_NEAR(curved.vertices[i].at.y, expected[i].at.y, 1e-9);
    EXPECT_EQ(curved.vertices[i].curve, expected[i].curve);
  }
}

// The >NAME on layer 25 places the reference field, although a mirrored >NAME on layer 22 comes
// first. The value field has no placeholder and stays hidden. Thickness is size times ratio
// percent: 1.27 * 10% = 0.127. The R180 text is kept upright, with rotation 0 and the alignment
// flipped to right and top.
TEST(Texts, NameAndValuePlaceTheFields) {
  Footprint fp = read_package(R"(
<text x="9" y="9" size="1" layer="22" rot="MR0">&gt;NAME</text>
<text x="1" y="2" size="1.27" ratio="10" layer="25" rot="R180">&gt;NAME</text>
<text x="3" y="4" size="1" layer="22" rot="MR0" align="center">!RST!</text>
<text x="5" y="6" size="1" layer="21">&gt;PART</text>
<text x="7" y="6" size="1" layer="21">&gt;SHEET</text>
<text x="7" y="8" size="1" layer="21">&gt;last_date_time</text>
<description>&lt;b&gt;SO-8&lt;/b&gt;&lt;p&gt;small outline</description>
)");
  EXPECT_TRUE(fp.reference.visible);
  EXPECT_EQ(fp.reference.at, (Point{1, 2}));
  EXPECT_EQ(fp.reference.layer, Layer::SilkTop);
  EXPECT_EQ(fp.reference.style.size, 1.27);
  EXPECT_NEAR(fp.reference.style.thickness, 0.127, 1e-12);
  EXPECT_EQ(fp.reference.style.rotation, 0);  // read the right way up
  EXPECT_EQ(fp.reference.style.h_align, HAlign::Right);
  EXPECT_EQ(fp.reference.style.v_align, VAlign::Top);
  EXPECT_FALSE(fp.value.visible);
  ASSERT_EQ(fp.texts.size(), 5u);
  // The ! marks are removed and become an overbar over characters 0 to 3 of RST.
  EXPECT_EQ(fp.texts[0].text, "RST");
  EXPECT_EQ(fp.texts[0].fill, TextFill::None);
  EXPECT_EQ(fp.texts[0].overbars, (std::vector<Overbar>{{0, 3}}));
  EXPECT_EQ(fp.texts[0].layer, Layer::SilkBottom);
  EXPECT_TRUE(fp.texts[0].style.mirrored);
  // Placeholders beyond the one placing a field show what KiCad fills in.
  EXPECT_EQ(fp.texts[1].fill, TextFill::Reference);  // >PART
  EXPECT_EQ(fp.texts[1].at, (Point{5, 6}));
  // A board knows no sheet: that one stays as written.
  EXPECT_EQ(fp.texts[2].text, ">SHEET");
  EXPECT_EQ(fp.texts[2].fill, TextFill::None);
  EXPECT_TRUE(find_note(fp.log.notes, "text \">SHEET\"", "KiCad has no counterpart"));
  // The >last_date_time text becomes a date fill.
  EXPECT_EQ(fp.texts[3].fill, TextFill::Date);
  // The further >NAME, mirrored on the bottom silk, shows the reference too.
  EXPECT_EQ(fp.texts[4].fill, TextFill::Reference);
  EXPECT_EQ(fp.texts[4].at, (Point{9, 9}));
  EXPECT_EQ(fp.texts[4].layer, Layer::SilkBottom);
  EXPECT_TRUE(fp.texts[4].style.mirrored);
  EXPECT_FALSE(find_note(fp.log.notes, "text \">NAME\"", ""));
  EXPECT_FALSE(find_note(fp.log.notes, "text \">PART\"", ""));
  // Markup in the description is removed: the b tags vanish and the p tag becomes a line break.
  EXPECT_EQ(fp.description, "SO-8\nsmall outline");
  EXPECT_EQ(fp.log.source_items.at("text"), 6u);
}

// The package's urn and colour, the smd's glow, and the spline and dimension elements are each
// noted while the smd is still read. A wire with no layer is dropped with a note. Unknown elements
// are still counted in the source items.
TEST(Notes, UnknownElementsAndAttributesAreReported) {
  Library lib = read(fixture::eagle_library(R"(
<package name="P" urn="urn:adsk.eagle:footprint:1/1" colour="red">
<smd name="1" x="0" y="0" dx="1" dy="1" layer="1" glow="yes"/>
<spline x="0" y="0"/>
<dimension x1="0" y1="0" x2="1" y2="0" x3="0" y3="1" textsize="1" layer="47"/>
<wire x1="0" y1="0" x2="1" y2="0" width="0.1"/>
</package>
)"));
  const Footprint& fp = lib.footprints.at(0);
  EXPECT_EQ(fp.pads.size(), 1u);
  EXPECT_TRUE(find_note(fp.log.notes, "package", "attribute urn: a link to an EAGLE managed"));
  EXPECT_TRUE(find_note(fp.log.notes, "package", "unknown attribute colour=\"red\""));
  EXPECT_TRUE(find_note(fp.log.notes, "smd \"1\"", "unknown attribute glow=\"yes\""));
  EXPECT_TRUE(find_note(fp.log.notes, "spline 1", "unknown element"));
  EXPECT_TRUE(find_note(fp.log.notes, "dimension 1", "dimensions are not converted"));
  EXPECT_TRUE(find_note(fp.log.notes, "wire 1", "no layer attribute"));
  EXPECT_EQ(fp.log.source_items.at("spline"), 1u);
  EXPECT_EQ(fp.log.source_items.at("dimension"), 1u);
}

}  // namespace
