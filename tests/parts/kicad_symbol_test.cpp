/*
 * Pins down the exact text kicad_symbol_library writes: header flags, properties, footprint links
 * and filters, graphics, texts, pins, and the sub-symbols for each unit and body style. Small
 * helpers build a named symbol, write a one-symbol library, split the text into lines and cut out
 * the body of one sub-symbol. Most tests therefore compare the lines of a single sub-symbol with
 * the expected text. The tabs in the expected strings matter, because body_lines finds a
 * sub-symbol only by its exact indented opening and closing lines.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "pinmorph/parts/kicad.h"

namespace {

using namespace pinmorph::parts;

// Sets name and source_name alike. The tests rely on the written symbol, its Value text and its
// sub-symbols ("NAME_unit_style") all carrying this string.
Symbol named(std::string name) {
  Symbol s;
  s.source_name = s.name = std::move(name);
  return s;
}

// Writes with the writer's default worker count, since no count is passed.
std::string library_of(const Symbol& s) {
  Library lib;
  lib.symbols.push_back(s);
  return kicad_symbol_library(lib);
}

// getline drops each newline, and the empty piece after the final newline produces no element.
std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines inside the sub-symbol `sub` ("NAME_1_1"), without its own.
std::vector<std::string> body_lines(const Symbol& s, const std::string& sub) {
  const std::vector<std::string> lines = lines_of(library_of(s));
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : lines) {
    // A sub-symbol with content opens on a line that matches exactly. An empty one written as
    // (symbol "X_1_1") on one line, or an opening that carries a unit_name, never matches, so it
    // yields no lines.
    if (line == "\t\t(symbol \"" + sub + "\"") {
      inside = true;
    } else if (inside && line == "\t\t)") {
      break;
    } else if (inside) {
      out.push_back(line);
    }
  }
  return out;
}

// Width is fixed at 0.254, and every expected stroke string below depends on it.
Graphic graphic(decltype(Graphic::shape) shape, Fill fill = Fill::None) {
  return {.shape = std::move(shape), .width = 0.254, .fill = fill, .layer = Layer::SilkTop};
}

// Compares whole files. A symbol gets the default reference "U" and a Value taken from its name.
// Hidden Footprint, Datasheet and Description properties are written even when empty. An internal
// footprint link is written as library:name. A symbol with no items still gets a unit 1, style 1
// sub-symbol, closed on one line.
TEST(KicadSymbol, WholeLibrary) {
  Symbol s = named("OPAMP");
  s.reference.value = "U";
  s.reference.at = {0, 5.08};
  s.value.at = {0, -5.08};
  s.value.style.h_align = HAlign::Left;
  s.description = "Operational amplifier";
  s.footprint = {.name = "SOIC-8", .library = "mylib", .internal = true};
  s.graphics.push_back({graphic(Rect{{-2.54, -2.54}, {2.54, 2.54}, 0}, Fill::Background), 1, 1});
  Pin in;
  in.name = "IN";
  in.number = "1";
  in.at = {-5.08, 0};
  in.type = PinType::Input;
  s.pins.push_back(in);
  Library lib;
  lib.symbols.push_back(s);
  lib.symbols.push_back(named("EMPTY"));
  EXPECT_EQ(kicad_symbol_library(lib),
            "(kicad_symbol_lib\n"
            "\t(version 20241209)\n"
            "\t(generator \"tarnel-pinmorph\")\n"
            "\t(symbol \"OPAMP\"\n"
            "\t\t(pin_names (offset 0.508))\n"
            "\t\t(exclude_from_sim no) (in_bom yes) (on_board yes)\n"
            "\t\t(property \"Reference\" \"U\" (at 0 5.08 0) (effects (font (size 1.27 1.27))))\n"
            "\t\t(property \"Value\" \"OPAMP\" (at 0 -5.08 0) (effects (font (size 1.27 1.27)) "
            "(justify left)))\n"
            "\t\t(property \"Footprint\" \"mylib:SOIC-8\" (at 0 0 0) (effects (font (size 1.27 "
            "1.27)) (hide yes)))\n"
            "\t\t(property \"Datasheet\" \"\" (at 0 0 0) (effects (font (size 1.27 1.27)) "
            "(hide yes)))\n"
            "\t\t(property \"Description\" \"Operational amplifier\" (at 0 0 0) (effects (font "
            "(size 1.27 1.27)) (hide yes)))\n"
            "\t\t(symbol \"OPAMP_1_1\"\n"
            "\t\t\t(rectangle (start -2.54 -2.54) (end 2.54 2.54) (stroke (width 0.254) (type "
            "default)) (fill (type background)))\n"
            "\t\t\t(pin input line (at -5.08 0 0) (length 2.54) (name \"IN\" (effects (font "
            "(size 1.27 1.27)))) (number \"1\" (effects (font (size 1.27 1.27)))))\n"
            "\t\t)\n"
            "\t\t(embedded_fonts no)\n"
            "\t)\n"
            "\t(symbol \"EMPTY\"\n"
            "\t\t(pin_names (offset 0.508))\n"
            "\t\t(exclude_from_sim no) (in_bom yes) (on_board yes)\n"
            "\t\t(property \"Reference\" \"U\" (at 0 0 0) (effects (font (size 1.27 1.27))))\n"
            "\t\t(property \"Value\" \"EMPTY\" (at 0 0 0) (effects (font (size 1.27 1.27))))\n"
            "\t\t(property \"Footprint\" \"\" (at 0 0 0) (effects (font (size 1.27 1.27)) "
            "(hide yes)))\n"
            "\t\t(property \"Datasheet\" \"\" (at 0 0 0) (effects (font (size 1.27 1.27)) "
            "(hide yes)))\n"
            "\t\t(property \"Description\" \"\" (at 0 0 0) (effects (font (size 1.27 1.27)) "
            "(hide yes)))\n"
            "\t\t(symbol \"EMPTY_1_1\")\n"
            "\t\t(embedded_fonts no)\n"
            "\t)\n"
            ")\n");
}

// Made on several threads, the library is the same text: each symbol keeps
// its own length step (which rounds its numbers) whichever thread writes it.
TEST(KicadSymbol, TheSameLibraryOnAnyNumberOfThreads) {
  Library lib;
  for (int i = 0; i < 200; ++i) {
    Symbol s = named("S" + std::to_string(i));
    // A step of 0.00254 turns 1.2712 into 500.47 steps, which round to 500, giving 1.27. Step 0
    // leaves the value alone. Alternating the two across 200 symbols would expose a step carried
    // from one symbol into the next.
    s.length_step = i % 2 ? 0.00254 : 0;
    s.reference.at = {1.2712, 0};
    lib.symbols.push_back(s);
  }
  // One worker gives the reference text, which 2 and 8 workers must match byte for byte.
  const std::string one = kicad_symbol_library(lib, 1);
  EXPECT_NE(one.find("(at 1.27 0 0)"), std::string::npos);    // stepped
  EXPECT_NE(one.find("(at 1.2712 0 0)"), std::string::npos);  // not
  for (unsigned workers : {2u, 8u}) EXPECT_EQ(kicad_symbol_library(lib, workers), one) << workers;
}

// The linked footprint and the others a part may take become the footprint
// filters, as names KiCad's filter syntax reads as themselves; one name
// alone needs none.
TEST(KicadSymbol, OtherFootprintsBecomeFootprintFilters) {
  // A linked name alone, or repeated among the others, writes no filter. The linked name comes
  // first and duplicates are dropped. With no linked name, the others alone form the list. Spaces,
  // colons and asterisks become '?', and the library nickname never enters a filter.
  struct Case {
    const char* linked;
    std::vector<const char*> others;
    const char* filters;  // "" when none is written
  } cases[] = {
      {"SOIC8", {}, ""},
      {"SOIC8", {"SOIC8"}, ""},
      {"SOIC8", {"SO-8W", "SOIC8", "DIP8"}, "SOIC8 SO-8W DIP8"},
      {"", {"A", "B"}, "A B"},
      {"QFN 24", {"lib:x*y"}, "QFN?24 lib?x?y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filters);
    Symbol s = named("P");
    s.footprint.name = c.linked;
    s.footprint.library = "Lib";
    for (const char* other : c.others)
      s.other_footprints.push_back({.name = other, .library = "Other", .internal = false});
    const std::string text = library_of(s);
    const std::size_t at = text.find("(property \"ki_fp_filters\" ");
    // An empty filters entry means the property must be absent, not written empty.
    if (std::string_view(c.filters).empty()) {
      EXPECT_EQ(at, std::string::npos) << text;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << text;
    // Cuts to the end of the line, so the whole hidden property, including its default placement,
    // is checked.
    EXPECT_EQ(text.substr(at, text.find('\n', at) - at),
              "(property \"ki_fp_filters\" \"" + std::string(c.filters) +
                  "\" (at 0 0 0) (effects (font (size 1.27 1.27)) (hide yes)))");
  }
}

TEST(KicadSymbol, HeaderFlagsAndProperties) {
  Symbol s = named("P");
  s.power = true;
  s.pin_names_visible = false;
  s.pin_numbers_visible = false;
  s.pin_name_offset = 0;
  s.keywords = "power ground";
  s.datasheet = "http://x";
  s.value.value = "GND";
  s.value.visible = false;
  s.value.style.rotation = 180;
  s.value.style.h_align = HAlign::Left;
  s.value.style.bold = true;
  s.value.style.thickness = 0.3;
  s.footprint = {.name = "R0603", .library = "", .internal = false};
  s.unit_count = 2;
  s.fields.push_back({.name = "ki_keywords", .value = "user's", .visible = true, .at = {1, 2},
                      .layer = Layer::FabTop, .style = {}});
  const std::vector<std::string> lines = lines_of(library_of(s));
  // The first four lines are the library header and the symbol's opening line; the twelve after
  // them hold the flags and properties.
  const std::vector<std::string> head(lines.begin() + 4, lines.begin() + 16);
  // Rotating Value by 180 writes angle 0 and flips left justification to right. Keywords go into a
  // hidden ki_keywords property. Two units that are not interchangeable add ki_locked. The user
  // field named ki_keywords becomes ki_keywords_2 so that it cannot clash with the reserved
  // property.
  EXPECT_EQ(head,
            (std::vector<std::string>{
                "\t\t(power)",
                "\t\t(pin_numbers (hide yes))",
                "\t\t(pin_names (offset 0) (hide yes))",
                "\t\t(exclude_from_sim no) (in_bom yes) (on_board yes)",
                "\t\t(property \"Reference\" \"U\" (at 0 0 0) (effects (font (size 1.27 1.27))))",
                "\t\t(property \"Value\" \"GND\" (at 0 0 0) (effects (font (size 1.27 1.27) "
                "(thickness 0.3) (bold yes)) (justify right) (hide yes)))",
                "\t\t(property \"Footprint\" \"R0603\" (at 0 0 0) (effects (font (size 1.27 "
                "1.27)) (hide yes)))",
                "\t\t(property \"Datasheet\" \"http://x\" (at 0 0 0) (effects (font (size 1.27 "
                "1.27)) (hide yes)))",
                "\t\t(property \"Description\" \"\" (at 0 0 0) (effects (font (size 1.27 "
                "1.27)) (hide yes)))",
                "\t\t(property \"ki_keywords\" \"power ground\" (at 0 0 0) (effects (font (size "
                "1.27 1.27)) (hide yes)))",
                "\t\t(property \"ki_locked\" \"\" (at 0 0 0) (effects (font (size 1.27 1.27)) "
                "(hide yes)))",
                "\t\t(property \"ki_keywords_2\" \"user's\" (at 1 2 0) (effects (font (size 1.27 "
                "1.27))))",
            }));

  // Interchangeable units are not locked; a single unit never is.
  s.units_interchangeable = true;
  EXPECT_EQ(library_of(s).find("ki_locked"), std::string::npos);
  s.units_interchangeable = false;
  // units_interchangeable is reset first, so this case shows that having one unit alone drops
  // ki_locked.
  s.unit_count = 1;
  EXPECT_EQ(library_of(s).find("ki_locked"), std::string::npos);
}

TEST(KicadSymbol, FootprintLinksKicadCanResolve) {
  // The first colon separates the nickname: one inside either part is
  // written "{colon}".
  const struct {
    FootprintLink link;
    std::string field;
  } cases[] = {
      {{.name = "R0603", .library = "", .internal = false}, "R0603"},
      {{.name = "SO8", .library = "lib", .internal = true}, "lib:SO8"},
      {{.name = "IC: AMC1200", .library = "CustomCase", .internal = false},
       "CustomCase:IC{colon} AMC1200"},
      {{.name = "a:b", .library = "", .internal = false}, "a{colon}b"},
      {{.name = "X", .library = "my:lib", .internal = false}, "my{colon}lib:X"},
  };
  for (const auto& c : cases) {
    Symbol s = named("P");
    s.footprint = c.link;
    // The closing quote and space in the search pin the whole value, so any extra prefix or suffix
    // fails the match.
    EXPECT_NE(library_of(s).find("(property \"Footprint\" \"" + c.field + "\" "),
              std::string::npos)
        << c.field;
  }
}

TEST(KicadSymbol, Graphics) {
  struct Case {
    const char* name;
    Graphic graphic;
    std::string line;
  };
  // Every graphic here comes from the helper with width 0.254, so each expected line ends with
  // this stroke.
  const std::string stroke = " (stroke (width 0.254) (type default))";
  // A line is a two-point polyline. An arc from (1, 0) to (0, 1) sweeping 90 is written with its
  // midpoint at (0.707107, 0.707107), above the x axis. Coinciding ends have no circle, so the arc
  // falls back to its chord. Solid fill is written as outline. An ellipse with equal radii becomes
  // a circle.
  const Case cases[] = {
      {"line", graphic(Line{{0, 0}, {2.54, 1}}),
       "\t\t\t(polyline (pts (xy 0 0) (xy 2.54 1))" + stroke + " (fill (type none)))"},
      {"arc: y stays up", graphic(Arc{{1, 0}, {0, 1}, 90}),
       "\t\t\t(arc (start 1 0) (mid 0.707107 0.707107) (end 0 1)" + stroke +
           " (fill (type none)))"},
      {"arc without a circle: its chord", graphic(Arc{{1, 0}, {1, 0}, 360}),
       "\t\t\t(polyline (pts (xy 1 0) (xy 1 0))" + stroke + " (fill (type none)))"},
      {"circle filled like its outline", graphic(Circle{{1, 1}, 0.5}, Fill::Solid),
       "\t\t\t(circle (center 1 1) (radius 0.5)" + stroke + " (fill (type outline)))"},
      {"rectangle with body fill", graphic(Rect{{0, 0}, {2, 1}, 0}, Fill::Background),
       "\t\t\t(rectangle (start 0 0) (end 2 1)" + stroke + " (fill (type background)))"},
      {"closed polygon repeats its first point",
       graphic(Polygon{{{{0, 0}, 0}, {{1, 0}, 0}, {{1, 1}, 0}}, true}, Fill::Solid),
       "\t\t\t(polyline (pts (xy 0 0) (xy 1 0) (xy 1 1) (xy 0 0))" + stroke +
           " (fill (type outline)))"},
      {"open polygon with a curve: steps",
       graphic(Polygon{{{{1, 0}, 90}, {{0, 1}, 0}}, false}),
       "\t\t\t(polyline (pts (xy 1 0) (xy 0.996195 0.087156) (xy 0.984808 0.173648) (xy "
       "0.965926 0.258819) (xy 0.939693 0.34202) (xy 0.906308 0.422618) (xy 0.866025 0.5) (xy "
       "0.819152 0.573576) (xy 0.766044 0.642788) (xy 0.707107 0.707107) (xy 0.642788 0.766044) "
       "(xy 0.573576 0.819152) (xy 0.5 0.866025) (xy 0.422618 0.906308) (xy 0.34202 0.939693) "
       "(xy 0.258819 0.965926) (xy 0.173648 0.984808) (xy 0.087156 0.996195) (xy 0 1))" +
           stroke + " (fill (type none)))"},
      {"bezier", graphic(Bezier{{0, 0}, {1, 1}, {2, 1}, {3, 0}}),
       "\t\t\t(bezier (pts (xy 0 0) (xy 1 1) (xy 2 1) (xy 3 0))" + stroke +
           " (fill (type none)))"},
      {"round ellipse: circle", graphic(Ellipse{{0, 0}, 1, 1, 0, 360}),
       "\t\t\t(circle (center 0 0) (radius 1)" + stroke + " (fill (type none)))"},
  };
  // Each case is the only item in unit 1, style 1. The open polygon's 90 degree bulge is stepped
  // every 5 degrees, 18 segments from (1, 0) to (0, 1), so its second point is (cos 5, sin 5).
  for (const Case& c : cases) {
    Symbol s = named("G");
    s.graphics.push_back({c.graphic, 1, 1});
    EXPECT_EQ(body_lines(s, "G_1_1"), std::vector<std::string>{c.line}) << c.name;
  }

  // A rounded rectangle and an ellipse become closed polylines.
  Symbol s = named("G");
  // Corner radius 0.5 on a 4 by 2 rectangle: the bottom edge runs straight from 0.5 to 3.5, then
  // the corner steps begin. The right edge runs from (4, 0.5) to (4, 1.5), and the loop closes
  // back at (0.5, 0).
  s.graphics.push_back({graphic(Rect{{0, 0}, {4, 2}, 0.5}), 1, 1});
  // Radii 2 and 1 are stepped at 5 degrees: (2 cos 5, sin 5) is (1.992389, 0.087156). The last
  // point before closing mirrors it below the x axis.
  s.graphics.push_back({graphic(Ellipse{{0, 0}, 2, 1, 0, 360}), 1, 1});
  const std::vector<std::string> lines = body_lines(s, "G_1_1");
  // Each shape becomes exactly one polyline.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("\t\t\t(polyline (pts (xy 0.5 0) (xy 3.5 0) (xy 3.543578 "));
  EXPECT_NE(lines[0].find("(xy 4 0.5) (xy 4 1.5) "), std::string::npos);
  EXPECT_NE(lines[0].find(" (xy 0.456422 0.001903) (xy 0.5 0))"), std::string::npos);
  EXPECT_TRUE(lines[1].starts_with("\t\t\t(polyline (pts (xy 2 0) (xy 1.992389 0.087156) "));
  EXPECT_NE(lines[1].find(" (xy 1.992389 -0.087156) (xy 2 0))"), std::string::npos);
}

TEST(KicadSymbol, TextsTurnToHorizontalOrVertical) {
  struct Case {
    double rotation;
    HAlign h;
    VAlign v;
    std::string at_and_justify;
  };
  // Rotation snaps to 0 or 90, written in tenths as 900. 180 and 270 become 0 and 90 with both
  // justifications swapped: left bottom turns to right top, right to left, top to bottom, and
  // center stays center. 40 rounds to 0 and 50 to 90. 400 wraps to 40 and so to 0.
  const Case cases[] = {
      {0, HAlign::Left, VAlign::Bottom, "(at 1 2 0) (effects (font (size 1.27 1.27)) (justify left bottom))"},
      {90, HAlign::Left, VAlign::Bottom, "(at 1 2 900) (effects (font (size 1.27 1.27)) (justify left bottom))"},
      {180, HAlign::Left, VAlign::Bottom, "(at 1 2 0) (effects (font (size 1.27 1.27)) (justify right top))"},
      {270, HAlign::Right, VAlign::Center, "(at 1 2 900) (effects (font (size 1.27 1.27)) (justify left))"},
      {-90, HAlign::Center, VAlign::Top, "(at 1 2 900) (effects (font (size 1.27 1.27)) (justify bottom))"},
      {40, HAlign::Center, VAlign::Center, "(at 1 2 0) (effects (font (size 1.27 1.27)))"},
      {50, HAlign::Center, VAlign::Center, "(at 1 2 900) (effects (font (size 1.27 1.27)))"},
      {400, HAlign::Center, VAlign::Center, "(at 1 2 0) (effects (font (size 1.27 1.27)))"},
  };
  for (const Case& c : cases) {
    Symbol s = named("T");
    Text text;
    // A quote and a line feed make every case also check that the written text is escaped.
    text.text = "A\"B\nC";
    text.at = {1, 2};
    text.style.rotation = c.rotation;
    text.style.h_align = c.h;
    text.style.v_align = c.v;
    text.style.mirrored = true;  // schematics never mirror
    s.texts.push_back({text, 1, 1});
    EXPECT_EQ(body_lines(s, "T_1_1"),
              std::vector<std::string>{"\t\t\t(text \"A\\\"B\\nC\" " + c.at_and_justify + ")"})
        << c.rotation;
  }
}

TEST(KicadSymbol, FilledInTextsAreTextVariables) {
  // Each fill kind replaces the stored text with a text variable, and only None keeps the literal
  // ">NAME". SheetOfCount joins two variables with a slash.
  const std::pair<TextFill, std::string> cases[] = {
      {TextFill::None, "\">NAME\""},
      {TextFill::Reference, "\"${REFERENCE}\""},
      {TextFill::Value, "\"${VALUE}\""},
      {TextFill::Unit, "\"${UNIT}\""},
      {TextFill::SheetOfCount, "\"${#}/${##}\""},
      {TextFill::SheetCount, "\"${##}\""},
      {TextFill::FileName, "\"${FILENAME}\""},
      {TextFill::Date, "\"${ISSUE_DATE}\""},
  };
  for (const auto& [fill, quoted] : cases) {
    Symbol s = named("T");
    Text text;
    text.text = ">NAME";
    text.fill = fill;
    s.texts.push_back({text, 1, 1});
    EXPECT_EQ(body_lines(s, "T_1_1"),
              std::vector<std::string>{"\t\t\t(text " + quoted +
                                       " (at 0 0 0) (effects (font (size 1.27 1.27))))"});
  }
}

TEST(KicadSymbol, Pins) {
  struct Case {
    Pin pin;
    std::string line;
  };
  // All pins share position, length, name and number, so the cases differ only in type, shape,
  // angle and visibility.
  auto pin = [](PinType type, PinShape shape, double angle) {
    Pin p;
    p.name = "N";
    p.number = "7";
    p.at = {-5.08, 2.54};
    p.angle = angle;
    p.length = 3.81;
    p.type = type;
    p.shape = shape;
    return p;
  };
  Pin hidden = pin(PinType::PowerIn, PinShape::Line, 0);
  hidden.visible = false;
  // A pin hides its own name or number by a font of size 0, which KiCad
  // does not draw.
  Pin nameless = pin(PinType::Input, PinShape::Line, 0);
  nameless.name_visible = false;
  Pin numberless = pin(PinType::Input, PinShape::Line, 0);
  numberless.number_visible = false;
  Pin barred = pin(PinType::OpenCollector, PinShape::InvertedClock, 0);
  barred.name = "CS/WR";
  barred.name_overbars = {{0, 2}, {3, 5}};
  const std::string tail =
      " (effects (font (size 1.27 1.27)))) (number \"7\" (effects (font (size 1.27 1.27)))))";
  // FallingEdgeClock is written edge_clock_high. Angles snap to the nearest quarter turn after
  // wrapping: -90 gives 270, 170 gives 180, and 314, 44 away from 270, gives 270. A hidden pin
  // writes (hide yes) before its name, and bars on the name become ~{...} markup.
  const Case cases[] = {
      {pin(PinType::Input, PinShape::Line, 0),
       "\t\t\t(pin input line (at -5.08 2.54 0) (length 3.81) (name \"N\"" + tail},
      {pin(PinType::TriState, PinShape::Inverted, 90),
       "\t\t\t(pin tri_state inverted (at -5.08 2.54 90) (length 3.81) (name \"N\"" + tail},
      {pin(PinType::Free, PinShape::ClockLow, -90),
       "\t\t\t(pin free clock_low (at -5.08 2.54 270) (length 3.81) (name \"N\"" + tail},
      {pin(PinType::NoConnect, PinShape::FallingEdgeClock, 170),
       "\t\t\t(pin no_connect edge_clock_high (at -5.08 2.54 180) (length 3.81) (name \"N\"" +
           tail},
      {pin(PinType::OpenEmitter, PinShape::NonLogic, 314),
       "\t\t\t(pin open_emitter non_logic (at -5.08 2.54 270) (length 3.81) (name \"N\"" + tail},
      {hidden,
       "\t\t\t(pin power_in line (at -5.08 2.54 0) (length 3.81) (hide yes) (name \"N\"" + tail},
      {nameless,
       "\t\t\t(pin input line (at -5.08 2.54 0) (length 3.81) (name \"N\" (effects (font "
       "(size 0 0)))) (number \"7\" (effects (font (size 1.27 1.27)))))"},
      {numberless,
       "\t\t\t(pin input line (at -5.08 2.54 0) (length 3.81) (name \"N\" (effects (font "
       "(size 1.27 1.27)))) (number \"7\" (effects (font (size 0 0)))))"},
      {barred, "\t\t\t(pin open_collector inverted_clock (at -5.08 2.54 0) (length 3.81) (name "
               "\"~{CS}/~{WR}\"" + tail},
  };
  for (const Case& c : cases) {
    Symbol s = named("P");
    s.pins.push_back(c.pin);
    EXPECT_EQ(body_lines(s, "P_1_1"), std::vector<std::string>{c.line}) << c.line;
  }
  // Where the symbol hides all names and numbers, a pin needs no hiding of
  // its own.
  Symbol bare = named("P");
  bare.pin_names_visible = bare.pin_numbers_visible = false;
  // Now the pin hides both its name and number. Since the symbol hides them all, the pin keeps
  // size 1.27.
  nameless.number_visible = false;
  bare.pins.push_back(nameless);
  EXPECT_EQ(body_lines(bare, "P_1_1"),
            std::vector<std::string>{
                "\t\t\t(pin input line (at -5.08 2.54 0) (length 3.81) (name \"N\"" + tail});
}

// Schematic lengths stored in steps of 2.54 nm: the step's noise goes, a
// pin that really lies 25 nm off the grid keeps its place.
TEST(KicadSymbol, LengthsLoseTheSourcesStepNoise) {
  Symbol s = named("P");
  // The step is 2.54 nm. 2.5400012 is 1000000.47 steps and 2.5399993 is 999999.72, so both round
  // to a million steps, 2.54. 12.699975 rounds to 4999990 steps, about 12.6999746, which prints as
  // 12.699975.
  s.length_step = 2.54e-6;
  Pin pin;
  pin.number = "1";
  pin.at = {12.699975, 2.5400012};
  pin.length = 2.5399993;
  s.pins.push_back(pin);
  // A default pin is passive with an empty name, and its length is stepped like its position.
  EXPECT_EQ(body_lines(s, "P_1_1"),
            std::vector<std::string>{
                "\t\t\t(pin passive line (at 12.699975 2.54 0) (length 2.54) (name \"\" (effects "
                "(font (size 1.27 1.27)))) (number \"1\" (effects (font (size 1.27 1.27)))))"});
}

TEST(KicadSymbol, UnitsAndBodyStylesAreSubSymbols) {
  Symbol s = named("Q_A");
  s.unit_count = 3;
  s.unit_names = {"left", "", "right"};
  s.has_alternate_body_style = true;
  auto add_line = [&](int unit, int style, double y) {
    s.graphics.push_back({graphic(Line{{0, y}, {1, y}}), unit, style});
  };
  add_line(2, 2, 1);
  add_line(0, 1, 2);
  add_line(1, 0, 3);
  add_line(0, 0, 4);
  add_line(-4, 7, 5);  // out of range: common to all units, alternate style
  Pin p;
  p.unit = 1;
  p.body_style = 1;
  s.pins.push_back(p);

  std::vector<std::string> subs;
  for (const std::string& line : lines_of(library_of(s)))
    if (line.starts_with("\t\t(symbol ")) subs.push_back(line);
  // Sub-symbols are ordered by unit, then style. Units 1 to 3 each get style 1 even when empty
  // (2_1, 3_1). Unit 0 and style 2 appear only where an item lands. An empty unit name writes no
  // unit_name.
  EXPECT_EQ(subs, (std::vector<std::string>{
                      "\t\t(symbol \"Q_A_0_0\"",
                      "\t\t(symbol \"Q_A_0_1\"",
                      "\t\t(symbol \"Q_A_0_2\"",
                      "\t\t(symbol \"Q_A_1_0\"",
                      "\t\t(symbol \"Q_A_1_1\" (unit_name \"left\")",
                      "\t\t(symbol \"Q_A_2_1\")",
                      "\t\t(symbol \"Q_A_2_2\"",
                      "\t\t(symbol \"Q_A_3_1\" (unit_name \"right\"))",
                  }));
  // body_lines can read Q_A_0_0 because its opening line carries no unit name; only the y=4 line
  // sits there.
  EXPECT_EQ(body_lines(s, "Q_A_0_0").size(), 1u);
  // Unit -4 with style 7 lands in unit 0, style 2.
  EXPECT_EQ(body_lines(s, "Q_A_0_2").at(0),
            "\t\t\t(polyline (pts (xy 0 5) (xy 1 5)) (stroke (width 0.254) (type default)) "
            "(fill (type none)))");

  // A broken unit count does not flood the file with empty units.
  s.unit_count = 1 << 30;
  // 2^30 empty sub-symbols of about twenty bytes each would run to gigabytes; a bound of 100000
  // bytes allows only a small file.
  EXPECT_LT(library_of(s).size(), 100000u);
}

}  // namespace
