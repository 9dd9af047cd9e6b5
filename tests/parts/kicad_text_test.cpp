/*
 * Checks the KiCad text helpers: kicad_escape puts a backslash before each backslash and double
 * quote and passes every other byte through, UTF-8 included. append_kicad_pin first turns double
 * quotes in a pin's name and number into apostrophes, and kicad_footprint_header escapes the name
 * both in the footprint line and in the value text.
 */
#include "pinmorph/kicad_text.h"

#include <gtest/gtest.h>

namespace pinmorph {
namespace {

TEST(KicadEscape, EscapesBackslashAndDoubleQuoteOnly) {
  EXPECT_EQ(kicad_escape("R1 'x' {} \xC3\xA4"), "R1 'x' {} \xC3\xA4");
  EXPECT_EQ(kicad_escape("a\"b"), "a\\\"b");
  EXPECT_EQ(kicad_escape("a\\b"), "a\\\\b");
  // A backslash followed by a quote, two bytes, comes out as four bytes, because each one gains a
  // single backslash.
  EXPECT_EQ(kicad_escape("\\\""), "\\\\\\\"");
}

TEST(KicadPin, QuotesBecomeApostrophesThenBackslashesAreEscaped) {
  std::string out;
  append_kicad_pin(out, "1.000 -2.000 90", "2.54", "A\"\\B", "1\"");
  EXPECT_EQ(out,
            "      (pin bidirectional line (at 1.000 -2.000 90) (length 2.54)\n"
            "        (name \"A'\\\\B\" (effects (font (size 1.27 1.27)))) (number \"1'\" (effects "
            "(font (size 1.27 1.27)))))\n");
}

TEST(KicadFootprintHeader, EscapesTheNameInBothPlaces) {
  EXPECT_EQ(kicad_footprint_header("a\"b", "gen"),
            "(footprint \"a\\\"b\" (version 20221018) (generator gen) (layer \"F.Cu\")\n"
            "  (attr smd)\n"
            "  (fp_text reference \"REF**\" (at 0 -3) (layer \"F.SilkS\") (effects (font (size 1 "
            "1) (thickness 0.15))))\n"
            "  (fp_text value \"a\\\"b\" (at 0 3) (layer \"F.Fab\") (effects (font (size 1 1) "
            "(thickness 0.15))))\n");
}

}  // namespace
}  // namespace pinmorph
