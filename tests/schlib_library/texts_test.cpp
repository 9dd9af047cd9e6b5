// Texts: labels and text frames, the designator, the parameters and the
// value, and how text bytes are decoded.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace schlib_library_test {
namespace {

// Size 10 is the default font: 1.4732 mm capitals.
TEST(Texts, LabelsKeepPlaceOrientationAndJustification) {
  // Location units are 0.254 mm each, so X=10 becomes 2.54 and Y=-5 becomes -1.27. Orientation
  // 0..2 gives rotations 0/90/180. FontID 2 has size 20, twice the default, so its capitals are 2
  // × 1.4732 = 2.9464 mm. A mirrored left justification turns into right.
  struct Case {
    const char* record;
    const char* want;
  } cases[] = {
      {"|RECORD=4|OwnerPartId=1|Location.X=10|Location.Y=-5|Text=IN",
       "text 'IN' at (2.54,-1.27) size1.4732 rot0 left/bottom u1/1"},
      {"|RECORD=4|OwnerPartId=1|Orientation=1|Justification=4|Text=C",
       "text 'C' at (0,0) size1.4732 rot90 center/center u1/1"},
      {"|RECORD=4|OwnerPartId=2|Orientation=2|Justification=8|Text=TR",
       "text 'TR' at (0,0) size1.4732 rot180 right/top u2/1"},
      // Mirrored texts hang from the other side of their anchor.
      {"|RECORD=4|OwnerPartId=1|Justification=3|IsMirrored=T|Text=M",
       "text 'M' at (0,0) size1.4732 rot0 right/center u1/1"},
      // Font 2 of the library's table: size 20, bold.
      {"|RECORD=4|OwnerPartId=1|FontID=2|Text=B", "text 'B' at (0,0) size2.9464 rot0 left/bottom bold u1/1"},
  };
  for (const auto& c : cases) {
    parts::Library lib = read(library(
        {component("P", concat({text("|RECORD=1|LibReference=P|PartCount=3|"), text(c.record)}))},
        "|HEADER=x|FontIdCount=2|Size1=10|FontName1=Times New Roman|Size2=20|Bold2=T|"));
    const parts::Symbol& s = lib.symbols.at(0);
    ASSERT_EQ(s.texts.size(), 1u) << c.record;
    EXPECT_EQ(show(s.texts[0]), c.want);
    EXPECT_TRUE(s.log.notes.empty()) << testing::PrintToString(notes(s));
  }
}

// The frame spans (0,0) to (40,20) units, which is (10.16,5.08) mm. "~1" becomes a line break and
// "~~" a single tilde. Texts hang from the frame's top edge. Only the record with ShowBorder=T
// adds a rectangle. The note without Alignment is centred at x = 20 units = 5.08 mm.
TEST(Texts, TextFramesBecomeTextsAndBorders) {
  parts::Symbol s = symbol_of(concat({
      text("|RECORD=28|OwnerPartId=1|Location.X=0|Location.Y=0|Corner.X=40|Corner.Y=20|"
           "Alignment=1|ShowBorder=T|Text=first~1second ~~ok"),
      text("|RECORD=209|OwnerPartId=1|Corner.X=40|Corner.Y=20|Text=centred"),
      text("|RECORD=4|OwnerPartId=1"),
      text("|RECORD=4|OwnerPartId=1|Text=gone|IsHidden=T"),
  }));
  EXPECT_EQ(s.texts.size(), 2u);
  EXPECT_EQ(show(s.texts.at(0)), "text 'first\nsecond ~ok' at (0,5.08) size1.4732 rot0 left/top u1/1");
  EXPECT_EQ(show(s.texts.at(1)), "text 'centred' at (5.08,5.08) size1.4732 rot0 center/top u1/1");
  EXPECT_EQ(shown(s.graphics), std::vector<std::string>{"rect (0,0)-(10.16,5.08) w0 fill none u1/1"});
  // Labels with no text and hidden labels are dropped, each with a note saying why.
  EXPECT_EQ(notes(s), (std::vector<std::string>{
                          "~ text frame (record 1): drawn as plain text: lines are not wrapped or "
                          "clipped to the frame",
                          "~ note (record 2): drawn as plain text: lines are not wrapped or "
                          "clipped to the frame",
                          "- label (record 3): it holds no text",
                          "- label (record 4): it is hidden",
                      }));
}

// Trailing ? or * characters are stripped to give the reference prefix. A text with nothing else
// left, such as "*" or "?", falls back to "U" with one note. J1 has nothing to strip and stays as
// it is.
TEST(Texts, DesignatorGivesTheReferencePrefix) {
  struct Case {
    const char* text;
    const char* prefix;
    bool noted;
  } cases[] = {{"U?", "U", false}, {"R?", "R", false}, {"RN??", "RN", false},
               {"U*", "U", false}, {"J1", "J1", false}, {"*", "U", true},
               {"?", "U", true}};
  for (const auto& c : cases) {
    parts::Symbol s = symbol_of(text(std::string("|RECORD=34|OwnerPartId=-1|Location.X=-5|"
                                                 "Location.Y=15|Name=Designator|Text=") + c.text));
    // Location (-5,15) units becomes (-1.27,3.81) mm. OwnerPartId=-1 attaches the designator to
    // the whole symbol.
    EXPECT_EQ(s.reference.value, c.prefix) << c.text;
    EXPECT_EQ(show(s.reference), std::string("Reference='") + c.prefix +
                                     "' at (-1.27,3.81) size1.4732 rot0 left/bottom");
    EXPECT_EQ(s.log.notes.size(), c.noted ? 1u : 0u) << c.text;
  }
}

TEST(Texts, ParametersBecomeTheValueAndFields) {
  parts::Symbol s = symbol_of(concat({
      text("|RECORD=41|OwnerPartId=-1|Location.X=5|Location.Y=-10|Text==Value|Name=Comment"),
      text("|RECORD=41|OwnerPartId=-1|IsHidden=T|Text=10k|Name=Value"),
      text("|RECORD=41|OwnerPartId=-1|IsHidden=T|Text=0603|Name=Package|Justification=6"),
      text("|RECORD=41|OwnerPartId=-1|IsHidden=T|Text=https://x/ds.pdf|Name=Datasheet"),
      text("|RECORD=41|OwnerPartId=-1|IsHidden=T|Text=a part|Name=Description"),
      text("|RECORD=41|OwnerPartId=-1|Text=mine|Name=Footprint"),
  }));
  // The Comment parameter "=Value" takes the Value parameter's text 10k. It keeps the Comment's
  // own place: (5,-10) units = (1.27,-2.54) mm.
  EXPECT_EQ(show(s.value), "Value='10k' at (1.27,-2.54) size1.4732 rot0 left/bottom");
  // The Datasheet parameter becomes the symbol's datasheet and does not appear among the fields
  // below.
  EXPECT_EQ(s.datasheet, "https://x/ds.pdf");
  std::vector<std::string> fields;
  for (const parts::Field& f : s.fields) fields.push_back(show(f));
  // The Value parameter is what the comment shows: no field of its own.
  EXPECT_EQ(fields, (std::vector<std::string>{
                        "Package='0603' at (0,0) size1.4732 rot0 left/top hidden",
                        "Description (parameter)='a part' at (0,0) size1.4732 rot0 left/bottom hidden",
                        "Footprint (parameter)='mine' at (0,0) size1.4732 rot0 left/bottom",
                    }));
  // Parameters named Description or Footprint collide with names already in use. They get the
  // suffix " (parameter)" and a note. Package keeps its name.
  EXPECT_EQ(notes(s), (std::vector<std::string>{
                          "~ parameter Description (record 5): renamed \"Description (parameter)\": "
                          "the name is taken",
                          "~ parameter Footprint (record 6): renamed \"Footprint (parameter)\": "
                          "the name is taken",
                      }));
}

// A comment starting with "=" is read as an expression. Names are matched regardless of case and
// surrounding spaces. + joins parts, quoted text is literal, and '' inside quotes gives one quote.
// If a name is unknown, a loop is found, a quote is left open, or two terms lack a +, the comment
// text is kept as is and noted.
TEST(Texts, ValuesNamingOtherParametersAreResolved) {
  struct Case {
    const char* comment;
    const char* want;
    bool noted;
  } cases[] = {
      {"plain", "plain", false},
      {"=Type", "IC op amp", false},
      {"= type ", "IC op amp", false},
      {"=Expr", "IC op amp, 5V, it's", false},
      {"=Type+' ('+Supply+')'", "IC op amp (5V)", false},
      {"=Nothing", "=Nothing", true},
      {"=Loop", "=Loop", true},
      {"=Type+'unterminated", "=Type+'unterminated", true},
      {"=Type Supply", "=Type Supply", true},
  };
  for (const auto& c : cases) {
    parts::Symbol s = symbol_of(concat({
        text(std::string("|RECORD=41|OwnerPartId=-1|Name=Comment|Text=") + c.comment),
        text("|RECORD=41|OwnerPartId=-1|Name=Type|Text=IC op amp"),
        text("|RECORD=41|OwnerPartId=-1|Name=Supply|Text=5V"),
        text("|RECORD=41|OwnerPartId=-1|Name=Expr|Text==Type + ', ' + Supply+', it''s'"),
        text("|RECORD=41|OwnerPartId=-1|Name=Loop|Text==Loop2"),
        text("|RECORD=41|OwnerPartId=-1|Name=Loop2|Text==Loop"),
    }));
    EXPECT_EQ(s.value.value, c.want) << c.comment;
    // Only the first note is checked for coming from the Comment parameter. Notes from other
    // parameters, such as the Loop pair, do not count.
    const bool comment_noted = !s.log.notes.empty() && s.log.notes[0].item.starts_with("parameter Comment");
    EXPECT_EQ(comment_noted, c.noted) << c.comment << testing::PrintToString(notes(s));
  }
}

// Without a Comment parameter, the value is "PART" and it is hidden.
TEST(Texts, WithoutCommentTheValueIsTheNameHidden) {
  parts::Symbol s = symbol_of(text("|RECORD=41|OwnerPartId=-1|Name=Other|Text=x"));
  EXPECT_EQ(s.value.value, "PART");
  EXPECT_FALSE(s.value.visible);
}

// A %UTF8%-prefixed copy of a key wins over the plain key. Otherwise bytes that are valid UTF-8
// stay as they are, and any other bytes are read as Windows-1252: 0xB0 becomes a degree sign, 0x80
// the euro sign, and 0x9F Y with diaeresis. The last case shows the prefix and key matched
// regardless of case.
TEST(Texts, DecodingPrefersUtf8CopiesThenUtf8ThenWindows1252) {
  struct Case {
    std::string record;
    std::string want;
  } cases[] = {
      {"|%UTF8%Text=-50\xC2\xB0" "C|Text=-50\xB0" "C", "-50\xC2\xB0" "C"},
      {"|Text=-50\xB0" "C", "-50\xC2\xB0" "C"},
      {"|Text=\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},
      {"|Text=\xE2\x84\xA6", "\xE2\x84\xA6"},  // valid UTF-8 stays
      {"|%utf8%TEXT=\xCE\xA9|TEXT=?", "\xCE\xA9"},
  };
  for (const auto& c : cases) {
    // Each case's keys come after Name=T. The only field produced is that parameter, whose value
    // is the decoded Text.
    parts::Symbol s = symbol_of(text("|RECORD=41|OwnerPartId=-1|Name=T" + c.record));
    ASSERT_EQ(s.fields.size(), 1u);
    EXPECT_EQ(s.fields[0].value, c.want) << c.record;
  }
}

}  // namespace
}  // namespace schlib_library_test
