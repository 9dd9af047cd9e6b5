/*
 * Checks footprint_svg, which turns a Footprint into an SVG picture with one group per layer or
 * role (pads-top, pads-bottom, holes-plated, holes-mechanical, pad-numbers, silk-top and so on).
 * It also checks render::draw_shape, which writes one graphic into an Elements buffer and grows
 * its box. Model y runs up and SVG y runs down, so every y and every turn is negated on the way
 * out. The tests pin the exact markup for pad shapes, holes and graphics, how texts are turned to
 * stay readable, how the view box and title are made, and that a non-finite or absurd number drops
 * only the item that holds it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "pinmorph/parts/render.h"
#include "render_svg.h"
#include "render_xml.h"

namespace {

using namespace pinmorph::parts;

// The content of a picture's layer group, or "" when it has none.
std::string group(const std::string& svg, const std::string& css_class) {
  // The content runs to the first "</g>\n", so pad groups nested inside, which close with a bare
  // "</g>", stay in the result.
  std::size_t at = svg.find("<g class=\"" + css_class + "\"");
  if (at == std::string::npos) return {};
  std::size_t begin = svg.find('>', at) + 1;
  return svg.substr(begin, svg.find("</g>\n", begin) - begin);
}

// Builds a pad with number "1" and the given shape, centre, size and turn; every other field keeps
// its default.
Pad smd(PadShape shape, Point at, double w, double h, double rotation = 0) {
  Pad p;
  p.number = "1";
  p.shape = shape;
  p.at = at;
  p.width = w;
  p.height = h;
  p.rotation = rotation;
  return p;
}

// Returns the front copper drawn for a single pad.
std::string copper_top(const Pad& pad) {
  Footprint fp;
  fp.source_name = "X";
  fp.pads.push_back(pad);
  return group(footprint_svg(fp), "pads-top");
}

TEST(RenderGeometry, ArcsTurnTheWayTheSweepSaysAndReachTheirExtremes) {
  // A three-quarter turn clockwise from (1, 0) to (0, 1) about (0, 0)
  // passes (0, -1), (-1, 0); drawn as two segments, y flipped.
  render::Elements out;
  // A stroke width of 0.2 pads the box by 0.1 on each side.
  Graphic g{Arc{{1, 0}, {0, 1}, -270}, 0.2, Fill::None, Layer::SilkTop};
  ASSERT_TRUE(render::draw_shape(out, g, {0.2, nullptr, ""}));
  // The 270 degrees are split into two pieces of 135 degrees, each below a half turn, so the
  // large-arc flag stays 0. The middle point is at 225 degrees in the model, (-0.7071, -0.7071),
  // and is written with y negated. Sweep flag 1 marks the clockwise turn.
  EXPECT_EQ(out.svg,
            "<path d=\"M1 0 A1 1 0 0 1 -0.7071 0.7071 A1 1 0 0 1 0 -1\" fill=\"none\" "
            "stroke-width=\"0.2\"/>");
  // The box spans the points the arc passes through, not only its ends: (-1, 0) sets min_x at -1 -
  // 0.1, even though both ends have x >= 0.
  EXPECT_NEAR(out.box.min_x, -1.1, 1e-9);
  EXPECT_NEAR(out.box.max_y, 1.1, 1e-9);  // (0, -1) in the model
  EXPECT_NEAR(out.box.max_x, 1.1, 1e-9);
  EXPECT_NEAR(out.box.min_y, -1.1, 1e-9);

  // A quarter turn counter-clockwise stays in its quadrant.
  render::Elements quarter;
  render::draw_shape(quarter, {Arc{{1, 0}, {0, 1}, 90}, 0, Fill::None, Layer::SilkTop},
                     {0, nullptr, ""});
  // A zero width writes no stroke-width attribute and adds no margin, so the box ends exactly at
  // the quadrant's edges.
  EXPECT_EQ(quarter.svg, "<path d=\"M1 0 A1 1 0 0 0 0 -1\" fill=\"none\"/>");
  EXPECT_NEAR(quarter.box.min_x, 0, 1e-9);
  EXPECT_NEAR(quarter.box.max_y, 0, 1e-9);
}

TEST(FootprintPicture, PadsTakeTheShapeSizeAndTurnOfTheWrittenFile) {
  struct Case {
    const char* what;
    Pad pad;
    const char* copper;
  };
  // Width 1 is the diameter and height 3 is unused. The 90 degree turn carries the offset (1, 0)
  // to (0, 1), which is written as cy -1.
  Pad offset_circle = smd(PadShape::Circle, {0, 0}, 1, 3, 90);
  offset_circle.shape_offset = {1, 0};  // turned with the pad: ends up above
  // The outline vertices are shifted by the pad centre (2, 0) only, giving (2, 0), (3, 0), (3, 1),
  // written with y negated.
  Pad custom = smd(PadShape::Custom, {2, 0}, 1, 1);
  custom.shape_offset = {5, 5};  // the outline is placed already
  custom.outline.vertices = {{{0, 0}, 0}, {{1, 0}, 0}, {{1, 1}, 0}};
  // With only two vertices, the picture falls back to the pad's 2 by 1 rectangle.
  Pad bare_custom = smd(PadShape::Custom, {0, 0}, 2, 1);
  bare_custom.outline.vertices = {{{0, 0}, 0}, {{1, 0}, 0}};
  // Turned 90 degrees, the 2 by 1 pad spans ±0.5 in x and ±1 in y. Chamfer ratio 0.25 cuts 0.25
  // off each corner, giving ±0.25 and ±0.75 at the corner edges.
  Pad tilted_octagon = smd(PadShape::Octagon, {0, 0}, 2, 1, 90);
  tilted_octagon.chamfer_ratio = 0.25;
  // Rect, oval and roundrect pads are drawn centred inside a translate-and-rotate group, while the
  // other shapes are written in place. The oval's rx is half its shorter side, 1.5 / 2 = 0.75,
  // which turns the rectangle into a stadium.
  const Case cases[] = {
      {"rect, turned counter-clockwise", smd(PadShape::Rect, {1, 2}, 1, 2, 30),
       "<g transform=\"translate(1 -2) rotate(-30)\"><rect x=\"-0.5\" y=\"-1\" width=\"1\" "
       "height=\"2\"/></g>"},
      {"oval: a stadium", smd(PadShape::Oval, {0, 0}, 1.5, 2.5),
       "<g transform=\"translate(0 0)\"><rect x=\"-0.75\" y=\"-1.25\" width=\"1.5\" "
       "height=\"2.5\" rx=\"0.75\"/></g>"},
      {"roundrect", [] {
         Pad p = smd(PadShape::RoundRect, {0, 0}, 2, 1);
         p.corner_ratio = 0.25;
         return p;
       }(),
       "<g transform=\"translate(0 0)\"><rect x=\"-1\" y=\"-0.5\" width=\"2\" height=\"1\" "
       "rx=\"0.25\"/></g>"},
      {"circle: the width is the diameter", offset_circle,
       "<circle cx=\"0\" cy=\"-1\" r=\"0.5\"/>"},
      {"regular octagon", smd(PadShape::Octagon, {4, -4}, 2, 2),
       "<path d=\"M3.5858 5 L4.4142 5 L5 4.4142 L5 3.5858 L4.4142 3 L3.5858 3 L3 3.5858 L3 "
       "4.4142 Z\"/>"},
      {"chamfered octagon, turned", tilted_octagon,
       "<path d=\"M0.5 0.75 L0.5 -0.75 L0.25 -1 L-0.25 -1 L-0.5 -0.75 L-0.5 0.75 L-0.25 1 L0.25 "
       "1 Z\"/>"},
      {"custom outline", custom, "<path d=\"M2 0 L3 0 L3 -1 Z\"/>"},
      {"custom without an outline: a rectangle", bare_custom,
       "<g transform=\"translate(0 0)\"><rect x=\"-1\" y=\"-0.5\" width=\"2\" height=\"1\"/></g>"},
  };
  // The regular 2 by 2 octagon at (4, -4) has its side ends at 4 ± 1 and 4 ± 0.4142, where 0.4142
  // is sqrt 2 - 1 times the half width 1.
  for (const Case& c : cases) EXPECT_EQ(copper_top(c.pad), c.copper) << c.what;
}

TEST(FootprintPicture, CopperByPadSideHolesByPlating) {
  Footprint fp;
  fp.source_name = "sides";
  Pad top = smd(PadShape::Rect, {0, 0}, 1, 1);
  Pad bottom = smd(PadShape::Rect, {2, 0}, 1, 1);
  bottom.bottom = true;
  Pad plated = smd(PadShape::Circle, {4, 0}, 1.6, 1.6);
  plated.type = PadType::ThroughHole;
  plated.drill = Drill{0.8, 0.8, false};
  Pad slot = smd(PadShape::Oval, {6, 0}, 1.6, 2.6);
  slot.type = PadType::ThroughHole;
  slot.drill = Drill{0.6, 1.6, false};
  Pad square_hole = plated;
  square_hole.at = {8, 0};
  square_hole.drill = Drill{0.8, 0.5, true};  // written as a round hole
  Pad mechanical = smd(PadShape::Circle, {10, 0}, 3, 3);
  mechanical.type = PadType::NonPlatedHole;
  mechanical.drill = Drill{3, 3, false};
  Pad sized_by_pad = mechanical;  // no drill: as large as the pad
  sized_by_pad.at = {14, 0};
  sized_by_pad.drill.reset();
  fp.pads = {top, bottom, plated, slot, square_hole, mechanical, sized_by_pad};
  const std::string svg = footprint_svg(fp);

  // A pad with bottom set is drawn only on the back, while through-hole pads appear on both sides.
  const std::string front = group(svg, "pads-top"), back = group(svg, "pads-bottom");
  EXPECT_NE(front.find("translate(0 0)"), std::string::npos);
  EXPECT_EQ(front.find("translate(2 0)"), std::string::npos);
  EXPECT_NE(back.find("translate(2 0)"), std::string::npos);
  EXPECT_EQ(back.find("translate(0 0)"), std::string::npos);
  for (const std::string& side : {front, back}) {
    // Through-hole copper is the 1.6 pad, radius 0.8, drawn on each side.
    EXPECT_NE(side.find("<circle cx=\"4\" cy=\"0\" r=\"0.8\"/>"), std::string::npos);
    EXPECT_EQ(side.find("cx=\"10\""), std::string::npos) << "a bare mechanical hole has no copper";
  }
  const std::string holes = group(svg, "holes-plated");
  // Holes take the drill size, so a drill of 0.8 gives radius 0.4. The 0.6 by 1.6 slot is a
  // stadium with rx 0.3, drawn in the pad's own frame.
  EXPECT_NE(holes.find("<circle cx=\"4\" cy=\"0\" r=\"0.4\""), std::string::npos);
  EXPECT_NE(holes.find("<rect x=\"-0.3\" y=\"-0.8\" width=\"0.6\" height=\"1.6\" rx=\"0.3\""),
            std::string::npos);
  EXPECT_NE(holes.find("<circle cx=\"8\" cy=\"0\" r=\"0.4\""), std::string::npos);
  const std::string mech = group(svg, "holes-mechanical");
  EXPECT_NE(mech.find("<circle cx=\"10\" cy=\"0\" r=\"1.5\""), std::string::npos);
  // A mechanical hole with no drill takes the pad's size of 3, giving radius 1.5.
  EXPECT_NE(mech.find("<circle cx=\"14\" cy=\"0\" r=\"1.5\""), std::string::npos);
  // Pad numbers sit on the copper, on top of everything.
  EXPECT_LT(svg.find("class=\"holes-plated\""), svg.find("class=\"pad-numbers\""));
  // Bottom copper is written first, so top copper is painted over it.
  EXPECT_LT(svg.find("class=\"pads-bottom\""), svg.find("class=\"pads-top\""));
}

TEST(FootprintPicture, LayersKeepTheirGroupsAndGraphicsTheirShapes) {
  Footprint fp;
  fp.source_name = "layers";
  // The 90 on the second vertex bends the edge from (2, 0) to (2, 2) through a quarter turn. Its
  // radius is the chord 2 over 2 sin 45 degrees, which is 1.4142.
  fp.graphics = {
      {Line{{0, 0}, {1, 1}}, 0.12, Fill::None, Layer::SilkTop},
      {Circle{{0, 0}, 2}, 0.1, Fill::Solid, Layer::FabBottom},
      {Rect{{-1, -1}, {1, 1}, 0.2}, 0, Fill::None, Layer::CourtyardTop},
      {Polygon{{{{0, 0}, 0}, {{2, 0}, 90}, {{2, 2}, 0}}, true}, 0.1, Fill::Solid, Layer::CopperTop},
      {Ellipse{{0, 0}, 2, 1, 0, 360}, 0.1, Fill::None, Layer::Outline},
  };
  fp.value.visible = false;
  // Texts stay readable: half a turn back, alignment kept.
  for (double turn : {180.0, -90.0, 271.0}) {
    Text t{"T" + std::to_string(static_cast<int>(turn)), {}, {0, 0}, Layer::Eco1, {}};
    t.style.rotation = turn;
    t.style.h_align = HAlign::Left;
    fp.texts.push_back(t);
  }
  const std::string svg = footprint_svg(fp);
  // 180 comes back to 0 and is drawn unturned. -90 is flipped to 90, while 271, that is -89, stays
  // as it is, so the negated SVG angles come out as -90 and 89.
  EXPECT_EQ(group(svg, "eco1"),
            "<text transform=\"translate(0 0)\" font-size=\"1.7399\" y=\"0.635\">T180</text>"
            "<text transform=\"translate(0 0) rotate(-90)\" font-size=\"1.7399\" "
            "y=\"0.635\">T-90</text>"
            "<text transform=\"translate(0 0) rotate(89)\" font-size=\"1.7399\" "
            "y=\"0.635\">T271</text>");
  // The line's end (1, 1) is written as L1 -1. The reference, never given a value, shows REF** on
  // the front silk.
  EXPECT_EQ(group(svg, "silk-top"),
            "<path d=\"M0 0 L1 -1\" fill=\"none\" stroke-width=\"0.12\"/>"
            "<text transform=\"translate(0 0)\" font-size=\"1.7399\" text-anchor=\"middle\" "
            "fill-opacity=\"0.6\" y=\"0.635\">REF**</text>");
  EXPECT_EQ(group(svg, "fab-bottom"), "<circle cx=\"0\" cy=\"0\" r=\"2\" stroke-width=\"0.1\"/>");
  // A zero width on the courtyard is drawn at 0.05.
  EXPECT_EQ(group(svg, "courtyard-top"),
            "<rect x=\"-1\" y=\"-1\" width=\"2\" height=\"2\" rx=\"0.2\" fill=\"none\" "
            "stroke-width=\"0.05\"/>");
  // The curved edge of a copper polygon is an arc, not a chord.
  EXPECT_EQ(group(svg, "copper-top"),
            "<path d=\"M0 0 L2 0 A1.4142 1.4142 0 0 0 2 -2 Z\" stroke-width=\"0.1\"/>");
  // An ellipse running from 0 to 360 degrees is written as a single ellipse element.
  EXPECT_EQ(group(svg, "outline"),
            "<ellipse cx=\"0\" cy=\"0\" rx=\"2\" ry=\"1\" fill=\"none\" stroke-width=\"0.1\"/>");
  EXPECT_EQ(group(svg, "fab-top"), "") << "a hidden value is not drawn";
}

TEST(FootprintPicture, FilledInTextsShowWhatKiCadShows) {
  Footprint fp;
  fp.source_name = "SOT23";
  fp.reference.visible = fp.value.visible = false;
  // Each fill replaces the written text: Reference gives the default REF**, Value gives the
  // footprint's source name because no value is set, and Date gives the ${ISSUE_DATE} variable.
  for (TextFill fill : {TextFill::None, TextFill::Reference, TextFill::Value, TextFill::Date}) {
    Text t{">NAME", {}, {0, 0}, Layer::Eco1, {}};
    t.fill = fill;
    fp.texts.push_back(t);
  }
  const std::string eco = group(footprint_svg(fp), "eco1");
  std::vector<std::string> shown;
  // Each '">' ends a text's opening tag, and the shown text runs from there to the next </text>.
  for (std::size_t at = eco.find("\">"); at != std::string::npos; at = eco.find("\">", at + 1))
    shown.push_back(eco.substr(at + 2, eco.find("</text>", at) - at - 2));
  EXPECT_EQ(shown, (std::vector<std::string>{"&gt;NAME", "REF**", "SOT23", "${ISSUE_DATE}"}));
}

TEST(FootprintPicture, ViewBoxHoldsTheDrawingAndTheTitleSaysWhatItIs) {
  Footprint fp;
  fp.name = "wide";
  fp.pads.push_back(smd(PadShape::Rect, {100, -50}, 4, 1, 45));
  fp.graphics.push_back({Line{{-30, 20}, {-29, 20}}, 0.2, Fill::None, Layer::SilkTop});
  fp.reference.visible = fp.value.visible = false;
  const std::string svg = footprint_svg(fp);
  render_test::ViewBox box = render_test::view_box(svg);
  // The pad's corners: (100, -50) +- the turned half-diagonals, y flipped.
  const double d = (2.0 + 0.5) / std::sqrt(2.0), e = (2.0 - 0.5) / std::sqrt(2.0);
  // -30.1 is the line's left end minus half of its 0.2 stroke.
  for (auto [x, y] : {std::pair{100 + d, 50 - d}, {100 - d, 50 + d}, {100 + e, 50 + e},
                      {100 - e, 50 - e}, {-30.1, -20.0}})
    EXPECT_TRUE(box.contains(x, y)) << x << " " << y;
  EXPECT_GT(box.x, -40) << "a margin, not a page";
  EXPECT_LT(box.y + box.height, 50 + d + 0.06 * 140 + 0.01) << "no band for a caption below";

  // The page that shows the picture captions it: the picture itself only
  // says what it is in its title.
  EXPECT_EQ(svg.find("class=\"caption\""), std::string::npos);
  EXPECT_NE(svg.find("<title>wide \xC2\xB7 1 pad</title>"), std::string::npos);
}

// Reference and value at their usual size would hide a chip of a
// millimetre: on a small part they shrink to its size, on a large one they
// keep theirs.
TEST(FootprintPicture, FieldsDoNotSwampASmallPart) {
  // Builds two 0.5 pads a pitch apart, with a long value text of size 1 and the reference at its
  // default size.
  auto part = [](double pitch) {
    Footprint fp;
    fp.name = "R0402";
    fp.pads.push_back(smd(PadShape::Rect, {-pitch / 2, 0}, 0.5, 0.5));
    fp.pads.push_back(smd(PadShape::Rect, {pitch / 2, 0}, 0.5, 0.5));
    fp.reference.value = "R1";
    fp.reference.at = {0, 1.2};
    fp.value.value = "10k 1% 0.063W thin film";
    fp.value.at = {0, -1.2};
    fp.value.style.size = 1;
    return fp;
  };
  // Collects every font-size value in order; stod reads the number and stops at the closing quote.
  auto font_sizes = [](const std::string& text) {
    std::vector<double> out;
    const std::string key = " font-size=\"";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
      out.push_back(std::stod(text.substr(at + key.size())));
    return out;
  };

  // Pitch 1 gives a part about 1.5 wide, while pitch 40 gives one wider than its texts.
  const std::string small = footprint_svg(part(1.0)), large = footprint_svg(part(40.0));
  const render_test::ViewBox box = render_test::view_box(small);
  // The 23-character value is shrunk, so the picture stays under 3 wide.
  EXPECT_LT(box.width, 3.0) << "the value text sets the picture's width";
  const std::vector<double> small_ref = font_sizes(group(small, "silk-top")),
                            large_ref = font_sizes(group(large, "silk-top")),
                            small_value = font_sizes(group(small, "fab-top")),
                            large_value = font_sizes(group(large, "fab-top"));
  ASSERT_EQ(small_ref.size(), 1u);
  ASSERT_EQ(large_ref.size(), 1u);
  ASSERT_EQ(small_value.size(), 1u);
  ASSERT_EQ(large_value.size(), 1u);
  EXPECT_LE(small_ref[0], 0.25 * large_ref[0] * 1.5 / 1.27 + 1e-3);
  EXPECT_LT(small_value[0], large_value[0] / 4);
  // The large part's fields keep KiCad's size.
  EXPECT_NEAR(large_ref[0] / large_value[0], 1.27, 1e-3);
}

TEST(FootprintPicture, UnusableNumbersLeaveOnlyTheirItemOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Footprint fp;
  fp.source_name = "broken";
  fp.pads.push_back(smd(PadShape::Rect, {nan, 0}, 1, 1));
  fp.pads.push_back(smd(PadShape::Rect, {0, 0}, inf, 1));
  fp.pads.push_back(smd(PadShape::Rect, {1e300, 0}, 1, 1));
  fp.pads.push_back(smd(PadShape::Rect, {0, 0}, -1, 1));
  // Each of the first five pads holds a NaN, infinite, huge or negative value in its position,
  // size or turn, and is left out.
  fp.pads.push_back(smd(PadShape::RoundRect, {3, 3}, 1, 1, nan));
  Pad good = smd(PadShape::Rect, {5, 5}, 1, 1);
  good.corner_ratio = nan;
  good.drill = Drill{nan, inf, false};
  good.type = PadType::ThroughHole;
  // This pad is drawn as a plain rect despite its NaN corner ratio, and its NaN and infinite drill
  // leaves holes-plated empty.
  fp.pads.push_back(good);
  fp.graphics.push_back({Arc{{0, 0}, {1, 1}, nan}, 0.1, Fill::None, Layer::SilkTop});
  fp.graphics.push_back({Circle{{0, 0}, -2}, 0.1, Fill::None, Layer::SilkTop});
  fp.graphics.push_back({Polygon{}, 0.1, Fill::Solid, Layer::SilkTop});
  // Each graphic and the text carry one unusable number, and the reference also gets an infinite
  // turn.
  fp.graphics.push_back({Line{{0, 0}, {inf, 0}}, nan, Fill::None, Layer::SilkTop});
  fp.texts.push_back({"t", {}, {0, 0}, Layer::SilkTop, {.size = nan, .font = {}}, TextFill::None});
  fp.reference.style.rotation = inf;
  const std::string svg = footprint_svg(fp);
  // "e+" catches exponent notation, which writing out a value like 1e300 would need.
  for (const char* bad : {"nan", "NaN", "inf", "e+"}) EXPECT_EQ(svg.find(bad), std::string::npos) << bad;
  EXPECT_EQ(group(svg, "pads-top"),
            "<g transform=\"translate(5 -5)\"><rect x=\"-0.5\" y=\"-0.5\" width=\"1\" "
            "height=\"1\"/></g>");
  EXPECT_EQ(group(svg, "holes-plated"), "");
  render_test::ViewBox box = render_test::view_box(svg);
  EXPECT_TRUE(box.contains(5.5, -5.5));
  // A width under 20 shows that the pad at 1e300 did not stretch the view box.
  EXPECT_LT(box.width, 20);
  EXPECT_TRUE(render_test::all_well_formed({svg}));
}

}  // namespace
