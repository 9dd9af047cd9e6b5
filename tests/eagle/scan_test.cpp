#include "scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace eagle {
namespace {

TEST(Block, FirstElementThroughFirstClosingTag) {
  const std::string doc =
      "<eagle><packages><package name=\"A\">a</package><package name=\"B\">b</package>"
      "</packages></eagle>";
  EXPECT_EQ(block(doc, "package"), "<packages><package name=\"A\">a</package>");

  struct Case {
    const char* text;
    const char* name;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"<eagle></eagle>", "symbol", std::nullopt},
      {"<symbol name=\"s\"><pin/>", "symbol", std::nullopt},  // never closed
      // The closing marker needs ">" right after the name.
      {"<packages></packages>", "package", std::nullopt},
      {"<packages></packages><x/></package>", "package", "<packages></packages><x/></package>"},
      // The closing marker is searched from the opening one on.
      {"</symbol><symbol>s</symbol>", "symbol", "<symbol>s</symbol>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<std::string_view> got = block(c.text, c.name);
    EXPECT_EQ(got.has_value(), c.want.has_value());
    if (got && c.want) {
      EXPECT_EQ(*got, *c.want);
    }
  }
}

TEST(Block, IsAViewIntoTheText) {
  const std::string doc = "xx<symbol>y</symbol>zz";
  std::optional<std::string_view> b = block(doc, "symbol");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->data(), doc.data() + 2);
}

TEST(Attr, LeftmostMatchWithoutLeftBoundary) {
  struct Case {
    const char* text;
    const char* name;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"<smd name=\"1\" dx=\"2\" x=\"3\"/>", "x", "2"},  // the tail of dx comes first
      {"<pin name=\"A\" x=\"-5.08\"/>", "x", "-5.08"},
      {"<pin pinname=\"P\" name=\"A\"/>", "name", "P"},
      {"<pin name=\"\"/>", "name", ""},
      {"<pin name='A'/>", "name", std::nullopt},
      {"<pin name = \"A\"/>", "name", std::nullopt},   // no space around "="
      {"<pin name=\"A&amp;B\"/>", "name", "A&amp;B"},  // entities stay raw
      {"<pin name=\"line\nbreak\"/>", "name", "line\nbreak"},
      {"<pin name=\"unclosed/>", "name", std::nullopt},
      {"<a x=\"1\"/><b x=\"2\"/>", "x", "1"},   // first in a larger text
      {"<a x1=\"5\"/>", "x.", "5"},             // the name is a pattern
      {"<a x=\"5\"/>", "x(", std::nullopt},     // and one that does not compile finds nothing
      {"<a n=\"1\"/>", "(m)?n", std::nullopt},  // the first group did not take part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.name);
    EXPECT_EQ(attr(c.text, c.name), c.want);
  }
}

TEST(Fattr, TrimsUnicodeWhiteSpaceThenReadsADecimalNumber) {
  struct Case {
    const char* value;
    std::optional<double> want;
  };
  const Case cases[] = {
      {" 1.5 ", 1.5},
      {"\t\n-2.54\r", -2.54},
      {"\xC2\xA0"
       "3\xE2\x80\x83",
       3},  // no-break space and em space
      {"1e3", 1000},
      {".5", 0.5},
      {"5.", 5},
      {"+7", 7},
      {"1,5", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"2mm", std::nullopt},
      {"0x10", std::nullopt},
      {"1_000", std::nullopt},
      {"-Infinity", -INFINITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fattr(std::string("<a v=\"") + c.value + "\"/>", "v"), c.want);
  }
  std::optional<double> nan = fattr("<a v=\"NaN\"/>", "v");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
  EXPECT_EQ(fattr("<a/>", "v"), std::nullopt);
}

TEST(RotDeg, DropsLeadingMirrorRotateSpinLetters) {
  struct Case {
    const char* tag;
    double want;
  };
  const Case cases[] = {
      {"<pin rot=\"R90\"/>", 90},
      {"<pin rot=\"MR180\"/>", 180},
      {"<pin rot=\"SR45.5\"/>", 45.5},
      {"<pin rot=\"RM90\"/>", 90},
      {"<pin rot=\"R-90\"/>", -90},
      {"<pin rot=\"R720\"/>", 720},  // not reduced
      {"<pin rot=\"90\"/>", 90},
      {"<pin rot=\"M\"/>", 0},
      {"<pin/>", 0},
      {"<pin rot=\"R 90\"/>", 0},  // no trimming
      {"<pin rot=\"X90\"/>", 0},
      {"<pin rot=\"r90\"/>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(rot_deg(c.tag), c.want);
  }
}

TEST(ConnectMap, LastConnectOfAPinWinsOverTheWholeText) {
  auto map = connect_map(
      "<device name=\"a\"><connect gate=\"G$1\" pin=\"A\" pad=\"1\"/>"
      "<connect gate=\"G$1\" pin=\"B\" pad=\"2 3\"/></device>"
      "<device name=\"b\"><connect gate=\"G$1\" pin=\"A\" pad=\"7\"/>"
      "<connect gate=\"G$1\" pin=\"C\"/>"  // no pad: nothing added
      "<connects pin=\"D\" pad=\"9\">"     // another tag name
      "<connect\ngate=\"G$2\"\npin=\"E\"\npad=\"5\"\n/></device>");
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map["A"], "7");
  EXPECT_EQ(map["B"], "2 3");
  EXPECT_EQ(map["E"], "5");
  EXPECT_FALSE(map.contains("C"));
  EXPECT_FALSE(map.contains("D"));
}

TEST(Xesc, EscapesAmpersandThenAngleBrackets) {
  EXPECT_EQ(xesc("a<b>&c"), "a&lt;b&gt;&amp;c");
  EXPECT_EQ(xesc("&lt;"), "&amp;lt;");
  EXPECT_EQ(xesc("\"q\" 'a'"), "\"q\" 'a'");
}

// The tag name must be followed by a Unicode word boundary; the match runs
// to the first ">" after it.
TEST(Elements, TagNameEndsAtAUnicodeWordBoundary) {
  struct Case {
    const char* text;
    const char* tag;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"<pin>", "pin", {"<pin>"}},
      {"<pin/>", "pin", {"<pin/>"}},
      {"<pin\nname=\"A\"\nx=\"1\">", "pin", {"<pin\nname=\"A\"\nx=\"1\">"}},
      {"<pins>", "pin", {}},
      {"<pin_a/>", "pin", {}},
      {"<pin7/>", "pin", {}},
      {"<pin\xC3\xA4 x=\"1\"/>", "pin", {}},                      // U+00E4, a letter
      {"<pin\xCC\x81/>", "pin", {}},                              // U+0301, a combining mark
      {"<pin\xD9\xA3/>", "pin", {}},                              // U+0663, a decimal digit
      {"<pin\xE2\x80\xBF/>", "pin", {}},                          // U+203F, connector punctuation
      {"<pin\xE2\x80\x8D/>", "pin", {}},                          // U+200D, a join control
      {"<pin\xE2\x92\xB6/>", "pin", {}},                          // U+24B6, circled A (alphabetic)
      {"<pin\xF0\x9F\x85\xB0/>", "pin", {}},                      // U+1F170, negative squared A
      {"<pin\xE2\x86\x92/>", "pin", {"<pin\xE2\x86\x92/>"}},      // U+2192, an arrow
      {"<pin\xC2\xA0x=\"1\">", "pin", {"<pin\xC2\xA0x=\"1\">"}},  // U+00A0, a space
      {"<pin", "pin", {}},
      {"<pin x=\"1\"", "pin", {}},
      {"<connects><connect pin=\"A\"/></connects>", "connect", {"<connect pin=\"A\"/>"}},
      // Successive matches do not overlap: the second "<pin" lies inside the
      // first match.
      {"<pin a=\"<pin b=\"1\"\">\"/><pin c/>", "pin", {"<pin a=\"<pin b=\"1\"\">", "<pin c/>"}},
      {"<smd/><pad/><smd a/>", "smd", {"<smd/>", "<smd a/>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string_view> got = elements(c.text, c.tag);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.want);
  }
}

TEST(Elements, TagEndingInANonWordCharacterNeedsAWordCharacterAfterIt) {
  EXPECT_EQ(elements("<a-b><a-> <a-\xC3\xA4>", "a-").size(), 2u);
  EXPECT_EQ(elements("<a-b><a->", "a-")[0], "<a-b>");
  // Characters special in patterns are taken literally.
  EXPECT_EQ(elements("<a.b x><aXb y>", "a.b").size(), 1u);
}

}  // namespace
}  // namespace eagle
