/*
 * Drives eagle::convert on small EAGLE XML texts and compares the KiCad footprint and symbol texts
 * it returns byte for byte. Helpers build the expected footprint header, symbol head, pin lines
 * and tail, so each case states only the lines it is about. Other helpers wrap a single element in
 * a minimal package or symbol. The cases cover pad and line mapping, the body rectangle derived
 * from pin positions, pin lengths, rotations and numbers, escaping, and inputs the converter
 * rejects or skips.
 */
#include <gtest/gtest.h>

#include <string>

#include "eagle.h"

namespace eagle {
namespace {

// A small library: one transistor package and symbol, a second package that
// must not be read, and a device connecting the pins to pads.
const char* const kLibrary = R"(<?xml version="1.0" encoding="utf-8"?>
<eagle version="9.6.2">
<drawing>
<library>
<packages>
<package name="SOT23">
<wire x1="-1.4" y1="0.6" x2="1.4" y2="0.6" width="0.127" layer="21"/>
<wire x1="-1.4" y1="-0.6" x2="1.4" y2="-0.6" width="0" layer="51"/>
<wire x1="0" y1="0" x2="1" y2="1" width="0.2" layer="1"/>
<smd name="1" x="-0.95" y="-1.1" dx="0.6" dy="0.7" layer="1"/>
<smd name="2" x="0.95" y="-1.1" dx="0.6" dy="0.7" layer="1" rot="R90" roundness="25"/>
<pad name="3" x="0" y="1.1" drill="0.8"/>
</package>
<package name="OTHER">
<smd name="9" x="5" y="5" dx="1" dy="1" layer="1"/>
</package>
</packages>
<symbols>
<symbol name="TRANS">
<wire x1="-2.54" y1="2.54" x2="2.54" y2="2.54" width="0.254" layer="94"/>
<pin name="B" x="-7.62" y="0" length="short"/>
<pin name="C" x="2.54" y="5.08" length="middle" rot="R270"/>
<pin name="E" x="2.54" y="-5.08" visible="pad" length="point" rot="R90"/>
</symbol>
</symbols>
<devicesets>
<deviceset name="T">
<gates><gate name="G$1" symbol="TRANS" x="0" y="0"/></gates>
<devices><device name="" package="SOT23">
<connects>
<connect gate="G$1" pin="B" pad="1"/>
<connect gate="G$1" pin="C" pad="3"/>
<connect gate="G$1" pin="E" pad="2"/>
</connects>
</device></devices>
</deviceset>
</devicesets>
</library>
</drawing>
</eagle>
)";

// Expected first lines of a footprint named `name`. (attr smd) appears whatever pads follow, the
// reference sits at y -3, and the value, which repeats the name, sits at y 3.
std::string header(const std::string& name) {
  return "(footprint \"" + name +
         "\" (version 20221018) (generator tarnel-pinmorph) (layer \"F.Cu\")\n"
         "  (attr smd)\n"
         "  (fp_text reference \"REF**\" (at 0 -3) (layer \"F.SilkS\") (effects (font (size 1 "
         "1) (thickness 0.15))))\n"
         "  (fp_text value \"" +
         name + "\" (at 0 3) (layer \"F.Fab\") (effects (font (size 1 1) (thickness 0.15))))\n";
}

// Reports a conversion error as a test failure but returns empty texts, so the calling test goes
// on to report its mismatches. The part name defaults to T1.
KicadTexts must_convert(const std::string& text, const std::string& name = "T1") {
  pinmorph::Result<KicadTexts> r = convert(text, name);
  if (!r) ADD_FAILURE() << r.error().alternate();
  return r ? *r : KicadTexts{};
}

// Places the package elements directly under the root, with no drawing or library element between.
std::string package(const std::string& body) {
  return "<eagle><packages><package name=\"P\">" + body + "</package></packages></eagle>";
}

// `rest` follows the symbols element and carries device and connect elements that set pin numbers.
std::string symbol(const std::string& body, const std::string& rest = "") {
  return "<eagle><symbols><symbol name=\"S\">" + body + "</symbol></symbols>" + rest + "</eagle>";
}

TEST(Convert, WholeLibrary) {
  KicadTexts t = must_convert(kLibrary);
  // Traced from kLibrary, EAGLE y is negated, so smd 1 at y -1.1 is written at 1.1000. Smd 2 has
  // roundness 25, giving roundrect_rratio 0.125, and rot R90 gives the angle 90. Pad 3 has drill
  // 0.8 and no diameter, so its size is 0.8 + 0.5 = 1.3. The wire on layer 1 yields nothing. The
  // other two wires keep document order, and the one with width 0 takes 0.120.
  EXPECT_EQ(t.footprint,
            header("T1") +
                "  (pad \"1\" smd rect (at -0.9500 1.1000) (size 0.6000 0.7000) (layers \"F.Cu\" "
                "\"F.Paste\" \"F.Mask\"))\n"
                "  (pad \"2\" smd roundrect (at 0.9500 1.1000 90) (size 0.6000 0.7000) (layers "
                "\"F.Cu\" \"F.Paste\" \"F.Mask\") (roundrect_rratio 0.125))\n"
                "  (pad \"3\" thru_hole circle (at 0.0000 -1.1000) (size 1.3000 1.3000) (drill "
                "0.8000) (layers \"*.Cu\" \"*.Mask\"))\n"
                "  (fp_line (start -1.4000 -0.6000) (end 1.4000 -0.6000) (stroke (width 0.127) "
                "(type solid)) (layer \"F.SilkS\"))\n"
                "  (fp_line (start -1.4000 0.6000) (end 1.4000 0.6000) (stroke (width 0.120) "
                "(type solid)) (layer \"F.Fab\"))\n"
                ")\n");
  // Symbol coordinates keep EAGLE's y. The rectangle's x runs from the least pin x plus 2.54
  // (-7.62 gives -5.08) to the greatest minus 2.54 (2.54 gives 0.00). Its y runs from the greatest
  // pin y plus 2.54 (7.62) to the least minus 2.54 (-7.62). Reference and value lie 1.27 further
  // out, at 8.89 and -8.89, and the pin numbers are the connected pads.
  EXPECT_EQ(t.symbol,
            "(kicad_symbol_lib (version 20211014) (generator tarnel-pinmorph)\n"
            "  (symbol \"T1\" (in_bom yes) (on_board yes)\n"
            "    (property \"Reference\" \"U\" (at 0 8.89 0) (effects (font (size 1.27 1.27))))\n"
            "    (property \"Value\" \"T1\" (at 0 -8.89 0) (effects (font (size 1.27 1.27))))\n"
            "    (symbol \"T1_1_1\"\n"
            "      (rectangle (start -5.08 7.62) (end 0.00 -7.62) (stroke (width 0.254) (type "
            "default)) (fill (type background)))\n"
            "      (pin bidirectional line (at -7.620 0.000 0) (length 2.54)\n"
            "        (name \"B\" (effects (font (size 1.27 1.27)))) (number \"1\" (effects (font "
            "(size 1.27 1.27)))))\n"
            "      (pin bidirectional line (at 2.540 5.080 270) (length 5.08)\n"
            "        (name \"C\" (effects (font (size 1.27 1.27)))) (number \"3\" (effects (font "
            "(size 1.27 1.27)))))\n"
            "      (pin bidirectional line (at 2.540 -5.080 90) (length 0.00)\n"
            "        (name \"E\" (effects (font (size 1.27 1.27)))) (number \"2\" (effects (font "
            "(size 1.27 1.27)))))\n"
            "    )\n"
            "  )\n"
            ")\n");
}

TEST(Convert, RootIsRequired) {
  // The root is matched by its exact lowercase element name. Empty text, a library without a root
  // and an uppercase root all fail with the same message.
  for (const char* text : {"", "<packages><package name=\"A\"></package></packages>",
                           "<EAGLE version=\"9\"></EAGLE>"}) {
    SCOPED_TRACE(text);
    pinmorph::Result<KicadTexts> r = convert(text, "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().alternate(), "not an EAGLE/Fusion .lbr (no <eagle> root)");
  }
}

TEST(Convert, MissingPackageOrSymbolGivesEmptyTexts) {
  // Empty packages and symbols elements give empty texts rather than an error.
  KicadTexts t = must_convert("<eagle><packages></packages><symbols></symbols></eagle>");
  EXPECT_EQ(t.footprint, "");
  EXPECT_EQ(t.symbol, "");
  // An empty package still makes the header and the closing parenthesis.
  EXPECT_EQ(must_convert(package("<circle x=\"0\" y=\"0\" radius=\"1\" layer=\"21\"/>")).footprint,
            header("T1") + ")\n");
}

TEST(Convert, FootprintLines) {
  struct Case {
    const char* element;
    const char* line;  // empty: no line
  };
  // Worked rules follow. Because y is negated, y 0 prints as -0.0000. A roundness r above 0 gives
  // a roundrect with ratio r/200, so 25 gives 0.125; a negative r gives a plain rect. "MR" reads
  // like "R", and R0 omits the angle. A missing name, a missing dy or a dy with units drops the
  // pad. A pad without a diameter gets drill 0.6 and size 1.1, and pad shape and rot are ignored.
  // Layers 21 and 22 map to F.SilkS, 51 and 52 to F.Fab, and other layers drop the wire. Widths of
  // zero, negative or missing become 0.120.
  const Case cases[] = {
      {R"(<smd name="1" x="1.5" y="0" dx="0.6" dy="0.7" roundness="25"/>)",
       R"(  (pad "1" smd roundrect (at 1.5000 -0.0000) (size 0.6000 0.7000) (layers "F.Cu" "F.Paste" "F.Mask") (roundrect_rratio 0.125)))"},
      {R"(<smd name="1" x="1.5" y="0" dx="0.6" dy="0.7" rot="R90"/>)",
       R"(  (pad "1" smd rect (at 1.5000 -0.0000 90) (size 0.6000 0.7000) (layers "F.Cu" "F.Paste" "F.Mask")))"},
      {R"(<smd name="A" x="0" y="-1" dx="1" dy="1" rot="MR45.5" roundness="100"/>)",
       R"(  (pad "A" smd roundrect (at 0.0000 1.0000 45.5) (size 1.0000 1.0000) (layers "F.Cu" "F.Paste" "F.Mask") (roundrect_rratio 0.500)))"},
      {R"(<smd name="A" x="0" y="0" dx="1" dy="1" roundness="-5" rot="R0"/>)",
       R"(  (pad "A" smd rect (at 0.0000 -0.0000) (size 1.0000 1.0000) (layers "F.Cu" "F.Paste" "F.Mask")))"},
      {R"(<smd name="A" x="0.00004" y="-0.00004" dx="1" dy="1" rot="R-90"/>)",
       R"(  (pad "A" smd rect (at 0.0000 0.0000 -90) (size 1.0000 1.0000) (layers "F.Cu" "F.Paste" "F.Mask")))"},
      {R"(<smd name="A" x="-0.00001" y="0" dx="1" dy="1"/>)",
       R"(  (pad "A" smd rect (at -0.0000 -0.0000) (size 1.0000 1.0000) (layers "F.Cu" "F.Paste" "F.Mask")))"},
      {R"(<smd x="0" y="0" dx="1" dy="1"/>)", ""},
      {R"(<smd name="1" x="0" y="0" dx="1"/>)", ""},
      {R"(<smd name="1" x="0" y="0" dx="1" dy="1mm"/>)", ""},
      {R"(<pad name="1" x="1" y="2"/>)",
       R"(  (pad "1" thru_hole circle (at 1.0000 -2.0000) (size 1.1000 1.1000) (drill 0.6000) (layers "*.Cu" "*.Mask")))"},
      {R"(<pad name="1" x="1" y="2" drill="1" diameter="1.8" shape="square" rot="R45"/>)",
       R"(  (pad "1" thru_hole circle (at 1.0000 -2.0000) (size 1.8000 1.8000) (drill 1.0000) (layers "*.Cu" "*.Mask")))"},
      {R"(<pad x="1" y="2"/>)", ""},
      {R"(<pad name="1" x="1"/>)", ""},
      {R"(<wire x1="0" y1="0" x2="1" y2="-1" width="0" layer="21"/>)",
       R"(  (fp_line (start 0.0000 -0.0000) (end 1.0000 1.0000) (stroke (width 0.120) (type solid)) (layer "F.SilkS")))"},
      {R"(<wire x1="0" y1="0" x2="1" y2="0" width="-1" layer="22" curve="90"/>)",
       R"(  (fp_line (start 0.0000 -0.0000) (end 1.0000 -0.0000) (stroke (width 0.120) (type solid)) (layer "F.SilkS")))"},
      {R"(<wire x1="0" y1="0" x2="1" y2="0" width="0.2" layer="52"/>)",
       R"(  (fp_line (start 0.0000 -0.0000) (end 1.0000 -0.0000) (stroke (width 0.200) (type solid)) (layer "F.Fab")))"},
      {R"(<wire x1="0" y1="0" x2="1" y2="0" layer="51"/>)",
       R"(  (fp_line (start 0.0000 -0.0000) (end 1.0000 -0.0000) (stroke (width 0.120) (type solid)) (layer "F.Fab")))"},
      {R"(<wire x1="0" y1="0" x2="1" y2="0" width="0.2" layer="1"/>)", ""},
      {R"(<wire x1="0" y1="0" x2="1" y2="0" width="0.2" layer="25"/>)", ""},
      {R"(<wire x1="0" y1="0" x2="1" y2="0" width="0.2" layer="27"/>)", ""},
      {R"(<wire x1="0" y1="0" x2="1" y2="0" width="0.2" layer=" 21"/>)", ""},
      {R"(<wire x1="0" y1="0" x2="1" y2="0" width="0.2"/>)", ""},
      {R"(<wire x1="0" y1="0" x2="1" width="0.2" layer="21"/>)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    std::string want = header("T1");
    // An empty expected line means the element yields nothing, leaving just the header and the
    // closing parenthesis.
    if (*c.line) want += std::string(c.line) + "\n";
    EXPECT_EQ(must_convert(package(c.element)).footprint, want + ")\n");
  }
}

TEST(Convert, FootprintOrdersSmdThenThroughHoleThenLinesAndReadsTheFirstPackageOnly) {
  std::string text =
      "<eagle><packages><package name=\"A\">"
      "<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" layer=\"21\"/>"
      "<pad name=\"P\" x=\"0\" y=\"0\"/>"
      "<smd name=\"S\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\"/>"
      "</package><package name=\"B\"><smd name=\"X\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\"/>"
      "</package></packages></eagle>";
  std::string fp = must_convert(text).footprint;
  // The positions found in the text show the order: surface pads, then through-hole pads, then
  // lines, whatever order the package lists them in.
  std::size_t smd = fp.find("(pad \"S\""), tht = fp.find("(pad \"P\""), line = fp.find("(fp_line");
  ASSERT_NE(smd, std::string::npos);
  ASSERT_NE(tht, std::string::npos);
  ASSERT_NE(line, std::string::npos);
  EXPECT_LT(smd, tht);
  EXPECT_LT(tht, line);
  // Pad X appears only in the second package, which must not be read.
  EXPECT_EQ(fp.find("\"X\""), std::string::npos);
}

// Expected symbol start: ref_y and value_y are the reference and value heights, and rect is the
// rectangle's start and end exactly as the converter writes them.
std::string symbol_head(const std::string& name, const char* ref_y, const char* value_y,
                        const char* rect) {
  return "(kicad_symbol_lib (version 20211014) (generator tarnel-pinmorph)\n"
         "  (symbol \"" +
         name +
         "\" (in_bom yes) (on_board yes)\n"
         "    (property \"Reference\" \"U\" (at 0 " +
         ref_y +
         " 0) (effects (font (size 1.27 1.27))))\n"
         "    (property \"Value\" \"" +
         name + "\" (at 0 " + value_y +
         " 0) (effects (font (size 1.27 1.27))))\n"
         "    (symbol \"" +
         name +
         "_1_1\"\n"
         "      (rectangle " +
         rect + " (stroke (width 0.254) (type default)) (fill (type background)))\n";
}

// Expected lines for one pin, written as bidirectional line. `at` holds x, y and angle, and the
// number follows the name.
std::string pin_lines(const char* at, const char* length, const std::string& name,
                      const std::string& number) {
  return std::string("      (pin bidirectional line (at ") + at + ") (length " + length +
         ")\n        (name \"" + name + "\" (effects (font (size 1.27 1.27)))) (number \"" +
         number + "\" (effects (font (size 1.27 1.27)))))\n";
}

// Closes the unit, the symbol and the library.
const char* const kSymbolTail = "    )\n  )\n)\n";

TEST(Convert, SymbolBodyFromPinPoints) {
  // Pins at (-7.62, 2.54) and (7.62, -2.54) give x from -5.08 to 5.08 and y from 5.08 to -5.08,
  // with reference and value at 6.35 and -6.35. A pin without a length takes 5.08, and "long"
  // takes 7.62.
  std::string text = symbol(R"(<pin name="1" x="-7.62" y="2.54" length="long"/>)"
                            R"(<pin name="2" x="7.62" y="-2.54" rot="R180"/>)");
  EXPECT_EQ(must_convert(text).symbol,
            symbol_head("T1", "6.35", "-6.35", "(start -5.08 5.08) (end 5.08 -5.08)") +
                pin_lines("-7.620 2.540 0", "7.62", "1", "1") +
                pin_lines("7.620 -2.540 180", "5.08", "2", "2") + kSymbolTail);
  // One pin: left lies right of right, written as computed.
  EXPECT_EQ(must_convert(symbol(R"(<pin name="A" x="-7.62" y="0" length="short"/>)")).symbol,
            symbol_head("T1", "3.81", "-3.81", "(start -5.08 2.54) (end -10.16 -2.54)") +
                pin_lines("-7.620 0.000 0", "2.54", "A", "A") + kSymbolTail);
}

TEST(Convert, PinLengthsAndRotations) {
  struct Case {
    const char* attrs;
    const char* at;
    const char* length;
  };
  // Lengths are point 0, short 2.54, middle 5.08 and long 7.62; any other word, matched by case,
  // falls back to 5.08. The angle is the number after the R, with an M prefix dropped. It is
  // parsed as a floating value, so 1e3 gives 1000 and NaN is written as NaN.
  const Case cases[] = {
      {R"(length="point")", "0.000 0.000 0", "0.00"},
      {R"(length="short" rot="R180")", "0.000 0.000 180", "2.54"},
      {R"(length="middle" rot="MR90")", "0.000 0.000 90", "5.08"},
      {R"(length="long" rot="R-45")", "0.000 0.000 -45", "7.62"},
      {R"(length="Long")", "0.000 0.000 0", "5.08"},
      {R"(rot="R1e3")", "0.000 0.000 1000", "5.08"},
      {R"(rot="RNaN")", "0.000 0.000 NaN", "5.08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    std::string text = symbol(std::string(R"(<pin name="A" x="0" y="0" )") + c.attrs + "/>");
    EXPECT_EQ(must_convert(text).symbol,
              symbol_head("T1", "3.81", "-3.81", "(start 2.54 2.54) (end -2.54 -2.54)") +
                  pin_lines(c.at, c.length, "A", "A") + kSymbolTail);
  }
}

TEST(Convert, PinNumbersComeFromTheLastConnectInTheDocument) {
  // Pins are matched to connects by pin name alone and the gate is not checked. A pad list such as
  // "4 5" is kept whole. A later connect for the same pin overrides an earlier one, even in
  // another device. A pin with no connect takes its own name as its number.
  std::string text = symbol(R"(<pin name="A" x="0" y="0"/><pin name="B" x="0" y="0"/>)"
                            R"(<pin name="C" x="0" y="0"/>)",
                            R"(<device><connect gate="G" pin="A" pad="1"/>)"
                            R"(<connect gate="G" pin="B" pad="4 5"/></device>)"
                            R"(<device><connect gate="G" pin="A" pad="2"/></device>)");
  std::string s = must_convert(text).symbol;
  EXPECT_NE(s.find("(name \"A\" (effects (font (size 1.27 1.27)))) (number \"2\""),
            std::string::npos);
  EXPECT_NE(s.find("(name \"B\" (effects (font (size 1.27 1.27)))) (number \"4 5\""),
            std::string::npos);
  EXPECT_NE(s.find("(name \"C\" (effects (font (size 1.27 1.27)))) (number \"C\""),
            std::string::npos);
}

TEST(Convert, SymbolWithoutUsablePinsIsEmpty) {
  // A pin is dropped when it has no name, no x, or a non-numeric y. A symbol with no pins left,
  // with only wires, or with only elements whose names merely begin with pin gives an empty symbol
  // text.
  for (const char* body :
       {"", R"(<pin x="0" y="0"/>)", R"(<pin name="A" y="0"/>)",
        R"(<pin name="A" x="0" y="zero"/>)", R"(<wire x1="0" y1="0" x2="1" y2="1" layer="94"/>)",
        R"(<pins name="A" x="0" y="0"/>)"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(must_convert(symbol(body)).symbol, "");
  }
  // A symbol that is never closed is no symbol.
  EXPECT_EQ(must_convert("<eagle><symbol name=\"S\"><pin name=\"A\" x=\"0\" y=\"0\"/>").symbol, "");
}

// Texts between double quotes are escaped for KiCad; pin names and numbers
// first trade double quotes for apostrophes.
TEST(Convert, QuotedTextsAreEscaped) {
  // Names hold backslashes and an entity, and the connect sets the number of pin D\Q to 1\2.
  std::string text =
      "<eagle><packages><package name=\"P\">"
      "<smd name=\"A\\1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\"/><pad name=\"B\\2\" x=\"0\" y=\"0\"/>"
      "</package></packages><symbols><symbol name=\"S\">"
      "<pin name=\"D\\Q\" x=\"0\" y=\"0\"/><pin name=\"&quot;\" x=\"0\" y=\"0\"/>"
      "</symbol></symbols><connect pin=\"D\\Q\" pad=\"1\\2\"/></eagle>";
  const std::string name = "my \"best\" part\\v2";
  // Each backslash is doubled and each double quote gains a backslash.
  const std::string esc = "my \\\"best\\\" part\\\\v2";
  KicadTexts t = must_convert(text, name);
  EXPECT_EQ(t.footprint,
            header(esc) +
                "  (pad \"A\\\\1\" smd rect (at 0.0000 -0.0000) (size 1.0000 1.0000) (layers "
                "\"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
                "  (pad \"B\\\\2\" thru_hole circle (at 0.0000 -0.0000) (size 1.1000 1.1000) "
                "(drill 0.6000) (layers \"*.Cu\" \"*.Mask\"))\n"
                ")\n");
  // The entity &quot; is not decoded, so it passes through unchanged as both name and number.
  EXPECT_EQ(t.symbol, symbol_head(esc, "3.81", "-3.81", "(start 2.54 2.54) (end -2.54 -2.54)") +
                          pin_lines("0.000 0.000 0", "5.08", "D\\\\Q", "1\\\\2") +
                          pin_lines("0.000 0.000 0", "5.08", "&quot;", "&quot;") + kSymbolTail);
}

TEST(Convert, PlainNamesAreWrittenUnchanged) {
  // Parentheses, spaces and a non-ASCII letter need no escaping and reach every place the name is
  // written.
  KicadTexts t = must_convert(kLibrary, "Q-1 (SOT) ä");
  EXPECT_EQ(t.footprint.rfind("(footprint \"Q-1 (SOT) ä\" ", 0), 0u);
  EXPECT_NE(t.footprint.find("(fp_text value \"Q-1 (SOT) ä\" "), std::string::npos);
  EXPECT_NE(t.symbol.find("  (symbol \"Q-1 (SOT) ä\" "), std::string::npos);
  EXPECT_NE(t.symbol.find("(property \"Value\" \"Q-1 (SOT) ä\" "), std::string::npos);
  EXPECT_NE(t.symbol.find("(symbol \"Q-1 (SOT) ä_1_1\"\n"), std::string::npos);
}

}  // namespace
}  // namespace eagle
