// KiCad footprint text from a footprint document: exact bytes.
#include <ostream>

#include <gtest/gtest.h>

#include "altium_pcblib.h"

namespace altium_pcblib {
namespace {

using json = nlohmann::json;

// The expected opening for a footprint named SOT-23. The name passed to to_kicad_mod fills both
// the footprint name and the value text, and the attr line stays smd even with through-hole pads,
// as the whole-footprint test shows.
const char* const kHeader =
    "(footprint \"SOT-23\" (version 20221018) (generator altium-pcblib) (layer \"F.Cu\")\n"
    "  (attr smd)\n"
    "  (fp_text reference \"REF**\" (at 0 -3) (layer \"F.SilkS\") (effects (font (size 1 1) "
    "(thickness 0.15))))\n"
    "  (fp_text value \"SOT-23\" (at 0 3) (layer \"F.Fab\") (effects (font (size 1 1) "
    "(thickness 0.15))))\n";

// The line written for a document holding the one pad `pad`.
std::string pad_line(const json& pad) {
  // Wraps the pad in a minimal document, then cuts off the fixed header and the closing ")\n" to
  // leave the pad line.
  std::string text = to_kicad_mod(json{{"pads", json::array({pad})}}, "SOT-23");
  std::string header = kHeader;
  // Any other shape comes back marked malformed with the whole text, so EXPECT_EQ fails and shows
  // it; the size check keeps the final substr in range.
  if (text.compare(0, header.size(), header) != 0 || text.size() < header.size() + 2 ||
      text.substr(text.size() - 2) != ")\n")
    return "<malformed: " + text + ">";
  return text.substr(header.size(), text.size() - header.size() - 2);
}

// module_name and _alternates are ignored: the name argument is used and only top-level pads are
// written. Coordinates use four decimals, so -0.999998 becomes -1.0000. Rotation 90 is written
// bare, rotation 0 is left out, and the drill appears only on the through-hole pad.
TEST(ToKicadMod, WholeFootprint) {
  json doc = {{"module_name", "ignored"},
              {"pads",
               {{{"number", "1"},
                 {"type", "smd"},
                 {"shape", "rect"},
                 {"at", {-1.25, 0.5, 90}},
                 {"size", {0.6, 1.2}},
                 {"layers", {"F.Cu", "F.Paste", "F.Mask"}},
                 {"drill", nullptr}},
                {{"number", "2"},
                 {"type", "thru_hole"},
                 {"shape", "circle"},
                 {"at", {1.27, -0.999998, 0.0}},
                 {"size", {1.524, 1.524}},
                 {"layers", {"*.Cu", "*.Paste", "*.Mask"}},
                 {"drill", {{"diameter", 0.8}, {"shape", "circle"}}}}}},
              {"_alternates", {{{"pads", {{{"number", "9"}}}}}}}};
  EXPECT_EQ(to_kicad_mod(doc, "SOT-23"),
            std::string(kHeader) +
                "  (pad \"1\" smd rect (at -1.2500 0.5000 90) (size 0.6000 1.2000) (layers "
                "\"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
                "  (pad \"2\" thru_hole circle (at 1.2700 -1.0000) (size 1.5240 1.5240) (drill "
                "0.8000) (layers \"*.Cu\" \"*.Paste\" \"*.Mask\"))\n"
                ")\n");
}

// A missing or non-array pads value, or a document that is not an object, gives just the header
// and the closing line.
TEST(ToKicadMod, NoPadsGivesHeaderAndClose) {
  for (const json& doc : {json{{"pads", json::array()}}, json::object(), json{{"pads", "x"}},
                          json(nullptr), json::array({1, 2})}) {
    SCOPED_TRACE(doc.dump());
    EXPECT_EQ(to_kicad_mod(doc, "SOT-23"), std::string(kHeader) + ")\n");
  }
}

// Double quotes and backslashes each get a backslash, parentheses and spaces stay, and an empty
// name still yields quoted empty strings.
TEST(ToKicadMod, NamesAreQuotedSafely) {
  struct Case {
    const char* name;
    const char* quoted;
  };
  const Case cases[] = {
      {"SOIC 8 (wide)", "SOIC 8 (wide)"},
      {"8\" reel", "8\\\" reel"},
      {"C:\\lib", "C:\\\\lib"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty object has no pads, so only the header and the closing parenthesis follow.
    std::string text = to_kicad_mod(json::object(), c.name);
    EXPECT_EQ(text, "(footprint \"" + std::string(c.quoted) +
                        "\" (version 20221018) (generator altium-pcblib) (layer \"F.Cu\")\n"
                        "  (attr smd)\n"
                        "  (fp_text reference \"REF**\" (at 0 -3) (layer \"F.SilkS\") (effects "
                        "(font (size 1 1) (thickness 0.15))))\n"
                        "  (fp_text value \"" +
                        c.quoted +
                        "\" (at 0 3) (layer \"F.Fab\") (effects (font (size 1 1) (thickness "
                        "0.15))))\n"
                        ")\n");
  }
}

// One pad and the single line expected for it.
struct LineCase {
  const char* what;
  json pad;
  const char* line;
};

// Lets googletest print the case name for a failing parameter.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class PadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PadLine, Written) { EXPECT_EQ(pad_line(GetParam().pad), GetParam().line); }

// The line for a pad with nothing usable: empty number, smd, rect, zero position and size, and the
// front layers. Each mistyped field falls back to its own default.
const char* const kDefaultLine =
    "  (pad \"\" smd rect (at 0.0000 0.0000) (size 0.0000 0.0000) (layers \"F.Cu\" \"F.Paste\" "
    "\"F.Mask\"))\n";

INSTANTIATE_TEST_SUITE_P(
    Pads, PadLine,
    ::testing::Values(
        LineCase{"notAnObject", 42, kDefaultLine},
        LineCase{"null", nullptr, kDefaultLine},
        LineCase{"emptyObject", json::object(), kDefaultLine},
        LineCase{"mistypedEverything",
                 {{"number", 1}, {"shape", 2}, {"type", true}, {"at", "0 0"}, {"size", 3},
                  {"layers", "F.Cu"}, {"drill", 0.3}},
                 kDefaultLine},
        LineCase{"rotationZero", {{"at", {1, 2, 0}}},
                 "  (pad \"\" smd rect (at 1.0000 2.0000) (size 0.0000 0.0000) (layers \"F.Cu\" "
                 "\"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"rotationNegativeZero", {{"at", {1, 2, -0.0}}},
                 "  (pad \"\" smd rect (at 1.0000 2.0000) (size 0.0000 0.0000) (layers \"F.Cu\" "
                 "\"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"rotationHalf", {{"at", {1, 2, 45.5}}},
                 "  (pad \"\" smd rect (at 1.0000 2.0000 45.5) (size 0.0000 0.0000) (layers "
                 "\"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"rotationNegative", {{"at", {1, 2, -90}}},
                 "  (pad \"\" smd rect (at 1.0000 2.0000 -90) (size 0.0000 0.0000) (layers "
                 "\"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"rotationSmall", {{"at", {1, 2, 0.0001}}},
                 "  (pad \"\" smd rect (at 1.0000 2.0000 0.0001) (size 0.0000 0.0000) (layers "
                 "\"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"rotationUnsignedInteger", {{"at", {1u, 2, 180u}}},
                 "  (pad \"\" smd rect (at 1.0000 2.0000 180) (size 0.0000 0.0000) (layers "
                 "\"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"atSingleElement", {{"at", {3.5}}},
                 "  (pad \"\" smd rect (at 3.5000 0.0000) (size 0.0000 0.0000) (layers \"F.Cu\" "
                 "\"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"atMixedElements", {{"at", {"1", 2, nullptr}}, {"size", {nullptr, 0.5}}},
                 "  (pad \"\" smd rect (at 0.0000 2.0000) (size 0.0000 0.5000) (layers \"F.Cu\" "
                 "\"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"roundingAndNegativeZero", {{"at", {-0.00004, 0.999998}}, {"size", {0.00005, 1}}},
                 "  (pad \"\" smd rect (at -0.0000 1.0000) (size 0.0001 1.0000) (layers \"F.Cu\" "
                 "\"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"thruHoleDrill",
                 {{"number", "1"}, {"type", "thru_hole"}, {"shape", "circle"},
                  {"drill", {{"diameter", 0.8}}}},
                 "  (pad \"1\" thru_hole circle (at 0.0000 0.0000) (size 0.0000 0.0000) (drill "
                 "0.8000) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"thruHoleNoDrill", {{"type", "thru_hole"}, {"drill", nullptr}},
                 "  (pad \"\" thru_hole rect (at 0.0000 0.0000) (size 0.0000 0.0000) (drill "
                 "0.6000) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"thruHoleTextDiameter", {{"type", "thru_hole"}, {"drill", {{"diameter", "1"}}}},
                 "  (pad \"\" thru_hole rect (at 0.0000 0.0000) (size 0.0000 0.0000) (drill "
                 "0.6000) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"},
        LineCase{"smdIgnoresDrill", {{"type", "smd"}, {"drill", {{"diameter", 0.8}}}},
                 kDefaultLine},
        LineCase{"otherTypeIsSmd", {{"type", "THRU_HOLE"}, {"drill", {{"diameter", 0.8}}}},
                 kDefaultLine},
        LineCase{"layersThrough", {{"layers", {"*.Cu", "*.Paste", "*.Mask"}}},
                 "  (pad \"\" smd rect (at 0.0000 0.0000) (size 0.0000 0.0000) (layers \"*.Cu\" "
                 "\"*.Paste\" \"*.Mask\"))\n"},
        LineCase{"layersEmpty", {{"layers", json::array()}}, kDefaultLine},
        LineCase{"layersOnlyNonStrings", {{"layers", {1, nullptr}}}, kDefaultLine},
        LineCase{"layersMixed", {{"layers", {1, "B.Cu", nullptr, "", "B.Mask"}}},
                 "  (pad \"\" smd rect (at 0.0000 0.0000) (size 0.0000 0.0000) (layers \"B.Cu\" "
                 "\"\" \"B.Mask\"))\n"},
        LineCase{"quotesAndBackslashes",
                 {{"number", "A\"1\\"}, {"layers", {"F.\"Cu", "In\\1"}}},
                 "  (pad \"A\\\"1\\\\\" smd rect (at 0.0000 0.0000) (size 0.0000 0.0000) (layers "
                 "\"F.\\\"Cu\" \"In\\\\1\"))\n"},
        LineCase{"utf8Designator", {{"number", "\xC2\xB5" "1"}, {"shape", "oval"}},
                 "  (pad \"\xC2\xB5" "1\" smd oval (at 0.0000 0.0000) (size 0.0000 0.0000) (layers "
                 "\"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace altium_pcblib
