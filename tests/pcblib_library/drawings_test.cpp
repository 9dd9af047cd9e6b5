// Drawings per layer, keep-outs, texts and fields, 3D bodies, footprint
// properties, and the notes for what is left out or broken.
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

// --- Drawings and keep-outs ---------------------------------------------------

TEST(Drawings, TracksArcsAndFillsGoToTheirLayers) {
  // The eight records come back in record order as seven graphics, because the Mid-Layer 9 track
  // has no counterpart and is dropped with a note rather than moved to another layer.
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
  // Widths and coordinates are given in source units and read back in millimetres, so kMm / 10
  // becomes 0.1.
  EXPECT_NEAR(fp.graphics[0].width, 0.1, 1e-5);
  const auto& line = std::get<pinmorph::parts::Line>(fp.graphics[0].shape);
  EXPECT_NEAR(line.end.x, 1, 1e-5);
  EXPECT_EQ(fp.graphics[1].layer, Layer::CourtyardTop);
  EXPECT_EQ(fp.graphics[2].layer, Layer::FabTop);
  // An arc of radius 1 from 0 to 180 degrees starts at (1, 0) and ends at (-1, 0).
  const auto& half = std::get<pinmorph::parts::Arc>(fp.graphics[2].shape);
  EXPECT_NEAR(half.sweep, 180, kTol);
  EXPECT_NEAR(half.start.x, 1, 1e-5);
  EXPECT_NEAR(half.end.x, -1, 1e-5);
  // A sweep from 0 to 360 degrees becomes a Circle, not an Arc.
  EXPECT_NEAR(std::get<pinmorph::parts::Circle>(fp.graphics[3].shape).radius, 1, 1e-5);
  // From 270 round to 90 through 0 degrees is a sweep of 180, and its start at 270 degrees lies at
  // (0, -1).
  const auto& across = std::get<pinmorph::parts::Arc>(fp.graphics[4].shape);
  EXPECT_NEAR(across.sweep, 180, kTol);
  EXPECT_NEAR(across.start.y, -1, 1e-5);
  EXPECT_EQ(fp.graphics[5].layer, Layer::MaskTop);
  // A quarter turn keeps the fill a Rect with its extents swapped: (-1, -0.5)..(1, 0.5) becomes
  // (-0.5, -1)..(0.5, 1). The 45-degree fill cannot stay a Rect and becomes a four-vertex Polygon.
  const auto& turned = std::get<pinmorph::parts::Rect>(fp.graphics[5].shape);
  EXPECT_NEAR(turned.a.x, -0.5, 1e-5);
  EXPECT_NEAR(turned.b.y, 1, 1e-5);
  EXPECT_EQ(std::get<pinmorph::parts::Polygon>(fp.graphics[6].shape).vertices.size(), 4u);
  EXPECT_TRUE(has_note(fp, "1 track on Mid-Layer 9", "no counterpart")) << notes_of(fp);
  // Counts include the dropped record: three tracks on layers 33, 71 and 10, three arcs and two
  // fills.
  EXPECT_EQ(fp.log.source_items.at("track"), 3u);
  EXPECT_EQ(fp.log.source_items.at("arc"), 3u);
  EXPECT_EQ(fp.log.source_items.at("fill"), 2u);
}

TEST(Drawings, RegionsByKind) {
  // 1e6 source units read as 2.54 mm, so 1e4 units make one mil; the fifth vertex repeats the
  // first.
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
  // Of the six regions, three become graphics: the plain copper region, the board cutout and the
  // region with holes. Two become keep-outs, and the kind 4 region is dropped with a note.
  ASSERT_EQ(fp.graphics.size(), 3u) << notes_of(fp);
  EXPECT_EQ(fp.graphics[0].layer, Layer::CopperTop);
  EXPECT_EQ(fp.graphics[0].fill, pinmorph::parts::Fill::Solid);
  const auto& poly = std::get<pinmorph::parts::Polygon>(fp.graphics[0].shape);
  ASSERT_EQ(poly.vertices.size(), 4u);  // the closing repeat is dropped
  EXPECT_NEAR(poly.vertices[2].at.x, 2.54, kTol);
  EXPECT_EQ(fp.graphics[1].layer, Layer::Outline);
  // A board cutout goes to the board outline as an unfilled shape.
  EXPECT_EQ(fp.graphics[1].fill, pinmorph::parts::Fill::None);
  ASSERT_EQ(fp.keepouts.size(), 2u);
  // The KIND=1 region on layer 1 becomes a keep-out against pour on the top side only.
  EXPECT_TRUE(fp.keepouts[0].no_pour);
  EXPECT_FALSE(fp.keepouts[0].no_tracks);
  EXPECT_TRUE(fp.keepouts[0].top);
  EXPECT_FALSE(fp.keepouts[0].bottom);
  // The flagged region on layer 56 is a keep-out on both sides, with the restrictions its
  // parameters give.
  EXPECT_TRUE(fp.keepouts[1].no_vias && fp.keepouts[1].no_tracks);
  EXPECT_FALSE(fp.keepouts[1].no_pour || fp.keepouts[1].no_pads);
  EXPECT_TRUE(fp.keepouts[1].top && fp.keepouts[1].bottom);
  // A region's note names it by its first vertex.
  EXPECT_TRUE(has_note(fp, "region at (0, 0)", "kind 4 has no counterpart")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, "region at (0, 0)", "2 hole contour(s) left out")) << notes_of(fp);
}

// The parameters carry five vertices, one of them an arc, while the plain vertex list passed to
// region() has four. Getting five back shows that the shape-based contour is used.
TEST(Drawings, ShapeBasedRegionKeepsItsArcs) {
  // A 2 x 2 mil square whose lower right corner is rounded with radius 1
  // mil; the outline walks clockwise, so the arc runs backwards.
  const std::string params =
      "KIND=0|ISSHAPEBASED=TRUE|MAINCONTOURVERTEXCOUNT=5|"
      "KIND0=0|VX0=0mil|VY0=0mil|KIND1=0|VX1=0mil|VY1=2mil|KIND2=0|VX2=2mil|VY2=2mil|"
      "KIND3=1|VX3=2mil|VY3=1mil|CX3=1mil|CY3=1mil|R3=1mil|SA3= 2.70000000000000E+0002|EA3=360|"
      "KIND4=0|VX4=1mil|VY4=0mil";
  const Footprint fp = read({region(33, params, {{0, 0}, {0, 2e4}, {2e4, 2e4}, {2e4, 0}})});
  ASSERT_EQ(fp.graphics.size(), 1u) << notes_of(fp);
  const auto& poly = std::get<pinmorph::parts::Polygon>(fp.graphics[0].shape);
  ASSERT_EQ(poly.vertices.size(), 5u);
  // The arc runs from 270 to 360 degrees, 90 degrees, and turns negative because the outline walks
  // clockwise; its vertex at 1 mil reads as 0.0254 mm.
  EXPECT_NEAR(poly.vertices[3].curve, -90, kTol);
  EXPECT_NEAR(poly.vertices[3].at.y, 0.0254, kTol);
  EXPECT_EQ(poly.vertices[0].curve, 0);
}

// Tracks and arcs with these flags become keep-out areas, not drawings. The track on layer 1 is
// kept to the top side, and the two on layer 56 cover both sides.
TEST(Drawings, KeepOutLinesBecomeKeepOutAreas) {
  const Footprint fp = read({track(56, 0, 0, kMm, 0, kMm / 5, 0x020C, 31),
                             track(1, 0, 0, 0, kMm, kMm / 5, 0x020C, 2),
                             arc(56, 0, 0, kMm, 0, 90, kMm / 5, 0x020C)});
  EXPECT_TRUE(fp.graphics.empty());
  ASSERT_EQ(fp.keepouts.size(), 3u);
  // A stroked line: two sides and two round ends.
  ASSERT_EQ(fp.keepouts[0].outline.vertices.size(), 4u);
  // A 0.2 mm wide line along x is outlined from half its width below, y = -0.1, and its ends are
  // half circles of 180 degrees.
  EXPECT_NEAR(fp.keepouts[0].outline.vertices[1].curve, 180, kTol);
  EXPECT_NEAR(fp.keepouts[0].outline.vertices[0].at.y, -0.1, 1e-5);
  EXPECT_TRUE(fp.keepouts[0].top && fp.keepouts[0].bottom && fp.keepouts[0].no_pads);
  EXPECT_TRUE(fp.keepouts[1].top);
  EXPECT_FALSE(fp.keepouts[1].bottom || fp.keepouts[1].no_vias || fp.keepouts[1].no_pads);
  EXPECT_TRUE(fp.keepouts[1].no_tracks);
  // The keep-out made from the arc carries the arc's 90-degree sweep on its first vertex.
  EXPECT_NEAR(fp.keepouts[2].outline.vertices[0].curve, 90, kTol);
}

// --- Texts, fields, bodies, names ---------------------------------------------

TEST(Texts, SpecialTextsFillTheFieldsAndOthersStay) {
  TextSpec designator{.text = ".Designator", .layer = 33, .x = kMm, .y = 2 * kMm};
  TextSpec comment{.text = ".Comment", .layer = 69, .height = 2 * kMm};
  TextSpec plain{.text = "?", .layer = 33, .rotation = 450, .mirrored = true, .wide_index = 0};
  TextSpec truetype{.text = "TT", .layer = 64, .kind = 1};
  TextSpec again{.text = ".DESIGNATOR", .layer = 67};
  // The PATTERN parameter becomes the value field's text, and ENCODEDTEXT0 gives the text with
  // wide_index 0 the code units 937 and 8486, which are U+03A9 and U+2126.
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
  // Only two texts remain: the first two specials fill the reference and value fields, and the
  // later .DESIGNATOR copy, matched regardless of case, is dropped.
  ASSERT_EQ(fp.texts.size(), 2u);
  EXPECT_EQ(fp.texts[0].text, "\u03A9\u2126");  // from the WideStrings stream
  // A rotation of 450 degrees comes back reduced to 90.
  EXPECT_NEAR(fp.texts[0].style.rotation, 90, kTol);
  EXPECT_TRUE(fp.texts[0].style.mirrored);
  EXPECT_NEAR(fp.texts[0].style.thickness, 0.1, 1e-5);
  EXPECT_EQ(fp.texts[0].style.h_align, pinmorph::parts::HAlign::Left);
  EXPECT_EQ(fp.texts[0].style.v_align, pinmorph::parts::VAlign::Bottom);
  EXPECT_EQ(fp.texts[0].style.font, "");
  EXPECT_EQ(fp.texts[1].layer, Layer::User8);
  EXPECT_EQ(fp.texts[1].style.font, "Arial");
  // A TrueType text that has a face name gets no note.
  EXPECT_FALSE(has_note(fp, "text \"TT\"", "")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, ".DESIGNATOR text", "further copy is left out")) << notes_of(fp);
}

// A TrueType text keeps its face; its height is that of the character cell,
// so its capitals (the model's text size) are smaller than a stroke text's
// of the same height. Without a face name it takes the stroke font.
TEST(Texts, TrueTypeTextsKeepTheirFaceAtTheirCapitalsHeight) {
  // Each case pairs a face name as stored with the face expected, and says whether a note is
  // expected.
  struct Case {
    std::u16string font;
    const char* face;
    bool noted;
  } cases[] = {
      {u"Arial", "Arial", false},
      {u"  Times New Roman ", "Times New Roman", false},
      {u"\u5FAE\u8F6F\u96C5\u9ED1", "\u5FAE\u8F6F\u96C5\u9ED1", false},  // Microsoft YaHei
      {std::u16string{u'A', 0x01, 0xD800, u'B'}, "A\uFFFD\uFFFDB", false},
      {u"", "", true},
  };
  // The cases cover a plain face, one with spaces trimmed, CJK characters, and a control character
  // and a lone surrogate that each become U+FFFD. An empty face falls back to the stroke font,
  // with a note.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    TextSpec tt{.text = "TT", .layer = 33, .height = 2 * kMm, .kind = 1, .font = c.font};
    TextSpec stroke{.text = "S", .layer = 33, .height = 2 * kMm};
    const Footprint fp = read({text(tt), text(stroke)});
    ASSERT_EQ(fp.texts.size(), 2u);
    EXPECT_EQ(fp.texts[0].style.font, c.face);
    // A TrueType height of 2 mm gives a size of 2 * 0.641, the height of its capitals; the stroke
    // text of the same height stays at 2.
    EXPECT_NEAR(fp.texts[0].style.size, 2 * 0.641, 1e-5);
    EXPECT_EQ(fp.texts[1].style.font, "");
    EXPECT_NEAR(fp.texts[1].style.size, 2, 1e-5);
    EXPECT_EQ(has_note(fp, "text \"TT\"", "stroke font at the height of its capitals"), c.noted)
        << notes_of(fp);
  }
}

TEST(Texts, FieldsWithoutSourceTextsGoAboveAndBelow) {
  PadSpec p = spec(1, 2, 2 * kMm, 2 * kMm);
  p.x = 4 * kMm;
  // The pad spans x 3..5 and y -1..1, and the track runs from (0, 0) to (0, 3). Their bounds, x
  // 0..5 and y -1..3, centre both fields at x = 2.5.
  const Footprint fp = read({pad(p), track(33, 0, 0, 0, 3 * kMm, 0)});
  EXPECT_NEAR(fp.reference.at.x, 2.5, 1e-5);  // centred over pad and track
  // The reference sits one text size above the top, at 3; the value sits one size below the
  // bottom, at -1.
  EXPECT_NEAR(fp.reference.at.y, 3 + fp.reference.style.size, 1e-5);
  EXPECT_NEAR(fp.value.at.x, 2.5, 1e-5);
  EXPECT_NEAR(fp.value.at.y, -1 - fp.value.style.size, 1e-5);

  // A designator text keeps its place; only the value moves.
  const Footprint placed = read({pad(p), text({.text = ".Designator", .x = kMm})});
  EXPECT_NEAR(placed.reference.at.x, 1, 1e-5);
  // The value is still placed below the pad's bottom at -1, even though a source designator text
  // exists.
  EXPECT_NEAR(placed.value.at.y, -1 - placed.value.style.size, 1e-5);
}

TEST(Texts, SilkscreenDesignatorWinsOverAnEarlierOne) {
  TextSpec fab{.text = ".Designator", .layer = 67};
  TextSpec silk{.text = ".Designator", .layer = 33, .x = kMm};
  const Footprint fp = read({text(fab), text(silk)});
  EXPECT_EQ(fp.reference.layer, Layer::SilkTop);
  EXPECT_NEAR(fp.reference.at.x, 1, 1e-5);
  // The dropped fab copy is named in the note by its place, (0, 0).
  EXPECT_TRUE(has_note(fp, "Reference text at (0, 0)", "silkscreen copy is kept")) << notes_of(fp);
}

TEST(Footprint, NamePropertiesBodiesAndUnknownRecords) {
  const ModelNames models = {{"{ID-1}", {.name = "embedded.step", .file = std::nullopt}}};
  // The first body names its model directly. The second names its model through MODELID, looked up
  // in the model names. The third is extruded with no outline, and the record of type 9 is
  // unknown.
  const Footprint fp = read(
      {body(69, "V7_LAYER=MECHANICAL13|MODELID={X}|MODEL.NAME=part.step|MODEL.MODELTYPE=1"),
       body(69, "MODELID={ID-1}|MODEL.MODELTYPE=1"),
       body(62, "MODEL.MODELTYPE=0|OVERALLHEIGHT=39.37mil"),
       pcblib_test::other_record(9, 1)},
      "|PATTERN=A PATTERN NAME LONGER THAN THIRTY-ONE CHARACTERS|HEIGHT=100mil|"
      "DESCRIPTION=Caf\xE9 part",
      "", models);
  // The pattern name is kept whole past 31 characters.
  EXPECT_EQ(fp.source_name, "A PATTERN NAME LONGER THAN THIRTY-ONE CHARACTERS");
  EXPECT_EQ(fp.description, "Caf\u00E9 part");  // Windows-1252
  ASSERT_TRUE(fp.height);
  // HEIGHT=100mil reads as 2.54 mm.
  EXPECT_NEAR(*fp.height, 2.54, kTol);
  // All three bodies are counted, though none of them yields geometry.
  EXPECT_EQ(fp.log.source_items.at("3d body"), 3u);
  EXPECT_TRUE(has_note(fp, "3d body \"part.step\"", "supply \"part.step\"")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, "3d body \"embedded.step\"", "supply \"embedded.step\"")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, "extruded 3d body", "fewer than 3 points")) << notes_of(fp);
  EXPECT_TRUE(has_note(fp, "record of type 9", "does not know")) << notes_of(fp);
  EXPECT_EQ(fp.log.source_items.at("record type 9"), 1u);

  // Without parameters the name block names the footprint.
  EXPECT_EQ(read({}).source_name, "NAME BLOCK");
}

TEST(Footprint, BrokenRecordKeepsWhatCameBefore) {
  Bytes data = pcblib_test::data_stream("FP", {pad(spec(1, 2, kMm, kMm)), track(33, 0, 0, 1, 1, 1)});
  // Cutting off three bytes leaves the track's block length pointing past the end of the stream.
  data.resize(data.size() - 3);  // the track's block runs past the end
  Bytes unknown = pcblib_test::data_stream("FP", {pad(spec(1, 2, kMm, kMm))});
  // The trailing byte 0x42 is read as a record of type 66 with nothing after it.
  unknown.push_back(0x42);
  for (const Bytes& d : {data, unknown}) {
    pinmorph::Result<Footprint> fp = read_footprint(data_only(d), {});
    ASSERT_TRUE(fp.ok());
    // The pad read before the break is kept.
    EXPECT_EQ(fp->pads.size(), 1u);
    EXPECT_TRUE(has_note(*fp, "primitives from byte", "the rest of the footprint is left out"))
        << notes_of(*fp);
  }
  EXPECT_TRUE(has_note(*read_footprint(data_only(unknown), {}),
                       "", "unknown record type 66"));
  // The name block's four-byte length is 255, with only one byte after it, so the whole footprint
  // fails instead of being read in part.
  Bytes no_name = {0xFF, 0, 0, 0, 1};
  pinmorph::Result<Footprint> bad = read_footprint(data_only(no_name), {});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "name block of 255 bytes overruns the stream");
}

}  // namespace
