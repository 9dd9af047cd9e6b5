// SVG preview of a footprint document.
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "altium_pcblib.h"

namespace altium_pcblib {
namespace {

using json = nlohmann::json;

// Splits on '\n' and keeps empty pieces between newlines, but adds no empty piece after a trailing
// newline; "a\n\nb\n" gives {"a", "", "b"}, and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// The lines of the pad groups: everything between the origin cross and
// the caption.
std::vector<std::string> pad_lines(const json& doc) {
  std::vector<std::string> lines = lines_of(render_footprint_svg(doc));
  // With fewer than 8 lines, begin() + 6 would pass end() - 2 and make an invalid range, so a
  // sentinel is returned and the comparison fails with a readable value instead; exactly 8 lines
  // gives an empty list.
  if (lines.size() < 8) return {"<no pad section>"};
  // Skips the six header lines (svg open, background rect, cross group open, its two lines, group
  // close) and the last two (caption and </svg>).
  return {lines.begin() + 6, lines.end() - 2};
}

// The smallest document the renderer draws: the name "FP" and a one-element pad array.
json doc_with(const json& pad) { return {{"module_name", "FP"}, {"pads", json::array({pad})}}; }

// The expected fallback is one line with no trailing newline; callers pass the name already
// escaped, because this function inserts it as is.
std::string no_pads_picture(const std::string& name) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-5 -5 10 10\" width=\"200\" "
         "height=\"200\"><text x=\"0\" y=\"0\" font-size=\"1\" text-anchor=\"middle\" "
         "font-family=\"monospace\">" +
         name + ": no pads</text></svg>";
}

// Traced numbers: the 1.0 x 0.5 pad spans x -0.5..0.5 and y -0.25..0.25, and a 1 mm margin gives
// the viewBox -1.5 -1.25 3 2.5; at 50 px per mm that is 150 x 125. The caption sits 0.2 right of
// and 0.6 below the viewBox corner, and the label's font is half the smaller side (0.25).
TEST(RenderFootprintSvg, OnePadWholePicture) {
  json doc = {{"module_name", "R&D 0603"},
              {"pads",
               {{{"number", "1"},
                 {"type", "smd"},
                 {"shape", "rect"},
                 {"at", {0.0, 0.0, 0.0}},
                 {"size", {1.0, 0.5}},
                 {"layers", {"F.Cu", "F.Paste", "F.Mask"}},
                 {"drill", nullptr}}}}};
  EXPECT_EQ(render_footprint_svg(doc),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1.5000 -1.2500 3.0000 2.5000\" "
            "width=\"150\" height=\"125\" font-family=\"monospace\">\n"
            "  <rect x=\"-1.5000\" y=\"-1.2500\" width=\"3.0000\" height=\"2.5000\" "
            "fill=\"#fafafa\" stroke=\"none\"/>\n"
            "  <g stroke=\"#888\" stroke-width=\"0.04\" fill=\"none\">\n"
            "    <line x1=\"-0.5\" y1=\"0\" x2=\"0.5\" y2=\"0\"/>\n"
            "    <line x1=\"0\" y1=\"-0.5\" x2=\"0\" y2=\"0.5\"/>\n"
            "  </g>\n"
            "  <g>\n"
            "    <rect x=\"-0.5000\" y=\"-0.2500\" width=\"1.0000\" height=\"0.5000\" "
            "fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>\n"
            "    <text x=\"0.0000\" y=\"0.0000\" font-size=\"0.2500\" text-anchor=\"middle\" "
            "dominant-baseline=\"middle\" fill=\"#111\">1</text>\n"
            "  </g>\n"
            "  <text x=\"-1.3000\" y=\"-0.6500\" font-size=\"0.5\" fill=\"#222\">R&amp;D 0603 (1 "
            "pads)</text>\n"
            "</svg>\n");
}

// A thru_hole pad is green even on B.Cu alone. The pad circle's radius is half the first size
// value (0.5 of 1.0 x 0.6), and the hole has radius 0.4, half the 0.8 diameter, with no rotate
// transform. The label "<1>" comes out escaped.
TEST(RenderFootprintSvg, ThroughHolePadWithHoleAndRotation) {
  json pad = {{"number", "<1>"},
              {"type", "thru_hole"},
              {"shape", "circle"},
              {"at", {1.27, -2.54, 90}},
              {"size", {1.0, 0.6}},
              {"layers", {"B.Cu"}},
              {"drill", {{"diameter", 0.8}, {"shape", "circle"}}}};
  EXPECT_EQ(pad_lines(doc_with(pad)),
            (std::vector<std::string>{
                "  <g>",
                "    <circle cx=\"1.2700\" cy=\"-2.5400\" r=\"0.5000\" fill=\"#a8d4a8\" "
                "stroke=\"#222\" stroke-width=\"0.02\" transform=\"rotate(90.0000 1.2700 "
                "-2.5400)\"/>",
                "    <circle cx=\"1.2700\" cy=\"-2.5400\" r=\"0.4000\" fill=\"#fff\" "
                "stroke=\"#222\" stroke-width=\"0.02\"/>",
                "    <text x=\"1.2700\" y=\"-2.5400\" font-size=\"0.3000\" text-anchor=\"middle\" "
                "dominant-baseline=\"middle\" fill=\"#111\">&lt;1&gt;</text>",
                "  </g>"}));
}

// Each case gets the fixed 10 x 10 picture. In "pads without numbers" every element lacks a
// numeric x, y and a two-value size, or is not an object at all, so none adds to the bounds and
// the fallback is drawn even though the array has six elements.
TEST(RenderFootprintSvg, NoPadsPicture) {
  struct Case {
    const char* what;
    json doc;
    const char* name;
  };
  const Case cases[] = {
      {"empty pads", {{"module_name", "R&D"}, {"pads", json::array()}}, "R&amp;D"},
      {"no pads key", {{"module_name", "X"}}, "X"},
      {"pads not an array", {{"module_name", "X"}, {"pads", {{"a", 1}}}}, "X"},
      {"pads without numbers",
       {{"module_name", "'Q'"},
        {"pads",
         {{{"at", {0, 0}}},
          {{"size", {1, 1}}},
          {{"at", {0, "0"}}, {"size", {1, 1}}},
          {{"at", {0}}, {"size", {1, 1}}},
          {{"at", {0, 0}}, {"size", {1}}},
          7}}},
       "&apos;Q&apos;"},
      {"name not a string", {{"module_name", 5}}, "?"},
      {"not an object", json::array(), "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SCOPED_TRACE labels any failure with the case's what text.
    EXPECT_EQ(render_footprint_svg(c.doc), no_pads_picture(c.name));
  }
}

TEST(RenderFootprintSvg, RotatedPadWidensBoundsByItsTurnedExtent) {
  // Turned 90 degrees, the 1 x 0.5 pad has half-extents 0.25 in x and 0.5 in y, so the viewBox is
  // -1.25 -1.5 2.5 3 after the 1 mm margin.
  json pad = {{"at", {0, 0, 90}}, {"size", {1, 0.5}}};
  std::vector<std::string> lines = lines_of(render_footprint_svg(doc_with(pad)));
  // Guards the [0] index below.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1.2500 -1.5000 2.5000 3.0000\" "
            "width=\"125\" height=\"150\" font-family=\"monospace\">");
  // The shape is drawn at its unturned size; the rotation goes only into a transform about the
  // pad's centre.
  EXPECT_EQ(pad_lines(doc_with(pad))[1],
            "    <rect x=\"-0.5000\" y=\"-0.2500\" width=\"1.0000\" height=\"0.5000\" "
            "fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\" transform=\"rotate(90.0000 "
            "0.0000 0.0000)\"/>");
  // At 45 degrees both half-extents are (0.5 + 0.25) * cos 45.
  json diagonal = {{"at", {0, 0, 45}}, {"size", {1, 0.5}}};
  // 0.75 * cos 45 = 0.5303, plus the 1 mm margin gives 1.5303; twice that is 3.0607, and at 50 px
  // per mm it rounds to 153.
  EXPECT_EQ(lines_of(render_footprint_svg(doc_with(diagonal)))[0],
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1.5303 -1.5303 3.0607 3.0607\" "
            "width=\"153\" height=\"153\" font-family=\"monospace\">");
}

TEST(RenderFootprintSvg, ViewBoxSpansAllCountedPads) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  json doc = {{"module_name", "FP"},
              {"pads",
               {{{"at", {-2, 1}}, {"size", {1, 1}}},
                {{"at", {3, -1.5}}, {"size", {2, 0.4}}},
                {{"at", {100, 100}}},          // no size: drawn, not counted
                {{"at", {nan, 9}}, {"size", {1, 1}}},   // only y counts
                {{"at", {0, nan}}, {"size", {1, 1}}}}}};  // only x counts
  // Three lines are needed because the test indexes lines[1] and lines[size - 2].
  std::vector<std::string> lines = lines_of(render_footprint_svg(doc));
  ASSERT_GE(lines.size(), 3u);
  // x from -2.5 to 4, y from -1.7 to 9.5, plus 1 mm on each side.
  EXPECT_EQ(lines[0],
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-3.5000 -2.7000 8.5000 13.2000\" "
            "width=\"425\" height=\"660\" font-family=\"monospace\">");
  // The background rect repeats the viewBox numbers exactly.
  EXPECT_EQ(lines[1],
            "  <rect x=\"-3.5000\" y=\"-2.7000\" width=\"8.5000\" height=\"13.2000\" "
            "fill=\"#fafafa\" stroke=\"none\"/>");
  // The caption counts all five array elements, also those left out of the bounds.
  EXPECT_EQ(lines[lines.size() - 2],
            "  <text x=\"-3.3000\" y=\"-2.1000\" font-size=\"0.5\" fill=\"#222\">FP (5 "
            "pads)</text>");
  EXPECT_EQ(lines.back(), "</svg>");
  // Every pad is drawn, also those left out of the bounds: 5 groups of 4.
  EXPECT_EQ(lines.size(), 6u + 5 * 4 + 2);
}

// The string "junk" is still counted in the caption and drawn as a group with defaults: a
// zero-size rect at the origin and the label "?", whose font is held at the 0.15 floor.
TEST(RenderFootprintSvg, PadDefaultsAndCaptionCountAnyElement) {
  json doc = {{"module_name", "FP"}, {"pads", {{{"at", {0, 0}}, {"size", {1, 1}}}, "junk"}}};
  std::vector<std::string> lines = lines_of(render_footprint_svg(doc));
  // Six header lines, two groups of four and two closing lines give 16; lines[11] is the second
  // group's rect, and lines[14] is the caption.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[11],
            "    <rect x=\"0.0000\" y=\"0.0000\" width=\"0.0000\" height=\"0.0000\" "
            "fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>");
  EXPECT_EQ(lines[12],
            "    <text x=\"0.0000\" y=\"0.0000\" font-size=\"0.1500\" text-anchor=\"middle\" "
            "dominant-baseline=\"middle\" fill=\"#111\">?</text>");
  // Only the 1 x 1 pad sets the bounds (-1.5..1.5 after margin), so the caption is at -1.3, -0.9.
  EXPECT_EQ(lines[14],
            "  <text x=\"-1.3000\" y=\"-0.9000\" font-size=\"0.5\" fill=\"#222\">FP (2 "
            "pads)</text>");
}

// what serves both as the failure trace and as the generated test name, so it must be a valid
// test-name identifier (no spaces).
struct ShapeCase {
  const char* what;
  json pad;
  const char* shape_line;
};

// gtest calls this to print the parameter in failure messages, showing just its name instead of
// the json.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

class ShapeLine : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeLine, Drawn) {
  std::vector<std::string> lines = pad_lines(doc_with(GetParam().pad));
  ASSERT_GE(lines.size(), 2u);
  // lines[1] is the shape element, right after the group's opening "<g>".
  EXPECT_EQ(lines[1], GetParam().shape_line);
}

json sized(const char* shape, double w, double h) {
  json pad = {{"at", {0, 0}}, {"size", {w, h}}};
  // A null shape leaves the key out, so the default shape is what gets drawn.
  if (shape) pad["shape"] = shape;
  return pad;
}

// In short: roundrect corners are a quarter of the smaller side (0.2 for 0.8) with a floor of
// 0.05, and oval corners are half the smaller side. Octagon, "Rect" and a missing shape all draw a
// plain rect. A rotation as small as 0.0000005 is dropped, while -0.000002 is kept and prints as
// -0.0000.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeLine,
    ::testing::Values(
        ShapeCase{"circle", sized("circle", 1, 0.6),
                  "    <circle cx=\"0.0000\" cy=\"0.0000\" r=\"0.5000\" fill=\"#ff9a4a\" "
                  "stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"roundrectMinimumRadius", sized("roundrect", 1, 0.1),
                  "    <rect x=\"-0.5000\" y=\"-0.0500\" width=\"1.0000\" height=\"0.1000\" "
                  "rx=\"0.0500\" fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"roundrect", sized("roundrect", 1, 0.8),
                  "    <rect x=\"-0.5000\" y=\"-0.4000\" width=\"1.0000\" height=\"0.8000\" "
                  "rx=\"0.2000\" fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"oval", sized("oval", 2, 1),
                  "    <rect x=\"-1.0000\" y=\"-0.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "rx=\"0.5000\" fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"octagon", sized("octagon", 2, 1),
                  "    <rect x=\"-1.0000\" y=\"-0.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"upperCaseRect", sized("Rect", 2, 1),
                  "    <rect x=\"-1.0000\" y=\"-0.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"noShape", sized(nullptr, 2, 1),
                  "    <rect x=\"-1.0000\" y=\"-0.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"tinyRotationIgnored", {{"at", {0, 0, 0.0000005}}, {"size", {2, 1}}},
                  "    <rect x=\"-1.0000\" y=\"-0.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"smallRotationKept", {{"at", {0, 0, -0.000002}}, {"size", {2, 1}}},
                  "    <rect x=\"-1.0000\" y=\"-0.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\" "
                  "transform=\"rotate(-0.0000 0.0000 0.0000)\"/>"},
        ShapeCase{"ovalRotated", {{"shape", "oval"}, {"at", {1, 2, 30}}, {"size", {2, 1}}},
                  "    <rect x=\"0.0000\" y=\"1.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "rx=\"0.5000\" fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\" "
                  "transform=\"rotate(30.0000 1.0000 2.0000)\"/>"},
        ShapeCase{"backSide", {{"layers", {"B.Cu", "B.Mask"}}, {"at", {0, 0}}, {"size", {2, 1}}},
                  "    <rect x=\"-1.0000\" y=\"-0.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "fill=\"#7cb6ff\" stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"backSideThroughHole",
                  {{"type", "thru_hole"}, {"layers", {"B.Cu"}}, {"at", {0, 0}}, {"size", {2, 1}}},
                  "    <rect x=\"-1.0000\" y=\"-0.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "fill=\"#a8d4a8\" stroke=\"#222\" stroke-width=\"0.02\"/>"},
        ShapeCase{"layersNotAnArray", {{"layers", "B.Cu"}, {"at", {0, 0}}, {"size", {2, 1}}},
                  "    <rect x=\"-1.0000\" y=\"-0.5000\" width=\"2.0000\" height=\"1.0000\" "
                  "fill=\"#ff9a4a\" stroke=\"#222\" stroke-width=\"0.02\"/>"}),
    [](const ::testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.what); });

// The label font is half the smaller pad side, held between 0.15 and 0.6: 1 x 1 gives 0.5, 0.2 x
// 0.2 gives 0.15, 3 x 3 gives 0.6 and 3 x 0.5 gives 0.25.
TEST(RenderFootprintSvg, DesignatorFontSize) {
  struct Case {
    double w, h;
    const char* size;
  };
  const Case cases[] = {
      {1, 1, "0.5000"}, {0.2, 0.2, "0.1500"}, {3, 3, "0.6000"}, {3, 0.5, "0.2500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<std::string> lines =
        pad_lines(doc_with({{"number", "7"}, {"at", {0, 0}}, {"size", {c.w, c.h}}}));
    // Four lines without a drill: group open, shape, label, group close.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], std::string("    <text x=\"0.0000\" y=\"0.0000\" font-size=\"") + c.size +
                            "\" text-anchor=\"middle\" dominant-baseline=\"middle\" "
                            "fill=\"#111\">7</text>");
  }
}

// A hole is added only when drill is an object whose diameter is a JSON number, integer or float.
// The pad type plays no part, so an smd pad with a drill gets one too, while a null drill, a text
// diameter or a bare number does not.
TEST(RenderFootprintSvg, HoleDrawnWheneverDrillHasADiameter) {
  struct Case {
    const char* what;
    json pad;
    std::size_t group_lines;
  };
  const Case cases[] = {
      {"smd with drill", {{"type", "smd"}, {"drill", {{"diameter", 0.5}}}}, 5},
      {"integer diameter", {{"drill", {{"diameter", 1}}}}, 5},
      {"null drill", {{"type", "thru_hole"}, {"drill", nullptr}}, 4},
      {"text diameter", {{"drill", {{"diameter", "0.5"}}}}, 4},
      {"drill not an object", {{"drill", 0.5}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json pad = c.pad;
    // An off-centre x shows that the hole is centred on the pad, not on the origin.
    pad["at"] = {0.5, 0};
    pad["size"] = {2, 2};
    std::vector<std::string> lines = pad_lines(doc_with(pad));
    ASSERT_EQ(lines.size(), c.group_lines);
    if (c.group_lines == 5) {
      // The prefix check only needs the radius to be below 1, whatever the diameter.
      EXPECT_TRUE(lines[2].starts_with("    <circle cx=\"0.5000\" cy=\"0.0000\" r=\"0."))
          << lines[2];
    }
  }
}

TEST(EscapeXml, EscapesInOnePass) {
  // All five XML specials are replaced.
  EXPECT_EQ(escape_xml("a\"b&c'd<e>f"), "a&quot;b&amp;c&apos;d&lt;e&gt;f");
  // "&amp;" becomes "&amp;amp;", which shows each character is escaped once and existing entities
  // are not recognised.
  EXPECT_EQ(escape_xml("&amp;"), "&amp;amp;");
  EXPECT_EQ(escape_xml(""), "");
  // Bytes above 0x7F pass through unchanged.
  EXPECT_EQ(escape_xml("\xC2\xB5 plain"), "\xC2\xB5 plain");
}

}  // namespace
}  // namespace altium_pcblib
