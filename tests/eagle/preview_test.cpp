/*
 * Pins down the SVG previews of the first symbol and the first package of an EAGLE text, byte for
 * byte where the whole output is spelled out and by fragments elsewhere. The helpers wrap a body
 * in the smallest document holding one symbol or one package, so each test varies only the
 * elements inside. Symbol tests cover pin lengths and rotations, pad labels from connects, bounds,
 * skipped elements and escaping; footprint tests cover pad and label sizes, outline layers, bounds
 * and escaping. Both renderers must give empty text when nothing can be drawn, and NaN coordinates
 * must not move the view box.
 */
#include <gtest/gtest.h>

#include <string>

#include "eagle.h"
#include "xml_check.h"

namespace eagle {
namespace {

// rest lands after the symbols section, where connects sit in a library, so pad labels can be
// tested.
std::string symbol(const std::string& body, const std::string& rest = "") {
  return "<eagle><symbols><symbol name=\"S\">" + body + "</symbol></symbols>" + rest + "</eagle>";
}

std::string package(const std::string& body) {
  return "<eagle><packages><package name=\"P\">" + body + "</package></packages></eagle>";
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- symbol ----

TEST(SymbolPreview, OnePinAtTheOrigin) {
  // Y is negated when drawn, hence -0.000. The view box reaches 4 past the pin's point on every
  // side, 8 wide at 14 pixels per unit, so 112 pixels; a short pin is 2.54 long, and with no
  // connect the pad label repeats the pin name.
  EXPECT_EQ(render_symbol_svg(symbol(R"(<pin name="P" x="0" y="0" length="short"/>)"), "n"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-4.000 -4.000 8.000 8.000\" "
            "width=\"112\" height=\"112\" font-family=\"monospace\">"
            "<rect x=\"-4.000\" y=\"-4.000\" width=\"8.000\" height=\"8.000\" fill=\"#0d1117\"/>"
            "<line x1=\"0.000\" y1=\"-0.000\" x2=\"2.540\" y2=\"0.000\" stroke=\"#7cb6ff\" "
            "stroke-width=\"0.15\"/>"
            "<text x=\"2.540\" y=\"-0.600\" font-size=\"1.2\" fill=\"#e6edf3\" "
            "text-anchor=\"middle\">P</text>"
            "<text x=\"2.540\" y=\"1.400\" font-size=\"0.9\" fill=\"#8b949e\" "
            "text-anchor=\"middle\">P</text>"
            "<text x=\"-3.500\" y=\"-2.000\" font-size=\"1.6\" fill=\"#00e6dc\">n (EAGLE, 1 "
            "pins)</text></svg>\n");
}

TEST(SymbolPreview, WiresThenPinsWithPadLabels) {
  std::string text =
      symbol(R"(<wire x1="-2.54" y1="2.54" x2="2.54" y2="2.54" width="0.254" layer="94"/>)"
             R"(<pin name="B" x="-7.62" y="0" length="short"/>)"
             R"(<pin name="C" x="2.54" y="5.08" length="middle" rot="R270"/>)",
             R"(<connect gate="G$1" pin="B" pad="1"/><connect gate="G$1" pin="C" pad="3"/>)");
  // Here x runs from -7.62 to 2.54 and drawn y from -5.08 to 0, so with 4 added on each side the
  // box is 18.16 by 13.08, and 14 pixels per unit rounds to 254 by 183. The caption sits 0.5 right
  // of and 2 below the box's top-left corner, and the name passed in is escaped.
  EXPECT_EQ(render_symbol_svg(text, "Q<1>"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-11.620 -9.080 18.160 13.080\" "
            "width=\"254\" height=\"183\" font-family=\"monospace\">"
            "<rect x=\"-11.620\" y=\"-9.080\" width=\"18.160\" height=\"13.080\" "
            "fill=\"#0d1117\"/>"
            "<line x1=\"-2.540\" y1=\"-2.540\" x2=\"2.540\" y2=\"-2.540\" stroke=\"#00b8b1\" "
            "stroke-width=\"0.254\"/>"
            "<line x1=\"-7.620\" y1=\"-0.000\" x2=\"-5.080\" y2=\"0.000\" stroke=\"#7cb6ff\" "
            "stroke-width=\"0.15\"/>"
            "<text x=\"-5.080\" y=\"-0.600\" font-size=\"1.2\" fill=\"#e6edf3\" "
            "text-anchor=\"middle\">B</text>"
            "<text x=\"-5.080\" y=\"1.400\" font-size=\"0.9\" fill=\"#8b949e\" "
            "text-anchor=\"middle\">1</text>"
            "<line x1=\"2.540\" y1=\"-5.080\" x2=\"2.540\" y2=\"0.000\" stroke=\"#7cb6ff\" "
            "stroke-width=\"0.15\"/>"
            "<text x=\"2.540\" y=\"-0.600\" font-size=\"1.2\" fill=\"#e6edf3\" "
            "text-anchor=\"middle\">C</text>"
            "<text x=\"2.540\" y=\"1.400\" font-size=\"0.9\" fill=\"#8b949e\" "
            "text-anchor=\"middle\">3</text>"
            "<text x=\"-11.120\" y=\"-7.080\" font-size=\"1.6\" fill=\"#00e6dc\">Q&lt;1&gt; "
            "(EAGLE, 2 pins)</text></svg>\n");
}

// The pin's far end from its rotation: quarter turns rounded half away from
// zero, saturated to 64 bits (NaN as none), taken modulo 4.
TEST(SymbolPreview, PinDirectionFromRotation) {
  // The pin sits at (1, 2), drawn at (1, -2), and a short pin reaches 2.54 from it in the chosen
  // direction.
  const char* const right = "x2=\"3.540\" y2=\"-2.000\"";
  const char* const up = "x2=\"1.000\" y2=\"-4.540\"";
  const char* const left = "x2=\"-1.540\" y2=\"-2.000\"";
  const char* const down = "x2=\"1.000\" y2=\"0.540\"";
  struct Case {
    const char* rot;  // attribute text, or empty for none
    const char* end;
  };
  // R45 is half a quarter turn and rounds away from zero to one (up), R44 to zero; R315 is 3.5,
  // rounded to 4, which is 0 modulo 4; R-90 is -1, taken as 3 (down); R1e300 saturates to the
  // largest 64-bit value, 3 modulo 4; MR180 and SR90 turn as R180 and R90 do, while "R 90" gives
  // no turn, like NaN.
  const Case cases[] = {
      {"", right},      {"R90", up},        {"R180", left},  {"R270", down},   {"R45", up},
      {"R44", right},   {"R135", left},     {"R315", right}, {"MR180", left},  {"SR90", up},
      {"R-90", down},   {"R-45", down},     {"R450", up},    {"R-360", right}, {"RNaN", right},
      {"R1e300", down}, {"R-1e300", right}, {"Rinf", down},  {"R-inf", right}, {"R 90", right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rot);
    std::string rot = *c.rot ? std::string(" rot=\"") + c.rot + "\"" : "";
    std::string svg = render_symbol_svg(
        symbol("<pin name=\"A\" x=\"1\" y=\"2\" length=\"short\"" + rot + "/>"), "n");
    EXPECT_TRUE(contains(svg, std::string("<line x1=\"1.000\" y1=\"-2.000\" ") + c.end)) << svg;
  }
}

TEST(SymbolPreview, PinLengthsAndZeroOffsets) {
  struct Case {
    const char* attrs;
    const char* line;
  };
  // Lengths are point 0, short 2.54, middle 5.08 and long 7.62; the value is matched exactly, so
  // Long, like a missing length, falls back to middle.
  const Case cases[] = {
      {R"(length="point")", R"(x1="0.000" y1="-0.000" x2="0.000" y2="0.000")"},
      {R"(length="long")", R"(x1="0.000" y1="-0.000" x2="7.620" y2="0.000")"},
      {R"(length="middle")", R"(x1="0.000" y1="-0.000" x2="5.080" y2="0.000")"},
      {R"(length="Long")", R"(x1="0.000" y1="-0.000" x2="5.080" y2="0.000")"},
      {"", R"(x1="0.000" y1="-0.000" x2="5.080" y2="0.000")"},
      // A zero offset is added to the coordinate, so -0 becomes 0.
      {R"(length="short" rot="R90" x="-0")", R"(x1="-0.000" y1="-0.000" x2="0.000" y2="-2.540")"},
      {R"(length="short" rot="R270" x="-0")", R"(x1="-0.000" y1="-0.000" x2="0.000" y2="2.540")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    // The first x attribute wins, so the test's x goes before the default.
    std::string svg = render_symbol_svg(
        symbol(std::string("<pin name=\"A\" ") + c.attrs + " x=\"0\" y=\"0\"/>"), "n");
    EXPECT_TRUE(contains(svg, std::string("<line ") + c.line + " stroke=\"#7cb6ff\"")) << svg;
  }
}

TEST(SymbolPreview, WiresOnlyAndSkippedPins) {
  // Wires with width 0 or -1 are drawn at 0.150 whatever their layer, and the wire without y2 is
  // dropped. Each pin lacks something or has y="a", so none is drawn; yet wires alone make a
  // preview, their bounds 0..2 by -1..0 grown by 4 to 10 by 9 at 14 pixels per unit.
  std::string svg = render_symbol_svg(
      symbol(R"(<wire x1="0" y1="0" x2="2" y2="0" width="0"/>)"
             R"(<wire x1="0" y1="0" x2="2" y2="1" width="-1" layer="94"/>)"
             R"(<wire x1="0" y1="0" x2="2" width="0.3"/>)"
             R"(<pin name="A" y="0"/><pin x="0" y="0"/><pin name="B" x="0" y="a"/>)"),
      "w");
  EXPECT_TRUE(contains(svg, R"(viewBox="-4.000 -5.000 10.000 9.000" width="140" height="126")"))
      << svg;
  EXPECT_TRUE(contains(
      svg,
      R"(<line x1="0.000" y1="-0.000" x2="2.000" y2="-0.000" stroke="#00b8b1" stroke-width="0.150"/>)"));
  EXPECT_TRUE(contains(
      svg,
      R"(<line x1="0.000" y1="-0.000" x2="2.000" y2="-1.000" stroke="#00b8b1" stroke-width="0.150"/>)"));
  EXPECT_TRUE(contains(svg, "w (EAGLE, 0 pins)</text></svg>\n")) << svg;
  EXPECT_FALSE(contains(svg, "stroke-width=\"0.300\""));
}

TEST(SymbolPreview, NothingToDrawGivesEmptyText) {
  // Empty for no symbols, a symbol never closed, an empty one, a pin without y beside a circle
  // that is not drawn, and a wire without y2.
  for (const std::string& text :
       {std::string("<eagle></eagle>"),
        std::string("<eagle><symbol name=\"S\"><pin name=\"A\" x=\"0\" y=\"0\"/>"), symbol(""),
        symbol(R"(<pin name="A" x="0"/><circle x="0" y="0" radius="1"/>)"),
        symbol(R"(<wire x1="0" y1="0" x2="1"/>)")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(render_symbol_svg(text, "n"), "");
  }
}

TEST(SymbolPreview, FirstSymbolOnlyWithLabelsFromAllConnects) {
  // Only symbol A is drawn; both connects for pin P count although they sit in different devices,
  // and the later one, 7 8, labels the pin.
  std::string text =
      "<eagle><symbols><symbol name=\"A\"><pin name=\"P\" x=\"0\" y=\"0\"/></symbol>"
      "<symbol name=\"B\"><pin name=\"Q\" x=\"9\" y=\"9\"/></symbol></symbols>"
      "<device><connect gate=\"G\" pin=\"P\" pad=\"1\"/></device>"
      "<device><connect gate=\"G\" pin=\"P\" pad=\"7 8\"/></device></eagle>";
  std::string svg = render_symbol_svg(text, "n");
  EXPECT_TRUE(contains(svg, "text-anchor=\"middle\">7 8</text>")) << svg;
  EXPECT_FALSE(contains(svg, ">Q<"));
  EXPECT_TRUE(contains(svg, "(EAGLE, 1 pins)"));
}

TEST(SymbolPreview, NaNCoordinatesDoNotMoveTheBounds) {
  // Pin B with NaN coordinates still counts and is drawn with NaN, but the view box stays the one
  // pin A alone gives, -4 to 4.
  std::string svg =
      render_symbol_svg(symbol(R"(<pin name="A" x="0" y="0"/><pin name="B" x="NaN" y="nan"/>)"
                               R"(<wire x1="nan" y1="0" x2="0" y2="NaN"/>)"),
                        "n");
  EXPECT_TRUE(contains(svg, R"(viewBox="-4.000 -4.000 8.000 8.000" width="112" height="112")"))
      << svg;
  EXPECT_TRUE(contains(svg, R"(<line x1="NaN" y1="NaN" x2="NaN" y2="NaN" stroke="#7cb6ff")"));
  EXPECT_TRUE(contains(svg, "(EAGLE, 2 pins)"));
}

TEST(SymbolPreview, TextsAreEscapedAndWellFormed) {
  // Attribute text is escaped once more as written, not decoded: A&amp;B becomes A&amp;amp;B. The
  // caption escapes the name's <, > and &, but leaves its quotes as they are, within text content.
  std::string svg = render_symbol_svg(
      symbol(R"(<pin name="A&amp;B" x="0" y="0"/><pin name="&lt;C&gt;" x="1" y="0"/>)",
             R"(<connect pin="A&amp;B" pad="x&quot;y"/>)"),
      "a<b>&\"c\"");
  EXPECT_TRUE(contains(svg, ">A&amp;amp;B</text>")) << svg;
  EXPECT_TRUE(contains(svg, ">x&amp;quot;y</text>"));
  EXPECT_TRUE(contains(svg, ">&amp;lt;C&amp;gt;</text>"));
  EXPECT_TRUE(contains(svg, ">a&lt;b&gt;&amp;\"c\" (EAGLE, 2 pins)</text>"));
  EXPECT_TRUE(eagle_test::is_well_formed_xml(svg));
}

// ---- footprint ----

TEST(FootprintPreview, OneSmdPad) {
  // The pad's rect is its centre minus half of dx and dy, with y negated; the view box adds 1 on
  // each side of the pads, and the footprint scale is 50 pixels per unit, so 3 by 4 gives 150 by
  // 200. The caption carries no pin count.
  EXPECT_EQ(
      render_footprint_svg(package(R"(<smd name="1" x="0" y="0" dx="1" dy="2" layer="1"/>)"), "n"),
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1.500 -2.000 3.000 4.000\" "
      "width=\"150\" height=\"200\" font-family=\"monospace\">"
      "<rect x=\"-1.500\" y=\"-2.000\" width=\"3.000\" height=\"4.000\" fill=\"#0d1117\"/>"
      "<rect x=\"-0.500\" y=\"-1.000\" width=\"1.000\" height=\"2.000\" rx=\"0.05\" "
      "fill=\"#ff9a4a\" stroke=\"#7a3c10\" stroke-width=\"0.03\"/>"
      "<text x=\"0.000\" y=\"0.000\" font-size=\"0.55\" text-anchor=\"middle\" "
      "dominant-baseline=\"middle\" fill=\"#111\">1</text>"
      "<text x=\"-1.200\" y=\"-1.100\" font-size=\"0.6\" fill=\"#00e6dc\">n (EAGLE)</text>"
      "</svg>\n");
}

TEST(FootprintPreview, PadSizesAndLabelSizes) {
  struct Case {
    const char* element;
    const char* rect;   // x, y, width, height
    const char* label;  // x, y, font size
  };
  // Labels are 0.55 times the pad's smaller side, e.g. 0.5 gives 0.275, written 0.28; the 1.3 and
  // 1.5 sides are capped at 0.60 and the 0.2 side is raised to 0.20. A round pad takes its
  // diameter: 1.3 with drill 0.8, and 1.5 with neither.
  const Case cases[] = {
      {R"(<pad name="1" x="0" y="0" drill="0.8"/>)",
       R"(x="-0.650" y="-0.650" width="1.300" height="1.300")",
       R"(x="0.000" y="0.000" font-size="0.60")"},
      {R"(<pad name="1" x="0" y="0"/>)", R"(x="-0.750" y="-0.750" width="1.500" height="1.500")",
       R"(x="0.000" y="0.000" font-size="0.60")"},
      {R"(<pad name="1" x="1" y="1" drill="0.8" diameter="0.5"/>)",
       R"(x="0.750" y="-1.250" width="0.500" height="0.500")",
       R"(x="1.000" y="-1.000" font-size="0.28")"},
      {R"(<smd name="1" x="0" y="0" dx="0.3" dy="0.2"/>)",
       R"(x="-0.150" y="-0.100" width="0.300" height="0.200")",
       R"(x="0.000" y="0.000" font-size="0.20")"},
      // Rotation and roundness are not drawn.
      {R"(<smd name="1" x="0" y="0" dx="1" dy="0.5" rot="R90" roundness="100"/>)",
       R"(x="-0.500" y="-0.250" width="1.000" height="0.500")",
       R"(x="0.000" y="0.000" font-size="0.28")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    std::string svg = render_footprint_svg(package(c.element), "n");
    EXPECT_TRUE(contains(svg, std::string("<rect ") + c.rect + " rx=\"0.05\"")) << svg;
    EXPECT_TRUE(contains(svg, std::string("<text ") + c.label + " text-anchor")) << svg;
  }
}

TEST(FootprintPreview, OutlinesDoNotWidenTheViewAndPadsFollowThem) {
  // Layers 21 and 22 draw light and 51 and 52 grey, with width 0 or -1 drawn at 0.120; the wires
  // on layer 1 and without a layer are not drawn. Only the pads set the bounds, x from -1 to 5.5
  // and drawn y from -5.5 to 1, grown by 1 to 8.5 by 8.5, so the 18-long wire runs outside the
  // view.
  std::string svg =
      render_footprint_svg(package(R"(<pad name="T" x="0" y="0" diameter="2"/>)"
                                   R"(<wire x1="-9" y1="0" x2="9" y2="0" width="0" layer="21"/>)"
                                   R"(<wire x1="0" y1="1" x2="0" y2="-1" width="0.2" layer="22"/>)"
                                   R"(<wire x1="0" y1="0" x2="1" y2="0" width="-1" layer="51"/>)"
                                   R"(<wire x1="0" y1="0" x2="1" y2="0" layer="52"/>)"
                                   R"(<wire x1="0" y1="0" x2="1" y2="0" layer="1"/>)"
                                   R"(<wire x1="0" y1="0" x2="1" y2="0"/>)"
                                   R"(<smd x="5" y="5" dx="1" dy="1"/>)"),
                           "n");
  EXPECT_EQ(svg,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-2.000 -6.500 8.500 8.500\" "
            "width=\"425\" height=\"425\" font-family=\"monospace\">"
            "<rect x=\"-2.000\" y=\"-6.500\" width=\"8.500\" height=\"8.500\" fill=\"#0d1117\"/>"
            "<line x1=\"-9.000\" y1=\"-0.000\" x2=\"9.000\" y2=\"-0.000\" stroke=\"#cfd8dc\" "
            "stroke-width=\"0.120\"/>"
            "<line x1=\"0.000\" y1=\"-1.000\" x2=\"0.000\" y2=\"1.000\" stroke=\"#cfd8dc\" "
            "stroke-width=\"0.200\"/>"
            "<line x1=\"0.000\" y1=\"-0.000\" x2=\"1.000\" y2=\"-0.000\" stroke=\"#6b7785\" "
            "stroke-width=\"0.120\"/>"
            "<line x1=\"0.000\" y1=\"-0.000\" x2=\"1.000\" y2=\"-0.000\" stroke=\"#6b7785\" "
            "stroke-width=\"0.120\"/>"
            // The SMD pad comes first, though it is written last; it has no name.
            "<rect x=\"4.500\" y=\"-5.500\" width=\"1.000\" height=\"1.000\" rx=\"0.05\" "
            "fill=\"#ff9a4a\" stroke=\"#7a3c10\" stroke-width=\"0.03\"/>"
            "<text x=\"5.000\" y=\"-5.000\" font-size=\"0.55\" text-anchor=\"middle\" "
            "dominant-baseline=\"middle\" fill=\"#111\"></text>"
            "<rect x=\"-1.000\" y=\"-1.000\" width=\"2.000\" height=\"2.000\" rx=\"0.05\" "
            "fill=\"#ff9a4a\" stroke=\"#7a3c10\" stroke-width=\"0.03\"/>"
            "<text x=\"0.000\" y=\"0.000\" font-size=\"0.60\" text-anchor=\"middle\" "
            "dominant-baseline=\"middle\" fill=\"#111\">T</text>"
            "<text x=\"-1.700\" y=\"-5.600\" font-size=\"0.6\" fill=\"#00e6dc\">n (EAGLE)</text>"
            "</svg>\n");
}

TEST(FootprintPreview, NothingToDrawGivesEmptyText) {
  // Empty for no package, an unclosed package, outlines without pads, pads missing a size or y,
  // and pads whose left edge is not finite.
  for (const std::string& text :
       {std::string("<eagle></eagle>"),
        std::string(
            "<eagle><package name=\"P\"><smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\"/>"),
        package(R"(<wire x1="0" y1="0" x2="1" y2="0" layer="21"/>)"),
        package(R"(<smd name="1" x="0" y="0" dx="1"/><pad name="2" x="0"/>)"),
        // No finite left edge.
        package(R"(<smd name="1" x="NaN" y="0" dx="1" dy="1"/>)"),
        package(R"(<pad name="1" x="-inf" y="0"/>)"),
        package(R"(<pad name="1" x="inf" y="0"/>)")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(render_footprint_svg(text, "n"), "");
  }
}

TEST(FootprintPreview, NaNEdgesDoNotMoveTheBounds) {
  // The second pad's height is NaN: its top and bottom leave the bounds alone.
  std::string svg = render_footprint_svg(
      package(
          R"(<smd name="1" x="0" y="0" dx="1" dy="2"/><smd name="2" x="0" y="0" dx="1" dy="nan"/>)"),
      "n");
  // Pad 1 alone sets the box, the same as in the single-pad case.
  EXPECT_TRUE(contains(svg, R"(viewBox="-1.500 -2.000 3.000 4.000" width="150" height="200")"))
      << svg;
  // The label size takes the smaller of the two sides that is a number.
  EXPECT_TRUE(contains(svg, R"(<text x="0.000" y="NaN" font-size="0.55")")) << svg;
}

TEST(FootprintPreview, TextsAreEscapedAndWellFormed) {
  // As for symbols, entity text in attributes is escaped again, and the name <&> is escaped into
  // the caption.
  std::string svg = render_footprint_svg(
      package(R"(<smd name="A&amp;<" x="0" y="0" dx="1" dy="1"/><pad name="&gt;" x="2" y="0"/>)"),
      "<&>");
  EXPECT_TRUE(contains(svg, ">A&amp;amp;&lt;</text>")) << svg;
  EXPECT_TRUE(contains(svg, ">&amp;gt;</text>"));
  EXPECT_TRUE(contains(svg, ">&lt;&amp;&gt; (EAGLE)</text></svg>\n"));
  EXPECT_TRUE(eagle_test::is_well_formed_xml(svg));
}

}  // namespace
}  // namespace eagle
