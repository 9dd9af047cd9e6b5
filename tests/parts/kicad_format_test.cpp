/*
 * Checks the text helpers the KiCad writers build on: number and angle formatting, string quoting,
 * overbar markup, the choice between arc and chord, and field name deduplication. Each test feeds
 * a table of inputs through one helper and compares the exact output, printing the input when they
 * differ.
 */
#include "pinmorph/parts/kicad_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace pinmorph::parts;

// Values keep six decimals with trailing zeros dropped, so 1.2345675 gives 1.234568. -4e-7 rounds
// to zero and loses its sign, and NaN and infinity both print 0.
TEST(KicadFormat, NumbersRoundToMicrometresWithoutNegativeZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, std::string> cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {-4e-7, "0"},
      {1.27, "1.27"},
      {-2.54, "-2.54"},
      {0.1 + 0.2, "0.3"},
      {1.2345675, "1.234568"},
      {1.0000004, "1"},
      {123456.789, "123456.789"},
      {nan, "0"},
      {inf, "0"},
      {1e12, "1000000000000"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(kicad_number(value), text) << value;
}

// Angles land in [0, 360): -90 gives 270 and 720.5 gives 0.5. 359.9999999 rounds to a full turn
// and prints as 0.
TEST(KicadFormat, AnglesReduceToOneTurn) {
  const std::pair<double, std::string> cases[] = {
      {0, "0"},       {90, "90"},     {-90, "270"},          {360, "0"},
      {720.5, "0.5"}, {-0.0, "0"},    {359.9999999, "0"},    {-1e-9, "0"},
      {45.25, "45.25"}, {std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(kicad_angle(value), text) << value;
}

// Quote, backslash, LF and CR are escaped, NUL is dropped and tab stays raw. An invalid byte is
// replaced, while a valid multi-byte sequence is kept as it is.
TEST(KicadFormat, QuotedStringsEscapeWhatKicadsReaderNeeds) {
  const std::pair<std::string, std::string> cases[] = {
      {"R1", R"("R1")"},
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {"two\nlines", R"("two\nlines")"},
      {"cr\r\n", R"("cr\r\n")"},
      {std::string("nul\0gone", 8), R"("nulgone")"},
      {"tab\tkept", "\"tab\tkept\""},
      {"\xC3\xA4", "\"\xC3\xA4\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
      {std::string("\xFF\"\\\n\0\r", 6), "\"\xEF\xBF\xBD\\\"\\\\\\n\\r\""},
      {"a longer plain run, then a quote\"", R"("a longer plain run, then a quote\"")"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(kicad_quoted(text), quoted) << text;
}

// A bar past the end, an empty bar, or a bar overlapping the one before is skipped whole rather
// than clamped.
TEST(KicadFormat, OverbarsBecomeMarkup) {
  struct Case {
    std::string text;
    std::vector<Overbar> bars;
    std::string expected;
  };
  const Case cases[] = {
      {"RESET", {{0, 5}}, "~{RESET}"},
      {"CS/WR", {{0, 2}, {3, 5}}, "~{CS}/~{WR}"},
      {"A", {}, "A"},
      {"EN", {{0, 9}}, "EN"},            // past the end
      {"ABC", {{1, 1}}, "ABC"},          // empty
      {"ABCD", {{0, 2}, {1, 3}}, "~{AB}CD"},  // overlapping the one before
  };
  for (const Case& c : cases) EXPECT_EQ(overbar_markup(c.text, c.bars), c.expected) << c.text;
}

// A false result means the arc is written as its chord.
TEST(KicadFormat, ArcsTooFlatOrTooLargeForKicadBecomeChords) {
  ASSERT_TRUE(kicad_arc_mid({1, 0}, {0, 1}, 90));
  EXPECT_FALSE(kicad_arc_mid({0, 0}, {0, 0}, 90));        // no circle
  EXPECT_FALSE(kicad_arc_mid({0, 0}, {1, 0}, 1e-6));      // bulge below 1e-6 mm
  EXPECT_FALSE(kicad_arc_mid({0, 0}, {100, 0}, 0.5));     // radius over 1 m
  EXPECT_TRUE(kicad_arc_mid({0, 0}, {100, 0}, 10));
}

// Names clash case-insensitively, so "value" collides with the reserved "Value" and becomes
// value_2. An empty name becomes "Field". A suffixed name that clashes again gets a further
// suffix: mpn_2 meets MPN_2 and becomes mpn_2_2.
TEST(KicadFormat, FieldNamesStayUniqueAndClearOfReservedOnes) {
  std::vector<Field> fields;
  for (const char* name : {"MPN", "value", "MPN", "", "mpn_2", "Field"})
    fields.push_back({.name = name, .value = "", .visible = false, .at = {}, .layer = {},
                      .style = {}});
  EXPECT_EQ(kicad_field_names(fields, {"Reference", "Value"}),
            (std::vector<std::string>{"MPN", "value_2", "MPN_2", "Field", "mpn_2_2",
                                      "Field_2"}));
}

}  // namespace
