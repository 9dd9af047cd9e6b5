/*
 * Checks symbol_svg, which draws one view of a Symbol, picked by unit and body style, as SVG with
 * a group per role (pins, hidden-pins, pin-names, pin-numbers, hidden-pin-texts, texts, fields,
 * body, body-background). It also checks symbol_views, unit_letter and symbol_drawing_cost. Items
 * with unit 0 or body style 0 show in every matching view, unless SharedItems::FirstViewOnly asks
 * for them to be drawn once. The tests pin where pin names and numbers go, which visibility flags
 * hide what, how texts are turned, filled in, escaped and cut, and which marks each pin shape
 * adds.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pinmorph/parts/render.h"
#include "render_xml.h"

namespace {

using namespace pinmorph::parts;

// Returns a layer group's content up to the first "</g>\n", so nested groups closing with a bare
// "</g>" stay inside; returns "" when the group is absent.
std::string group(const std::string& svg, const std::string& css_class) {
  std::size_t at = svg.find("<g class=\"" + css_class + "\"");
  if (at == std::string::npos) return {};
  std::size_t begin = svg.find('>', at) + 1;
  return svg.substr(begin, svg.find("</g>\n", begin) - begin);
}

// Pins are 2.54 long, and every offset in the expected placements below rests on that length.
Pin pin(std::string name, std::string number, Point at, double angle) {
  Pin p;
  p.name = std::move(name);
  p.number = std::move(number);
  p.at = at;
  p.angle = angle;
  p.length = 2.54;
  return p;
}

// The fields are hidden, so the pin groups hold the only texts; name_offset decides whether pin
// names go inside the body.
Symbol one_pin(double angle, double name_offset) {
  Symbol s;
  s.source_name = "S";
  s.reference.visible = s.value.visible = false;
  s.pin_name_offset = name_offset;
  s.pins.push_back(pin("CLK", "7", {0, 0}, angle));
  return s;
}

TEST(SymbolPicture, PinNamesAndNumbersSitWhereKiCadPutsThem) {
  struct Case {
    const char* what;
    double angle, offset;
    const char* names;
    const char* numbers;
  };
  // With name offset 0.508, the name sits at pin length plus offset, 2.54 + 0.508 = 3.048, inside
  // the body, and the number sits at mid-pin, 1.27, lifted by 0.254. Pins pointing left or down
  // anchor their names at the end, and vertical pins turn their texts with rotate(-90). Offset 0
  // puts the name and the number on either side of the mid-pin.
  const Case cases[] = {
      {"body to the right, names inside", 0, 0.508,
       "<text transform=\"translate(3.048 0)\" font-size=\"1.7399\" y=\"0.635\">CLK</text>",
       "<text transform=\"translate(1.27 -0.254)\" font-size=\"1.7399\" text-anchor=\"middle\" "
       "y=\"0\">7</text>"},
      {"body to the left, names inside", 180, 0.508,
       "<text transform=\"translate(-3.048 0)\" font-size=\"1.7399\" text-anchor=\"end\" "
       "y=\"0.635\">CLK</text>",
       "<text transform=\"translate(-1.27 -0.254)\" font-size=\"1.7399\" text-anchor=\"middle\" "
       "y=\"0\">7</text>"},
      {"body above, texts read upwards", 90, 0.508,
       "<text transform=\"translate(0 -3.048) rotate(-90)\" font-size=\"1.7399\" y=\"0.635\">"
       "CLK</text>",
       "<text transform=\"translate(-0.254 -1.27) rotate(-90)\" font-size=\"1.7399\" "
       "text-anchor=\"middle\" y=\"0\">7</text>"},
      {"body below", 270, 0.508,
       "<text transform=\"translate(0 3.048) rotate(-90)\" font-size=\"1.7399\" "
       "text-anchor=\"end\" y=\"0.635\">CLK</text>",
       "<text transform=\"translate(-0.254 1.27) rotate(-90)\" font-size=\"1.7399\" "
       "text-anchor=\"middle\" y=\"0\">7</text>"},
      {"names outside: name above, number below", 0, 0,
       "<text transform=\"translate(1.27 -0.254)\" font-size=\"1.7399\" text-anchor=\"middle\" "
       "y=\"0\">CLK</text>",
       "<text transform=\"translate(1.27 0.254)\" font-size=\"1.7399\" text-anchor=\"middle\" "
       "y=\"1.27\">7</text>"},
  };
  for (const Case& c : cases) {
    const std::string svg = symbol_svg(one_pin(c.angle, c.offset), 1, 1);
    EXPECT_EQ(group(svg, "pin-names"), c.names) << c.what;
    EXPECT_EQ(group(svg, "pin-numbers"), c.numbers) << c.what;
  }
  // The pin line runs from the connection point to the body.
  EXPECT_EQ(group(symbol_svg(one_pin(90, 0.508), 1, 1), "pins"),
            "<path d=\"M0 0 L0 -2.54\" fill=\"none\" stroke-width=\"0.1524\"/>");
}

TEST(SymbolPicture, VisibilityFollowsTheSymbolAndThePin) {
  Symbol s = one_pin(0, 0.508);
  // Turning names off for the whole symbol hides every name but keeps the numbers.
  s.pin_names_visible = false;
  std::string svg = symbol_svg(s, 1, 1);
  EXPECT_EQ(group(svg, "pin-names"), "");
  EXPECT_NE(group(svg, "pin-numbers"), "");
  s.pin_numbers_visible = false;
  EXPECT_EQ(group(symbol_svg(s, 1, 1), "pin-numbers"), "");

  // A pin hides its own name or number where the symbol shows them.
  Symbol own = one_pin(0, 0.508);
  own.pins.push_back(pin("DATA", "8", {0, -2.54}, 0));
  own.pins[0].name_visible = false;
  own.pins[1].number_visible = false;
  svg = symbol_svg(own, 1, 1);
  EXPECT_EQ(group(svg, "pin-names").find(">CLK<"), std::string::npos);
  EXPECT_NE(group(svg, "pin-names").find(">DATA<"), std::string::npos);
  EXPECT_NE(group(svg, "pin-numbers").find(">7<"), std::string::npos);
  EXPECT_EQ(group(svg, "pin-numbers").find(">8<"), std::string::npos);

  // A hidden pin is drawn in the hidden colour, apart from the others.
  Symbol h = one_pin(0, 0.508);
  h.pins[0].visible = false;
  svg = symbol_svg(h, 1, 1);
  // The hidden pin leaves the pins group empty, and its line and name move to hidden-pins and
  // hidden-pin-texts.
  EXPECT_EQ(group(svg, "pins"), "");
  EXPECT_NE(group(svg, "hidden-pins").find("M0 0 L2.54 0"), std::string::npos);
  EXPECT_NE(group(svg, "hidden-pin-texts").find(">CLK<"), std::string::npos);
}

TEST(SymbolPicture, EachViewShowsItsUnitAndBodyStyle) {
  Symbol s;
  s.source_name = "quad";
  s.unit_count = 4;
  s.has_alternate_body_style = true;
  s.reference.value = "U";
  for (int unit : {0, 1, 2}) {
    for (int style : {0, 1, 2}) {
      Pin p = pin("u" + std::to_string(unit) + "s" + std::to_string(style), "", {0, 0}, 0);
      p.unit = unit;
      p.body_style = style;
      s.pins.push_back(p);
    }
  }
  // The view with unit 2 and body style 2 shows items of unit 0 or 2 with body style 0 or 2. That
  // is four of the nine pins, so the title counts 4 pins.
  std::string svg = symbol_svg(s, 2, 2);
  for (const char* shown : {">u0s0<", ">u0s2<", ">u2s0<", ">u2s2<"})
    EXPECT_NE(svg.find(shown), std::string::npos) << shown;
  for (const char* hidden : {">u0s1<", ">u1s0<", ">u2s1<", ">u1s2<"})
    EXPECT_EQ(svg.find(hidden), std::string::npos) << hidden;
  // The reference reads U, then '?', then the unit's letter.
  EXPECT_NE(group(svg, "fields").find(">U?B<"), std::string::npos);
  EXPECT_NE(svg.find("quad \xC2\xB7 unit B (alternate) \xC2\xB7 4 pins"), std::string::npos);

  std::vector<SymbolView> views = symbol_views(s);
  // Four units by two body styles are listed unit by unit: (1, 1), (1, 2), (2, 1), and so on up to
  // (4, 2).
  ASSERT_EQ(views.size(), 8u);
  EXPECT_EQ(views[0], (SymbolView{1, 1}));
  EXPECT_EQ(views[1], (SymbolView{1, 2}));
  EXPECT_EQ(views[7], (SymbolView{4, 2}));
  s.unit_count = 0;
  s.has_alternate_body_style = false;
  // A unit count of 0 still gives one view.
  EXPECT_EQ(symbol_views(s), (std::vector<SymbolView>{{1, 1}}));
  s.unit_count = 1'000'000;
  // Huge unit counts are capped at kMaxDrawnUnits views.
  EXPECT_EQ(symbol_views(s).size(), static_cast<std::size_t>(kMaxDrawnUnits));
}

TEST(SymbolPicture, UnitLetters) {
  const std::pair<int, const char*> cases[] = {{1, "A"},  {2, "B"},   {26, "Z"},   {27, "AA"},
                                               {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  // Letters count like spreadsheet columns with no zero digit: 27 is A then A, 53 = 2 × 26 + 1 is
  // B then A, and 702, ZZ, is the last two-letter unit.
  for (auto [unit, letters] : cases) EXPECT_EQ(unit_letter(unit), letters) << unit;
}

TEST(SymbolPicture, TextsStayReadableAndBodiesKeepTheirFill) {
  Symbol s;
  s.source_name = "T";
  s.reference.visible = s.value.visible = false;
  Text upside_down{"label", {}, {1, 2}, Layer::FabTop, {}};
  upside_down.style.rotation = 180;
  upside_down.style.h_align = HAlign::Left;
  upside_down.style.v_align = VAlign::Top;
  s.texts.push_back({upside_down, 1, 1});
  Text down{"side", {}, {0, 0}, Layer::FabTop, {}};
  down.style.rotation = 270;
  s.texts.push_back({down, 1, 1});
  s.graphics.push_back({{Rect{{-2, -1}, {2, 1}, 0}, 0, Fill::Background, Layer::FabTop}, 1, 1});
  s.graphics.push_back({{Circle{{0, 0}, 0.5}, 0.3, Fill::Solid, Layer::FabTop}, 1, 1});
  const std::string svg = symbol_svg(s, 1, 1);
  // Turned back from 180, the left, top text is anchored at its end with y 0. 270 is flipped to
  // 90, drawn as rotate(-90), and keeps its middle anchor.
  EXPECT_EQ(group(svg, "texts"),
            "<text transform=\"translate(1 -2)\" font-size=\"1.7399\" text-anchor=\"end\" "
            "y=\"0\">label</text><text transform=\"translate(0 0) rotate(-90)\" "
            "font-size=\"1.7399\" text-anchor=\"middle\" y=\"0.635\">side</text>");
  // A background fill gets its own colour and group, and its zero width is drawn at 0.1524.
  EXPECT_EQ(group(svg, "body-background"),
            "<path d=\"M-2 -1 H2 V1 H-2 Z\" fill=\"#ffffc2\" stroke-width=\"0.1524\"/>");
  EXPECT_EQ(group(svg, "body"), "<circle cx=\"0\" cy=\"0\" r=\"0.5\" stroke-width=\"0.3\"/>");
}

TEST(SymbolPicture, FilledInTextsShowWhatKiCadShows) {
  Symbol s;
  s.source_name = "LM7805";
  s.reference.value = "U";
  s.reference.visible = s.value.visible = false;
  // Reference shows the reference value as set, without '?'. Value falls back to the source name
  // because no value is set.
  const std::pair<TextFill, std::string> cases[] = {
      {TextFill::None, "&gt;NAME"},  // as written
      {TextFill::Reference, "U"},
      {TextFill::Value, "LM7805"},
      // What only a schematic knows stays a variable, as in KiCad's editor.
      {TextFill::SheetOfCount, "${#}/${##}"},
  };
  for (const auto& [fill, shown] : cases) {
    Text t{">NAME", {}, {0, 0}, Layer::FabTop, {}};
    t.fill = fill;
    if (fill != TextFill::None) t.overbars = {{0, 2}};  // no overbar on what is filled in
    s.texts = {{t, 1, 1}};
    const std::string texts = group(symbol_svg(s, 1, 1), "texts");
    EXPECT_NE(texts.find(">" + shown + "</text>"), std::string::npos) << texts;
  }
}

TEST(SymbolPicture, PinShapesAddTheirMarks) {
  // Each shape's marks differ from the plain pin's.
  std::string plain = group(symbol_svg(one_pin(0, 0.508), 1, 1), "pins");
  // Each shape's marks come after the pin line, which still starts the group.
  for (PinShape shape : {PinShape::Inverted, PinShape::Clock, PinShape::InvertedClock,
                         PinShape::InputLow, PinShape::ClockLow, PinShape::OutputLow,
                         PinShape::FallingEdgeClock, PinShape::NonLogic}) {
    Symbol s = one_pin(0, 0.508);
    s.pins[0].shape = shape;
    std::string marks = group(symbol_svg(s, 1, 1), "pins");
    EXPECT_NE(marks, plain) << static_cast<int>(shape);
    EXPECT_TRUE(marks.starts_with("<path d=\"M0 0 L")) << static_cast<int>(shape);
  }
  Symbol bubble = one_pin(0, 0.508);
  bubble.pins[0].shape = PinShape::Inverted;
  // The inversion bubble, radius 0.635, sits at 2.54 - 0.635 = 1.905, so it touches the body end
  // of the pin.
  EXPECT_NE(group(symbol_svg(bubble, 1, 1), "pins").find("<circle cx=\"1.905\" cy=\"0\" r=\"0.635\""),
            std::string::npos);
}

TEST(Pictures, AnyTextGivesWellFormedPictures) {
  const std::string odd[] = {
      "<script>&amp;\"'</script>", "ctrl\x01\x1F", "bad utf8 \xFF\xC3", "nonchar \xEF\xBF\xBE",
      "\xE9\x9B\xBB\xE9\x98\xBB \xF0\x9F\x94\x8C", "]]>", "multi\nline",
  };
  std::vector<std::string> documents;
  for (const std::string& text : odd) {
    Footprint fp;
    fp.name = text;
    Pad pad;
    pad.number = text;
    pad.width = pad.height = 1;
    fp.pads.push_back(pad);
    fp.texts.push_back({text, {{0, 3}}, {0, 2}, Layer::SilkTop, {}});
    fp.fields.push_back({"F", text, true, {}, Layer::FabTop, {}});
    documents.push_back(footprint_svg(fp));
    Symbol s;
    s.name = text;
    s.value.value = text;
    s.pins.push_back(pin(text, text, {0, 0}, 0));
    s.pins[0].name_overbars = {{1, 4}, {3, 100}};  // overlapping, past the end
    documents.push_back(symbol_svg(s, 1, 1));
  }
  EXPECT_TRUE(render_test::all_well_formed(documents));
  // Shown as written: the markup is escaped, not lost.
  EXPECT_NE(documents[0].find("<title>&lt;script&gt;&amp;amp;&quot;&#39;&lt;/script&gt; \xC2\xB7 "),
            std::string::npos);
}

// Searching again from one past each match makes overlapping matches count too.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(SymbolPicture, TextsShowWhatAPictureCanHold) {
  // A text of 5000 lines, each an overbar, and one line of 5000 "é": 120
  // lines and 200 characters are drawn, the ellipsis marking each cut.
  Symbol s = one_pin(0, 0.508);
  Text lines;
  for (std::size_t i = 0; i < 5000; ++i) {
    if (i) lines.text += '\n';
    // Each line's single 'a' gets an overbar one byte long, so the count of overlined spans shows
    // how many lines were drawn.
    lines.overbars.push_back({lines.text.size(), lines.text.size() + 1});
    lines.text += 'a';
  }
  s.texts.push_back({lines, 1, 1});
  Text wide;
  for (int i = 0; i < 5000; ++i) wide.text += "\xC3\xA9";
  wide.at = {0, 50};
  s.texts.push_back({wide, 1, 1});
  const std::string texts = group(symbol_svg(s, 1, 1), "texts");
  // 120 lines are drawn. The last one holds the ellipsis instead of an 'a', which leaves 119
  // overlined.
  EXPECT_EQ(occurrences(texts, "<tspan x=\"0\""), 120u);
  EXPECT_EQ(occurrences(texts, "<tspan text-decoration=\"overline\">a</tspan>"), 119u);
  EXPECT_NE(texts.find(">\xE2\x80\xA6</tspan></text>"), std::string::npos);  // the lines left out
  std::string kept;
  for (int i = 0; i < 200; ++i) kept += "\xC3\xA9";
  // The wide line keeps 200 two-byte characters, 400 bytes, followed by the ellipsis.
  EXPECT_NE(texts.find(">" + kept + "\xE2\x80\xA6</text>"), std::string::npos);
  EXPECT_LT(texts.size(), 20'000u);

  // Texts within the bounds are drawn whole, and overbars reach across
  // lines as they did.
  Symbol small = one_pin(0, 0.508);
  // Overbar (1, 4) covers b, the line break and c, so it marks b on the first line and c on the
  // second; (7, 8) marks f.
  small.texts.push_back({{"ab\ncd\nef", {{1, 4}, {7, 8}}, {}, Layer::FabTop, {}}, 1, 1});
  const std::string drawn = group(symbol_svg(small, 1, 1), "texts");
  for (const char* line : {">a<tspan text-decoration=\"overline\">b</tspan></tspan>",
                           "><tspan text-decoration=\"overline\">c</tspan>d</tspan>",
                           ">e<tspan text-decoration=\"overline\">f</tspan></tspan>"})
    EXPECT_NE(drawn.find(line), std::string::npos) << line << " in " << drawn;
  EXPECT_EQ(drawn.find("\xE2\x80\xA6"), std::string::npos);
}

TEST(SymbolPicture, SharedItemsCanBeDrawnInTheFirstViewOnly) {
  Symbol s;
  s.source_name = "quad";
  s.unit_count = 4;
  s.has_alternate_body_style = true;
  s.reference.value = "U";
  for (int unit : {0, 3})
    for (int style : {0, 2}) {
      Pin p = pin("u" + std::to_string(unit) + "s" + std::to_string(style), "", {0, 0}, 0);
      p.unit = unit;
      p.body_style = style;
      s.pins.push_back(p);
    }
  // Each item once: u0s0 and the fields in A, u0s2 in A alternate, u3s0 in
  // D, u3s2 in D alternate; B and C hold nothing of their own.
  const std::vector<SymbolView> views = symbol_views(s, SharedItems::FirstViewOnly);
  // Only views holding items of their own are listed: units 2 and 4 hold none and are left out.
  // View (1, 1) also takes the unit 0, style 0 items and the fields.
  EXPECT_EQ(views, (std::vector<SymbolView>{{1, 1}, {1, 2}, {3, 1}, {3, 2}}));
  std::map<std::string, int> drawn;
  for (SymbolView v : views) {
    const std::string svg = symbol_svg(s, v.unit, v.body_style, SharedItems::FirstViewOnly);
    for (const char* item : {">u0s0<", ">u0s2<", ">u3s0<", ">u3s2<", ">U?"})
      drawn[item] += svg.find(item) != std::string::npos;
    // Every view except (1, 1) carries the note "(shared items: first view)".
    EXPECT_EQ(svg.find("(shared items: first view)") != std::string::npos,
              !(v == SymbolView{1, 1}));
  }
  // Across the four views, every item is drawn exactly once.
  for (const auto& [item, n] : drawn) EXPECT_EQ(n, 1) << item;

  // What each way draws: in every view the shared items of unit 0 come 4
  // times per style, the fields 8 times.
  const DrawingCost cost = symbol_drawing_cost(s);
  EXPECT_GT(cost.once, 0u);
  Symbol one_view = s;
  one_view.unit_count = 1;
  one_view.has_alternate_body_style = false;
  // A symbol with a single unit and no alternate body style has only one view, so nothing is
  // repeated.
  EXPECT_EQ(symbol_drawing_cost(one_view).repeated, 0u);
  EXPECT_GT(cost.repeated, 3 * cost.once);
}

}  // namespace
