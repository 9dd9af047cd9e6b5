// The generated KiCad box symbol, checked on exact text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "altium_schlib.h"

namespace altium_schlib {
namespace {

using nlohmann::json;

// x and y are json values so cases can pass floats, huge unsigned numbers or other types.
json pin(json x, json y, const char* name, const char* number) {
  return json{{"x", std::move(x)}, {"y", std::move(y)}, {"name", name}, {"number", number}};
}

json doc_with(std::vector<json> pins) {
  return json{{"module_name", "M"}, {"pins", std::move(pins)}};
}

// The pin lines of a symbol text, reduced to "x y angle name number".
std::vector<std::string> pin_rows(const std::string& text) {
  // For each pin, takes the text after "(at " up to ')' as "x y angle", then the first name and
  // number after it. The next search starts at p + 1, so each pin is found once.
  std::vector<std::string> rows;
  const std::string at = "(pin bidirectional line (at ";
  for (std::size_t p = text.find(at); p != std::string::npos; p = text.find(at, p + 1)) {
    std::size_t start = p + at.size();
    std::string pos = text.substr(start, text.find(')', start) - start);
    std::size_t name = text.find("(name \"", start) + 7;
    std::size_t number = text.find("(number \"", start) + 9;
    rows.push_back(pos + " " + text.substr(name, text.find("\" (effects", name) - name) + " " +
                   text.substr(number, text.find("\" (effects", number) - number));
  }
  return rows;
}

// Pins on opposite sides at the same height share one row at y 1.27. The left pin's end is at
// -19.05 - 5.08 = -24.13 with angle 0; the right pin mirrors it at 24.13 with angle 180.
TEST(ToKicadSym, WorkedExample) {
  json doc = doc_with({pin(-30, 10, "A", "1"), pin(30, 10, "B", "2")});
  EXPECT_EQ(to_kicad_sym(doc, "X"),
            "(kicad_symbol_lib (version 20211014) (generator altium-schlib)\n"
            "  (symbol \"X\" (in_bom yes) (on_board yes)\n"
            "    (property \"Reference\" \"U\" (at 0 5.08 0) (effects (font (size 1.27 1.27))))\n"
            "    (property \"Value\" \"X\" (at 0 -5.08 0) (effects (font (size 1.27 1.27))))\n"
            "    (symbol \"X_1_1\"\n"
            "      (rectangle (start -19.05 3.81) (end 19.05 -3.81) (stroke (width 0.254) "
            "(type default)) (fill (type background)))\n"
            "      (pin bidirectional line (at -24.13 1.27 0) (length 5.08)\n"
            "        (name \"A\" (effects (font (size 1.27 1.27)))) (number \"1\" (effects "
            "(font (size 1.27 1.27)))))\n"
            "      (pin bidirectional line (at 24.13 1.27 180) (length 5.08)\n"
            "        (name \"B\" (effects (font (size 1.27 1.27)))) (number \"2\" (effects "
            "(font (size 1.27 1.27)))))\n"
            "    )\n"
            "  )\n"
            ")\n");
}

TEST(ToKicadSym, NoPinsGivesEmptyBoxOfOneRow) {
  const std::string want =
      "(kicad_symbol_lib (version 20211014) (generator altium-schlib)\n"
      "  (symbol \"E\" (in_bom yes) (on_board yes)\n"
      "    (property \"Reference\" \"U\" (at 0 5.08 0) (effects (font (size 1.27 1.27))))\n"
      "    (property \"Value\" \"E\" (at 0 -5.08 0) (effects (font (size 1.27 1.27))))\n"
      "    (symbol \"E_1_1\"\n"
      "      (rectangle (start -19.05 3.81) (end 19.05 -3.81) (stroke (width 0.254) "
      "(type default)) (fill (type background)))\n"
      "    )\n"
      "  )\n"
      ")\n";
  // The symbol name comes from the second argument; module_name "M" does not show up. A missing
  // pins array, an empty one, a non-array value or a null document all give the same one-row box.
  EXPECT_EQ(to_kicad_sym(json{{"module_name", "M"}}, "E"), want);
  EXPECT_EQ(to_kicad_sym(doc_with({}), "E"), want);
  EXPECT_EQ(to_kicad_sym(json{{"pins", "not an array"}}, "E"), want);
  EXPECT_EQ(to_kicad_sym(json(nullptr), "E"), want);
}

TEST(ToKicadSym, BoxAndPropertiesFollowLongerSide) {
  // Three left pins given bottom first: written top to bottom.
  std::string text = to_kicad_sym(
      doc_with({pin(-1, -10, "C", "3"), pin(-1, 10, "A", "1"), pin(-1, 0, "B", "2")}), "S");
  // With three rows the properties move out to 7.62, and the box edge to 6.35. Against the one-row
  // 5.08 and 3.81, that is 1.27 more per added row.
  EXPECT_NE(text.find("(property \"Reference\" \"U\" (at 0 7.62 0)"), std::string::npos);
  EXPECT_NE(text.find("(property \"Value\" \"S\" (at 0 -7.62 0)"), std::string::npos);
  EXPECT_NE(text.find("(rectangle (start -19.05 6.35) (end 19.05 -6.35)"), std::string::npos);
  // Rows are sorted by descending y, so C, A, B in the document come out as A, B, C. The top row
  // is at 1.27 times the row count (3.81), and each next row is 2.54 lower.
  EXPECT_EQ(pin_rows(text), (std::vector<std::string>{"-24.13 3.81 0 A 1", "-24.13 1.27 0 B 2",
                                                      "-24.13 -1.27 0 C 3"}));
}

TEST(ToKicadSym, SidesAndOrder) {
  struct Case {
    const char* label;
    std::vector<json> pins;
    std::vector<std::string> rows;
  } cases[] = {
      {"equal y keeps document order",
       {pin(-5, 0, "P", "1"), pin(-5, 7, "T", "0"), pin(-5, 0, "Q", "2"), pin(-5, 0, "R", "3")},
       {"-24.13 5.08 0 T 0", "-24.13 2.54 0 P 1", "-24.13 0.00 0 Q 2", "-24.13 -2.54 0 R 3"}},
      {"one left, three right: left level with first right",
       {pin(10, 1, "R1", "1"), pin(10, 3, "R0", "2"), pin(-10, -50, "L0", "3"),
        pin(10, -1, "R2", "4")},
       {"-24.13 3.81 0 L0 3", "24.13 3.81 180 R0 2", "24.13 1.27 180 R1 1",
        "24.13 -1.27 180 R2 4"}},
      {"left pins first, in any document order",
       {pin(1, 0, "R", "1"), pin(-1, 0, "L", "2")},
       {"-24.13 1.27 0 L 2", "24.13 1.27 180 R 1"}},
      {"x 0 is a right pin", {pin(0, 0, "Z", "1")}, {"24.13 1.27 180 Z 1"}},
      {"floating-point x is a right pin", {pin(-3.0, 0, "F", "1")}, {"24.13 1.27 180 F 1"}},
      {"missing x is a right pin", {json{{"y", 0}, {"name", "M"}, {"number", "1"}}},
       {"24.13 1.27 180 M 1"}},
      {"floating-point and huge unsigned y count as 0",
       {pin(-1, 0.5, "F", "1"), pin(-1, 1, "I", "2"),
        pin(-1, json(std::uint64_t{1} << 63), "U", "3"), pin(-1, -1, "N", "4")},
       {"-24.13 5.08 0 I 2", "-24.13 2.54 0 F 1", "-24.13 0.00 0 U 3", "-24.13 -2.54 0 N 4"}},
      {"64-bit y values compare as integers",
       {pin(-1, INT64_MIN, "LOW", "1"), pin(-1, INT64_MAX, "HIGH", "2")},
       {"-24.13 2.54 0 HIGH 2", "-24.13 0.00 0 LOW 1"}},
      {"non-object entries are right pins without texts", {json(5)}, {"24.13 1.27 180  "}},
      {"middle row of an even side is 0.00",
       {pin(-1, 2, "A", "1"), pin(-1, 1, "B", "2")},
       {"-24.13 2.54 0 A 1", "-24.13 0.00 0 B 2"}},
  };
  // The cases check that equal y keeps document order, and that each side starts at the top row. A
  // pin counts as left only when x is a negative integer. A non-integer y (0.5, or 2^63 as
  // unsigned) counts as 0, and INT64_MIN and INT64_MAX compare without overflow. A non-object
  // entry gives a right pin with an empty name and number, hence the two trailing spaces.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(pin_rows(to_kicad_sym(doc_with(c.pins), "S")), c.rows);
  }
}

TEST(ToKicadSym, PinNamesAndNumbers) {
  struct Case {
    const char* label;
    json entry;
    const char* name;
    const char* number;
  } cases[] = {
      {"overbar", pin(-1, 0, "R\\S\\T\\", "1"), "~{RST}", "1"},
      {"overbar with quote", pin(-1, 0, "A\\\"B\\", "1"), "~{A'B}", "1"},
      {"quote in name", pin(-1, 0, "say \"hi\"", "1"), "say 'hi'", "1"},
      {"quote in number", pin(-1, 0, "A", "1\""), "A", "1'"},
      {"backslash in number escaped", pin(-1, 0, "A", "1\\2"), "A", "1\\\\2"},
      {"missing texts", json{{"x", -1}, {"y", 0}}, "", ""},
      {"texts of other types", json{{"x", -1}, {"y", 0}, {"name", 7}, {"number", nullptr}}, "", ""},
  };
  // In a name, a backslash after a character marks that character as overbarred, and the marked
  // run becomes ~{...}. Double quotes in names and numbers turn into single quotes, even inside an
  // overbar. A backslash in a number is doubled. A text that is missing or not a string is written
  // empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string text = to_kicad_sym(doc_with({c.entry}), "S");
    std::string want = std::string("        (name \"") + c.name +
                       "\" (effects (font (size 1.27 1.27)))) (number \"" + c.number +
                       "\" (effects (font (size 1.27 1.27)))))\n";
    EXPECT_NE(text.find(want), std::string::npos) << text;
  }
}

TEST(ToKicadSym, SymbolNameEscapedInAllThreePlaces) {
  // The symbol name is escaped differently from pin texts: a quote becomes \" and a backslash is
  // doubled. The escaped name must appear in the outer symbol, the Value property, and the "_1_1"
  // unit.
  const std::pair<const char*, const char*> cases[] = {
      {"A\"B", "A\\\"B"}, {"C\\D", "C\\\\D"}, {"plain name", "plain name"}};
  for (auto [name, escaped] : cases) {
    SCOPED_TRACE(name);
    std::string text = to_kicad_sym(doc_with({}), name);
    const std::string e(escaped);
    EXPECT_NE(text.find("  (symbol \"" + e + "\" (in_bom yes)"), std::string::npos) << text;
    EXPECT_NE(text.find("(property \"Value\" \"" + e + "\" (at 0"), std::string::npos) << text;
    EXPECT_NE(text.find("    (symbol \"" + e + "_1_1\"\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace altium_schlib
