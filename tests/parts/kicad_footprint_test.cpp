/*
 * Renders footprint models with kicad_footprint and compares the KiCad text line by line. The
 * expected strings show the writer's conventions: y is negated, numbers print with at most six
 * decimals, and negative rotations come out between 0 and 360. Where shown, the attribute line
 * comes first and pads follow graphics. Helpers build a named footprint, cut its text down to the
 * item lines, and wrap shapes as silk graphics or polygons.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "pinmorph/parts/kicad.h"

namespace {

using namespace pinmorph::parts;

Footprint named(std::string name) {
  Footprint fp;
  fp.source_name = fp.name = std::move(name);
  return fp;
}

// The lines of a footprint's text after its two properties and before its
// closing lines: the items under test.
std::vector<std::string> item_lines(const Footprint& fp) {
  std::istringstream in(kicad_footprint(fp));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("\t(property \"Value\"");
  });
  // Text without a Value property yields no item lines.
  if (first == lines.end() || lines.size() < 2) return {};
  // Drops the last two lines, which in WholeFile are (embedded_fonts no) and the closing
  // parenthesis; everything between the Value property and them counts as an item line.
  return {first + 1, lines.end() - 2};
}

Graphic on_silk(decltype(Graphic::shape) shape, Fill fill = Fill::None) {
  return {.shape = std::move(shape), .width = 0.12, .fill = fill, .layer = Layer::SilkTop};
}

Polygon polygon(std::vector<Vertex> v, bool closed = true) {
  return {.vertices = std::move(v), .closed = closed};
}

// Beyond the y flip, the description's quotes and newline are escaped. The Reference property
// holds REF**, with its 1 mm size drawn 0.15 thick, and the default 1.27 mm Value text gets
// 0.1905, the same 0.15 ratio. One surface-mount pad yields (attr smd).
TEST(KicadFootprint, WholeFile) {
  Footprint fp = named("R_0603");
  fp.description = "Resistor, \"0603\"\nsecond line";
  fp.keywords = "resistor 0603";
  fp.reference.at = {0, 1.5};
  fp.reference.style.size = 1;
  fp.value.at = {0, -1.5};
  fp.value.layer = Layer::FabTop;
  Pad pad;
  pad.number = "1";
  pad.shape = PadShape::RoundRect;
  pad.corner_ratio = 0.25;
  pad.at = {-0.8, 0};
  pad.width = 0.9;
  pad.height = 0.95;
  fp.pads.push_back(pad);
  fp.graphics.push_back(on_silk(Line{{-0.2, 0.6}, {0.2, 0.6}}));

  EXPECT_EQ(kicad_footprint(fp),
            "(footprint \"R_0603\"\n"
            "\t(version 20241229)\n"
            "\t(generator \"tarnel-pinmorph\")\n"
            "\t(layer \"F.Cu\")\n"
            "\t(descr \"Resistor, \\\"0603\\\"\\nsecond line\")\n"
            "\t(tags \"resistor 0603\")\n"
            "\t(property \"Reference\" \"REF**\" (at 0 -1.5 0) (layer \"F.SilkS\") "
            "(effects (font (size 1 1) (thickness 0.15))))\n"
            "\t(property \"Value\" \"R_0603\" (at 0 1.5 0) (layer \"F.Fab\") "
            "(effects (font (size 1.27 1.27) (thickness 0.1905))))\n"
            "\t(attr smd)\n"
            "\t(fp_line (start -0.2 -0.6) (end 0.2 -0.6) (stroke (width 0.12) (type solid)) "
            "(layer \"F.SilkS\"))\n"
            "\t(pad \"1\" smd roundrect (at -0.8 0) (size 0.9 0.95) "
            "(layers \"F.Cu\" \"F.Mask\" \"F.Paste\") (roundrect_rratio 0.25))\n"
            "\t(embedded_fonts no)\n"
            ")\n");
}

TEST(KicadFootprint, Graphics) {
  struct Case {
    const char* name;
    Graphic graphic;
    std::vector<std::string> lines;
  };
  const std::string silk = " (stroke (width 0.12) (type solid)) (layer \"F.SilkS\"))";
  // Arc midpoints are six-decimal values of 1/√2, and with y negated a counterclockwise arc from
  // (1,0) to (0,1) passes (0.707107, -0.707107). A 2 by 1 rectangle with radius 0.5 loses its
  // short sides and becomes an fp_poly of points and arc entries. An open polyline writes one item
  // per edge, its 180 degree edge from (1,0) to (1,2) passing (2,1). An ellipse with equal radii
  // becomes a circle or an arc.
  const Case cases[] = {
      {"arc: y flips, the sweep keeps its sense on screen",
       on_silk(Arc{{1, 0}, {0, 1}, 90}),
       {"\t(fp_arc (start 1 0) (mid 0.707107 -0.707107) (end 0 -1)" + silk}},
      {"clockwise arc", on_silk(Arc{{1, 0}, {0, 1}, -270}),
       {"\t(fp_arc (start 1 0) (mid -0.707107 0.707107) (end 0 -1)" + silk}},
      {"arc without a circle becomes its chord", on_silk(Arc{{1, 1}, {1, 1}, 360}),
       {"\t(fp_line (start 1 -1) (end 1 -1)" + silk}},
      {"circle", on_silk(Circle{{1, 2}, 0.5}),
       {"\t(fp_circle (center 1 -2) (end 1.5 -2) (stroke (width 0.12) (type solid)) (fill no) "
        "(layer \"F.SilkS\"))"}},
      {"filled circle", on_silk(Circle{{0, 0}, 1}, Fill::Background),
       {"\t(fp_circle (center 0 0) (end 1 0) (stroke (width 0.12) (type solid)) (fill yes) "
        "(layer \"F.SilkS\"))"}},
      {"rectangle", on_silk(Rect{{-1, -2}, {1, 2}, 0}),
       {"\t(fp_rect (start -1 2) (end 1 -2) (stroke (width 0.12) (type solid)) (fill no) "
        "(layer \"F.SilkS\"))"}},
      {"rounded rectangle: a polygon with arcs", on_silk(Rect{{0, 0}, {2, 1}, 0.5}, Fill::Solid),
       {"\t(fp_poly (pts (xy 0.5 0) (arc (start 1.5 0) (mid 1.853553 -0.146447) (end 2 -0.5)) "
        "(arc (start 2 -0.5) (mid 1.853553 -0.853553) (end 1.5 -1)) "
        "(arc (start 0.5 -1) (mid 0.146447 -0.853553) (end 0 -0.5)) "
        "(arc (start 0 -0.5) (mid 0.146447 -0.146447) (end 0.5 0))) "
        "(stroke (width 0.12) (type solid)) (fill yes) (layer \"F.SilkS\"))"}},
      {"polygon, arc on the closing edge",
       on_silk(polygon({{{0, 0}, 0}, {{2, 0}, 0}, {{2, 2}, 90}})),
       {"\t(fp_poly (pts (xy 0 0) (xy 2 0) (arc (start 2 -2) (mid 0.585786 -1.414214) "
        "(end 0 0))) (stroke (width 0.12) (type solid)) (fill no) (layer \"F.SilkS\"))"}},
      {"open polyline: one item an edge",
       on_silk(polygon({{{0, 0}, 0}, {{1, 0}, 180}, {{1, 2}, 0}}, false)),
       {"\t(fp_line (start 0 0) (end 1 0)" + silk,
        "\t(fp_arc (start 1 0) (mid 2 -1) (end 1 -2)" + silk}},
      {"polygon of one vertex draws nothing", on_silk(polygon({{{0, 0}, 0}})), {}},
      {"bezier", on_silk(Bezier{{0, 0}, {1, 1}, {2, 1}, {3, 0}}),
       {"\t(fp_curve (pts (xy 0 0) (xy 1 -1) (xy 2 -1) (xy 3 0))" + silk}},
      {"round ellipse: circle", on_silk(Ellipse{{1, 1}, 2, 2, 0, 360}),
       {"\t(fp_circle (center 1 -1) (end 3 -1) (stroke (width 0.12) (type solid)) (fill no) "
        "(layer \"F.SilkS\"))"}},
      {"round elliptic arc: arc", on_silk(Ellipse{{0, 0}, 1, 1, 90, 90}),
       {"\t(fp_arc (start 0 -1) (mid -0.707107 -0.707107) (end -1 0)" + silk}},
  };
  for (const Case& c : cases) {
    Footprint fp = named("G");
    fp.graphics.push_back(c.graphic);
    EXPECT_EQ(item_lines(fp), c.lines) << c.name;
  }
}

// Unequal radii are sampled at 5 degree steps. The filled whole ellipse is one polygon of 72
// points, ending at the 355 degree point instead of repeating the start. The quarter becomes 90/5
// = 18 fp_line items, giving 19 lines.
TEST(KicadFootprint, EllipsesBecomePolylines) {
  Footprint fp = named("E");
  fp.graphics.push_back(on_silk(Ellipse{{0, 0}, 2, 1, 0, 360}, Fill::Solid));
  fp.graphics.push_back(on_silk(Ellipse{{0, 0}, 2, 1, 0, 90}));
  const std::vector<std::string> lines = item_lines(fp);
  // The whole ellipse: one polygon of 72 points; the quarter: 18 lines.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_TRUE(lines[0].starts_with("\t(fp_poly (pts (xy 2 0) (xy 1.992389 -0.087156) "));
  EXPECT_TRUE(lines[0].ends_with("(xy 1.992389 0.087156)) (stroke (width 0.12) (type solid)) "
                                 "(fill yes) (layer \"F.SilkS\"))"));
  EXPECT_TRUE(lines[1].starts_with("\t(fp_line (start 2 0) (end 1.992389 -0.087156) "));
  EXPECT_TRUE(lines[18].starts_with("\t(fp_line (start 0.174311 -0.996195) (end 0 -1) "));
}

TEST(KicadFootprint, Pads) {
  struct Case {
    const char* name;
    Pad pad;
    std::string line;
  };
  // The base pad sits at (1,2) and measures 1.2 by 0.8; every type but Smd also gets a round 0.6
  // drill.
  auto pad = [](PadType type, PadShape shape) {
    Pad p;
    p.number = "1";
    p.type = type;
    p.shape = shape;
    p.at = {1, 2};
    p.width = 1.2;
    p.height = 0.8;
    if (type != PadType::Smd) p.drill = Drill{.width = 0.6, .height = 0.6, .square = false};
    return p;
  };
  // A bottom pad lists B.Cu and B.Mask, and with paste off no paste layer. Its shape offset is
  // written as a drill offset with y negated, and thermals off become (zone_connect 2).
  Pad bottom = pad(PadType::Smd, PadShape::Rect);
  bottom.bottom = true;
  bottom.paste = false;
  bottom.mask_margin = 0.05;
  bottom.paste_margin = -0.025;
  bottom.thermals = false;
  bottom.shape_offset = {0.1, 0.2};
  Pad no_mask = pad(PadType::Smd, PadShape::Circle);
  no_mask.mask = false;
  // A corner ratio of 0.8 is written as 0.5, and rotation -90 as 270.
  Pad round = pad(PadType::Smd, PadShape::RoundRect);
  round.corner_ratio = 0.8;
  round.rotation = -90;
  // An octagon becomes a roundrect with all four corners chamfered; without a given ratio it uses
  // 0.292893, which is 1 - 1/√2.
  Pad octagon = pad(PadType::ThroughHole, PadShape::Octagon);
  Pad chamfered = pad(PadType::ThroughHole, PadShape::Octagon);
  chamfered.chamfer_ratio = 0.2;
  chamfered.mask = false;
  // Unequal drill sides make (drill oval 1 0.5); the offset (0.3,-0.1) is written as (0.3 0.1).
  Pad slot = pad(PadType::ThroughHole, PadShape::Oval);
  slot.drill = Drill{.width = 1, .height = 0.5, .square = false};
  slot.shape_offset = {0.3, -0.1};
  slot.rotation = 45;
  Pad square_hole = pad(PadType::ThroughHole, PadShape::Rect);
  // The square flag is not written; only the 0.7 width appears as the drill.
  square_hole.drill = Drill{.width = 0.7, .height = 0.9, .square = true};
  Pad hole = pad(PadType::NonPlatedHole, PadShape::Circle);
  // With its drill removed, the non-plated hole gets drill 0.8 from the 1.2 by 0.8 pad, and its
  // circular size is 1.2 both ways.
  hole.drill.reset();
  Pad tiny = pad(PadType::Smd, PadShape::Rect);
  // Zero and negative sizes are each written as 0.001.
  tiny.width = 0;
  tiny.height = -1;
  Pad custom = pad(PadType::Smd, PadShape::Custom);
  // A custom pad writes a 0.01 anchor dot and its outline as a gr_poly primitive with y negated.
  // The curved edge from (1,1) to (-1,1) is written as an arc.
  custom.outline = polygon({{{-1, -1}, 0}, {{1, -1}, 0}, {{1, 1}, 90}, {{-1, 1}, 0}});
  custom.shape_offset = {5, 5};  // the outline is placed already
  Pad custom_without_outline = pad(PadType::Smd, PadShape::Custom);
  // Two vertices enclose no area, so this custom pad falls back to its rectangle.
  custom_without_outline.outline = polygon({{{-1, -1}, 0}, {{1, -1}, 0}});

  const Case cases[] = {
      {"smd rect", pad(PadType::Smd, PadShape::Rect),
       R"(	(pad "1" smd rect (at 1 -2) (size 1.2 0.8) (layers "F.Cu" "F.Mask" "F.Paste")))"},
      {"bottom, no paste, margins, no thermals, offset", bottom,
       R"(	(pad "1" smd rect (at 1 -2) (size 1.2 0.8) (drill (offset 0.1 -0.2)) )"
       R"((layers "B.Cu" "B.Mask") (solder_mask_margin 0.05) (solder_paste_margin -0.025) )"
       R"((zone_connect 2)))"},
      {"circle without mask: one diameter", no_mask,
       R"(	(pad "1" smd circle (at 1 -2) (size 1.2 1.2) (layers "F.Cu" "F.Paste")))"},
      {"roundrect ratio limited, rotation reduced", round,
       R"(	(pad "1" smd roundrect (at 1 -2 270) (size 1.2 0.8) )"
       R"((layers "F.Cu" "F.Mask" "F.Paste") (roundrect_rratio 0.5)))"},
      {"octagon: regular corners", octagon,
       R"(	(pad "1" thru_hole roundrect (at 1 -2) (size 1.2 0.8) (drill 0.6) )"
       R"((layers "*.Cu" "*.Mask") (roundrect_rratio 0) (chamfer_ratio 0.292893) )"
       R"((chamfer top_left top_right bottom_left bottom_right)))"},
      {"octagon: given corners, no mask", chamfered,
       R"(	(pad "1" thru_hole roundrect (at 1 -2) (size 1.2 0.8) (drill 0.6) )"
       R"((layers "*.Cu") (roundrect_rratio 0) (chamfer_ratio 0.2) )"
       R"((chamfer top_left top_right bottom_left bottom_right)))"},
      {"slot with offset", slot,
       R"(	(pad "1" thru_hole oval (at 1 -2 45) (size 1.2 0.8) )"
       R"((drill oval 1 0.5 (offset 0.3 0.1)) (layers "*.Cu" "*.Mask")))"},
      {"square hole written round", square_hole,
       R"(	(pad "1" thru_hole rect (at 1 -2) (size 1.2 0.8) (drill 0.7) (layers "*.Cu" "*.Mask")))"},
      {"mechanical hole without drill: pad-sized", hole,
       R"(	(pad "1" np_thru_hole circle (at 1 -2) (size 1.2 1.2) (drill 0.8) )"
       R"((layers "*.Cu" "*.Mask")))"},
      {"no size: KiCad's smallest", tiny,
       R"(	(pad "1" smd rect (at 1 -2) (size 0.001 0.001) (layers "F.Cu" "F.Mask" "F.Paste")))"},
      {"custom: anchor dot and outline", custom,
       R"(	(pad "1" smd custom (at 1 -2) (size 0.01 0.01) (layers "F.Cu" "F.Mask" "F.Paste") )"
       R"((options (clearance outline) (anchor circle)) (primitives (gr_poly (pts (xy -1 1) )"
       R"((xy 1 1) (arc (start 1 -1) (mid 0 -1.414214) (end -1 -1))) (width 0) )"
       R"((fill yes)))))"},
      {"custom without an outline: its rectangle", custom_without_outline,
       R"(	(pad "1" smd rect (at 1 -2) (size 1.2 0.8) (layers "F.Cu" "F.Mask" "F.Paste")))"},
  };
  for (const Case& c : cases) {
    Footprint fp = named("P");
    fp.pads.push_back(c.pad);
    std::vector<std::string> lines = item_lines(fp);
    ASSERT_FALSE(lines.empty()) << c.name;
    // The pad is the last item line; the attribute line comes before it.
    EXPECT_EQ(lines.back(), c.line) << c.name;
  }
}

// No pads, or only non-plated holes, give no attribute. Any through-hole pad wins over
// surface-mount ones, and non-plated holes do not prevent (attr smd).
TEST(KicadFootprint, AttributeFollowsThePads) {
  struct Case {
    std::vector<PadType> pads;
    std::string attr;  // "" for none
  };
  const Case cases[] = {
      {{}, ""},
      {{PadType::Smd, PadType::Smd}, "\t(attr smd)"},
      {{PadType::Smd, PadType::ThroughHole}, "\t(attr through_hole)"},
      {{PadType::NonPlatedHole}, ""},
      {{PadType::NonPlatedHole, PadType::Smd}, "\t(attr smd)"},
  };
  for (const Case& c : cases) {
    Footprint fp = named("A");
    for (PadType type : c.pads) {
      Pad pad;
      pad.type = type;
      fp.pads.push_back(pad);
    }
    const std::vector<std::string> lines = item_lines(fp);
    const bool has_attr = !lines.empty() && lines.front().starts_with("\t(attr");
    EXPECT_EQ(has_attr ? lines.front() : "", c.attr) << c.pads.size() << " pads";
  }
}

TEST(KicadFootprint, PropertiesAndTexts) {
  Footprint fp = named("T");
  // The hidden reference goes to B.SilkS with (hide yes) and (justify left bottom mirror).
  fp.reference.visible = false;
  fp.reference.layer = Layer::SilkBottom;
  fp.reference.style = {.size = 1, .thickness = 0.1, .rotation = 90, .mirrored = true,
                        .bold = false, .italic = false, .h_align = HAlign::Left,
                        .v_align = VAlign::Bottom, .font = {}};
  fp.value.value = "10k";
  // A field named Reference clashes with the property and is written as Reference_2.
  fp.fields.push_back({.name = "Reference", .value = "clash", .visible = true, .at = {1, 1},
                       .layer = Layer::FabTop, .style = {}});
  fp.fields.push_back({.name = "Height", .value = "1 mm", .visible = false, .at = {},
                       .layer = Layer::FabTop, .style = {}});
  Text text;
  // The overbar span 0 to 2 becomes ~{WR} and the newline is escaped. A rotation of -30 becomes
  // 330, and zero thickness at size 2 bold is written as 0.4.
  text.text = "WR\nline";
  text.overbars = {{0, 2}};
  text.at = {2, -3};
  text.layer = Layer::Comments;
  text.style = {.size = 2, .thickness = 0, .rotation = -30, .mirrored = false, .bold = true,
                .italic = true, .h_align = HAlign::Right, .v_align = VAlign::Top, .font = {}};
  fp.texts.push_back(text);
  // A text the board fills in: the reference again, mirrored on the back.
  Text again;
  again.text = ">NAME";
  // A Reference fill writes ${REFERENCE} in place of the text, without overbar markup.
  again.fill = TextFill::Reference;
  again.overbars = {{0, 2}};  // no markup in a variable
  again.layer = Layer::SilkBottom;
  again.style.mirrored = true;
  fp.texts.push_back(again);

  const std::string text_out = kicad_footprint(fp);
  EXPECT_NE(text_out.find("\t(property \"Reference\" \"REF**\" (at 0 0 90) (layer \"B.SilkS\") "
                          "(hide yes) (effects (font (size 1 1) (thickness 0.1)) "
                          "(justify left bottom mirror)))\n"),
            std::string::npos)
      << text_out;
  EXPECT_NE(text_out.find("\t(property \"Value\" \"10k\" "), std::string::npos);
  EXPECT_EQ(item_lines(fp),
            (std::vector<std::string>{
                "\t(property \"Reference_2\" \"clash\" (at 1 -1 0) (layer \"F.Fab\") (effects "
                "(font (size 1.27 1.27) (thickness 0.1905))))",
                "\t(property \"Height\" \"1 mm\" (at 0 0 0) (layer \"F.Fab\") (hide yes) "
                "(effects (font (size 1.27 1.27) (thickness 0.1905))))",
                "\t(fp_text user \"~{WR}\\nline\" (at 2 3 330) (layer \"Cmts.User\") (effects "
                "(font (size 2 2) (thickness 0.4) (bold yes) (italic yes)) (justify right "
                "top)))",
                "\t(fp_text user \"${REFERENCE}\" (at 0 0 0) (layer \"B.SilkS\") (effects "
                "(font (size 1.27 1.27) (thickness 0.1905)) (justify mirror)))",
            }));
}

// A source that stores lengths in steps of 2.54 nm: its rounding noise goes,
// a value that really is odd stays, and so do numbers of footprints without
// a step.
TEST(KicadFootprint, LengthsLoseTheSourcesStepNoise) {
  // 118110 steps is 0.2999994 mm and 393701 steps is 1.00000054 mm, so without a step they print
  // as 0.299999 and 1.000001. 12.699975 is not a whole number of steps.
  constexpr double kStep = 2.54e-6;
  Footprint fp = named("Q");
  fp.graphics.push_back(on_silk(Line{{118110 * kStep, 393701 * kStep}, {12.699975, 0}}));
  Pad pad;
  pad.number = "1";
  pad.at = {-3149606 * kStep, 0};
  pad.width = pad.height = 118110 * kStep;
  fp.pads.push_back(pad);
  EXPECT_EQ(item_lines(fp),
            (std::vector<std::string>{
                "\t(attr smd)",
                "\t(fp_line (start 0.299999 -1.000001) (end 12.699975 0) (stroke (width 0.12) "
                "(type solid)) (layer \"F.SilkS\"))",
                "\t(pad \"1\" smd rect (at -7.999999 0) (size 0.299999 0.299999) (layers \"F.Cu\" "
                "\"F.Mask\" \"F.Paste\"))",
            }));
  // With length_step set, the same lengths print as 0.3, 1 and -8, while 12.699975 is kept.
  fp.length_step = kStep;
  EXPECT_EQ(item_lines(fp),
            (std::vector<std::string>{
                "\t(attr smd)",
                "\t(fp_line (start 0.3 -1) (end 12.699975 0) (stroke (width 0.12) (type solid)) "
                "(layer \"F.SilkS\"))",
                "\t(pad \"1\" smd rect (at -8 0) (size 0.3 0.3) (layers \"F.Cu\" \"F.Mask\" "
                "\"F.Paste\"))",
            }));
}

// A text in a named face keeps it; KiCad draws its capitals at about the
// size, as it does the stroke font's.
TEST(KicadFootprint, TextsInAFaceNameIt) {
  Footprint fp = named("F");
  Text text;
  text.text = "TQFP 144";
  // Thickness 0.09615 is 0.15 times the 0.641 size; the face name is quoted, with its inner quotes
  // escaped.
  text.style.size = 0.641;
  text.style.font = "Arial \"Narrow\"";
  fp.texts.push_back(text);
  EXPECT_EQ(item_lines(fp),
            (std::vector<std::string>{
                "\t(fp_text user \"TQFP 144\" (at 0 0 0) (layer \"F.SilkS\") (effects (font "
                "(face \"Arial \\\"Narrow\\\"\") (size 0.641 0.641) (thickness 0.09615))))",
            }));
}

TEST(KicadFootprint, KeepoutsAreRuleAreasOnTheirSides) {
  // A default keepout covers both sides as *.Cu, with tracks, vias and pour forbidden. Clearing
  // bottom picks F.Cu, and bottom alone picks B.Cu. With neither side, or with only two vertices,
  // the zone is left out, so five keepouts give three lines.
  Keepout k;
  k.outline = polygon({{{0, 0}, 0}, {{1, 0}, 0}, {{1, 1}, 0}});
  Footprint fp = named("K");
  fp.keepouts.push_back(k);
  k.bottom = false;
  k.no_tracks = false;
  k.no_pads = true;
  k.no_footprints = true;
  fp.keepouts.push_back(k);
  k.top = false;
  k.bottom = true;
  fp.keepouts.push_back(k);
  k.bottom = false;  // no side: nothing to keep out
  fp.keepouts.push_back(k);
  k.top = true;
  k.outline.vertices.pop_back();  // no area
  fp.keepouts.push_back(k);
  const std::string pts = " (polygon (pts (xy 0 0) (xy 1 0) (xy 1 -1))))";
  EXPECT_EQ(item_lines(fp),
            (std::vector<std::string>{
                "\t(zone (layers \"*.Cu\") (hatch edge 0.5) (keepout (tracks not_allowed) (vias "
                "not_allowed) (pads allowed) (copperpour not_allowed) (footprints allowed))" +
                    pts,
                "\t(zone (layer \"F.Cu\") (hatch edge 0.5) (keepout (tracks allowed) (vias "
                "not_allowed) (pads not_allowed) (copperpour not_allowed) (footprints "
                "not_allowed))" +
                    pts,
                "\t(zone (layer \"B.Cu\") (hatch edge 0.5) (keepout (tracks allowed) (vias "
                "not_allowed) (pads not_allowed) (copperpour not_allowed) (footprints "
                "not_allowed))" +
                    pts,
            }));

  // Curved edges of an outline become 5 degree steps.
  Footprint round = named("R");
  Keepout disc;
  // Two 180 degree edges make a whole circle, which at 5 degree steps gives the 72 (xy entries
  // counted below.
  disc.outline = polygon({{{1, 0}, 180}, {{-1, 0}, 180}});
  round.keepouts.push_back(disc);
  const std::string zone = item_lines(round).at(0);
  std::size_t points = 0;
  for (std::size_t at = zone.find("(xy "); at != std::string::npos; at = zone.find("(xy ", at + 1))
    ++points;
  EXPECT_EQ(points, 72u);
}

}  // namespace
