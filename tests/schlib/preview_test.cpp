// The SVG preview of a component, checked on exact text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "altium_schlib.h"

namespace altium_schlib {
namespace {

using nlohmann::json;

json pin(json x, json y, const char* name, const char* number) {
  return json{{"x", std::move(x)}, {"y", std::move(y)}, {"name", name}, {"number", number}};
}

// Splits on line feeds. A final piece with no line feed is dropped and reported through the EXPECT
// below.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  EXPECT_EQ(start, text.size()) << "text must end with a line feed";
  return out;
}

// For one row the box spans y 4.00 to 9.08 (height 5.08), and the row sits 2.54 below its top, at
// 6.54. Each pin line is 7.62 long, with its number 0.5 above the line and its name inside the
// box, 0.45 below. The pixel sizes are the viewBox sizes times 14, rounded: 97.2 gives 1361 and
// 13.1 gives 183.
TEST(RenderSymbolSvg, WorkedExample) {
  json doc{{"module_name", "RES"}, {"pins", {pin(-30, 10, "A", "1"), pin(30, 10, "B", "2")}}};
  EXPECT_EQ(
      render_symbol_svg(doc),
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 97.2 13.1\" width=\"1361\" "
      "height=\"183\" font-family=\"monospace\">\n"
      "<rect x=\"0\" y=\"0\" width=\"97.2\" height=\"13.1\" fill=\"#0d1117\"/><rect x=\"29.62\" "
      "y=\"4.00\" width=\"38.00\" height=\"5.08\" fill=\"#10212a\" stroke=\"#00b8b1\" "
      "stroke-width=\"0.25\"/>\n"
      "<line x1=\"29.62\" y1=\"6.54\" x2=\"22.00\" y2=\"6.54\" stroke=\"#7cb6ff\" "
      "stroke-width=\"0.18\"/><text x=\"22.60\" y=\"6.04\" font-size=\"1.0\" fill=\"#8b949e\" "
      "text-anchor=\"start\">1</text><text x=\"31.02\" y=\"6.99\" font-size=\"1.25\" "
      "fill=\"#e6edf3\" text-anchor=\"start\">A</text>\n"
      "<line x1=\"67.62\" y1=\"6.54\" x2=\"75.24\" y2=\"6.54\" stroke=\"#7cb6ff\" "
      "stroke-width=\"0.18\"/><text x=\"74.64\" y=\"6.04\" font-size=\"1.0\" fill=\"#8b949e\" "
      "text-anchor=\"end\">2</text><text x=\"66.22\" y=\"6.99\" font-size=\"1.25\" "
      "fill=\"#e6edf3\" text-anchor=\"end\">B</text>\n"
      "<text x=\"48.62\" y=\"2.80\" font-size=\"1.5\" fill=\"#00e6dc\" "
      "text-anchor=\"middle\">RES (2 pins)</text>\n"
      "</svg>\n");
}

// With four rows on the longer side the box height is 2.54 × 5 = 12.70, and the viewBox height is
// 4 + 12.70 + 4 = 20.7. R0 at y -100 still takes the first row of its side. The nine lines are the
// svg tag, the two rects, five pins, the title and the closing tag.
TEST(RenderSymbolSvg, HeightFollowsLongerSide) {
  json doc{{"module_name", "U1"},
           {"pins",
            {pin(-1, 4, "L0", "1"), pin(-1, 3, "L1", "2"), pin(-1, 2, "L2", "3"),
             pin(-1, 1, "L3", "4"), pin(1, -100, "R0", "5")}}};
  std::vector<std::string> got = lines(render_symbol_svg(doc));
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[0],
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 97.2 20.7\" width=\"1361\" "
            "height=\"290\" font-family=\"monospace\">");
  EXPECT_NE(got[1].find("height=\"20.7\" fill=\"#0d1117\""), std::string::npos);
  EXPECT_NE(got[1].find("height=\"12.70\" fill=\"#10212a\""), std::string::npos);
  // Rows 6.54, 9.08, 11.62, 14.16 on the left; the right pin level with the first.
  const char* rows[] = {"6.54", "9.08", "11.62", "14.16", "6.54"};
  const char* names[] = {"L0", "L1", "L2", "L3", "R0"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(got[2 + i].starts_with(std::string("<line x1=\"") + (i < 4 ? "29.62" : "67.62") +
                                       "\" y1=\"" + rows[i] + "\""))
        << got[2 + i];
    EXPECT_NE(got[2 + i].find(std::string(">") + names[i] + "</text>"), std::string::npos);
  }
  EXPECT_EQ(got[7],
            "<text x=\"48.62\" y=\"2.80\" font-size=\"1.5\" fill=\"#00e6dc\" "
            "text-anchor=\"middle\">U1 (5 pins)</text>");
}

TEST(RenderSymbolSvg, NoPinsAndMissingLabel) {
  const std::string empty_box =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 97.2 13.1\" width=\"1361\" "
      "height=\"183\" font-family=\"monospace\">\n"
      "<rect x=\"0\" y=\"0\" width=\"97.2\" height=\"13.1\" fill=\"#0d1117\"/><rect x=\"29.62\" "
      "y=\"4.00\" width=\"38.00\" height=\"5.08\" fill=\"#10212a\" stroke=\"#00b8b1\" "
      "stroke-width=\"0.25\"/>\n"
      "<text x=\"48.62\" y=\"2.80\" font-size=\"1.5\" fill=\"#00e6dc\" "
      "text-anchor=\"middle\">";
  struct Case {
    const char* label;
    json doc;
    const char* title;
  } cases[] = {
      {"no pins array", json{{"module_name", "EMPTY"}}, "EMPTY (0 pins)"},
      {"empty pins array", json{{"module_name", "EMPTY"}, {"pins", json::array()}},
       "EMPTY (0 pins)"},
      {"label missing", json{{"pins", json::array()}}, "? (0 pins)"},
      {"label not a string", json{{"module_name", 12}}, "? (0 pins)"},
      {"not an object", json::array({1, 2}), "? (0 pins)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case draws only the empty one-row box. A missing or non-string label, or a document
    // that is not an object, gives "?" in the title.
    EXPECT_EQ(render_symbol_svg(c.doc), empty_box + c.title + "</text>\n</svg>\n");
  }
}

TEST(RenderSymbolSvg, TitleCountsEveryPinEntry) {
  // Entries that are not objects are drawn as right pins without texts and
  // are counted.
  json doc{{"module_name", "X"}, {"pins", {pin(-1, 0, "A", "1"), json(3)}}};
  std::string svg = render_symbol_svg(doc);
  // The non-object entry counts toward the two pins, and its line starts at the right box edge,
  // 67.62.
  EXPECT_NE(svg.find(">X (2 pins)</text>"), std::string::npos);
  EXPECT_NE(svg.find("<line x1=\"67.62\" y1=\"6.54\""), std::string::npos);
}

TEST(RenderSymbolSvg, TextsEscapedAndOverbarsDropped) {
  json doc{{"module_name", "U<1> & \"2\""},
           {"pins", {pin(-1, 0, "R\\S\\T\\", "1\\2"), pin(1, 0, "<A&B>", "\"3\"")}}};
  // In the SVG, overbar backslashes in names are simply removed, not turned into ~{...}. Only <, >
  // and & are escaped; quotes and backslashes in numbers stay as they are.
  std::string svg = render_symbol_svg(doc);
  EXPECT_NE(svg.find(">U&lt;1&gt; &amp; \"2\" (2 pins)</text>"), std::string::npos);
  EXPECT_NE(svg.find("text-anchor=\"start\">RST</text>"), std::string::npos);
  EXPECT_NE(svg.find("text-anchor=\"start\">1\\2</text>"), std::string::npos);
  EXPECT_NE(svg.find("text-anchor=\"end\">&lt;A&amp;B&gt;</text>"), std::string::npos);
  EXPECT_NE(svg.find("text-anchor=\"end\">\"3\"</text>"), std::string::npos);
}

TEST(Esc, ReplacesAmpersandFirst) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain 'text' \"q\"", "plain 'text' \"q\""},
      {"a&b", "a&amp;b"},
      {"<&>", "&lt;&amp;&gt;"},
      {"&lt;", "&amp;lt;"},
      {"\xC3\xA9<", "\xC3\xA9&lt;"},
  };
  for (auto [in, want] : cases) {
    SCOPED_TRACE(in);
    // & is replaced first, so text that already looks like an entity is escaped again: "&lt;"
    // becomes "&amp;lt;". Multibyte UTF-8 bytes pass through unchanged.
    EXPECT_EQ(esc(in), want);
  }
}

}  // namespace
}  // namespace altium_schlib
