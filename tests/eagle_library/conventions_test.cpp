// EAGLE's conventions for orientations, texts, names and descriptions.
#include "conventions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace eagle::library;
using pinmorph::parts::HAlign;
using pinmorph::parts::Overbar;
using pinmorph::parts::TextStyle;
using pinmorph::parts::VAlign;

TEST(Rotation, ReadsSpinMirrorAndAngle) {
  struct Case {
    const char* text;
    double angle;
    bool mirror, spin;
  } cases[] = {
      {"R0", 0, false, false},       {"R90", 90, false, false},   {"MR180", 180, true, false},
      {"SR45.5", 45.5, false, true}, {"SMR270", 270, true, true}, {"MSR10", 10, true, true},
      {"R360", 0, false, false},     {"R-90", 270, false, false}, {"R720.5", 0.5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Rotation> r = parse_rotation(c.text);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->angle, c.angle);
    EXPECT_EQ(r->mirror, c.mirror);
    EXPECT_EQ(r->spin, c.spin);
  }
  for (const char* bad : {"", "R", "90", "XR90", "R9O", "RR90", "MR", "Rinf", "Rnan", "R1e300"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_rotation(bad));
  }
}

// EAGLE keeps texts readable from the front or the right (or the left with
// verticaltext="down"), turning the others by 180 degrees about their
// anchor, which moves the alignment to the opposite corner. A board text
// that is mirrored reads from the bottom side; a schematic text only has
// its place mirrored.
TEST(Text, OrientationKeepsTextsReadable) {
  struct Case {
    const char* rot;
    const char* align;
    TextPlace place;
    VerticalText vertical;
    double rotation;
    bool mirrored;
    HAlign h;
    VAlign v;
  } cases[] = {
      {"R0", "bottom-left", TextPlace::Board, VerticalText::Up, 0, false, HAlign::Left,
       VAlign::Bottom},
      {"R90", "bottom-left", TextPlace::Board, VerticalText::Up, 90, false, HAlign::Left,
       VAlign::Bottom},
      {"R180", "bottom-left", TextPlace::Board, VerticalText::Up, 0, false, HAlign::Right,
       VAlign::Top},
      {"R270", "top-center", TextPlace::Board, VerticalText::Up, 90, false, HAlign::Center,
       VAlign::Bottom},
      {"R190", "center", TextPlace::Board, VerticalText::Up, 10, false, HAlign::Center,
       VAlign::Center},
      {"SR180", "bottom-left", TextPlace::Board, VerticalText::Up, 180, false, HAlign::Left,
       VAlign::Bottom},
      {"R90", "bottom-left", TextPlace::Board, VerticalText::Down, 270, false, HAlign::Right,
       VAlign::Top},
      {"R270", "bottom-left", TextPlace::Board, VerticalText::Down, 270, false, HAlign::Left,
       VAlign::Bottom},
      // Read from below: the angle seen from the top runs the other way.
      {"MR10", "top-right", TextPlace::Board, VerticalText::Up, 350, true, HAlign::Right,
       VAlign::Top},
      {"MR180", "bottom-left", TextPlace::Board, VerticalText::Up, 0, true, HAlign::Right,
       VAlign::Top},
      {"SMR10", "top-right", TextPlace::Board, VerticalText::Up, 350, true, HAlign::Right,
       VAlign::Top},
      // In a schematic the text's box is mirrored, its glyphs stay readable.
      {"MR0", "bottom-left", TextPlace::Schematic, VerticalText::Up, 0, false, HAlign::Right,
       VAlign::Bottom},
      {"MR90", "bottom-left", TextPlace::Schematic, VerticalText::Up, 90, false, HAlign::Left,
       VAlign::Top},
      {"MR270", "bottom-right", TextPlace::Schematic, VerticalText::Up, 90, false, HAlign::Left,
       VAlign::Bottom},
      {"R180", "center-left", TextPlace::Schematic, VerticalText::Up, 0, false, HAlign::Right,
       VAlign::Center},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rot) + " " + c.align);
    TextStyle style;
    orient_text(style, *parse_rotation(c.rot), *parse_alignment(c.align), c.place, c.vertical);
    EXPECT_EQ(style.rotation, c.rotation);
    EXPECT_EQ(style.mirrored, c.mirrored);
    EXPECT_EQ(style.h_align, c.h);
    EXPECT_EQ(style.v_align, c.v);
  }
  EXPECT_FALSE(parse_alignment("middle"));
  EXPECT_FALSE(parse_alignment("top-middle"));
  EXPECT_FALSE(parse_alignment("center-"));
}

TEST(Text, ExclamationMarksDrawOverbars) {
  struct Case {
    const char* eagle;
    const char* shown;
    std::vector<Overbar> bars;
  } cases[] = {
      {"RESET", "RESET", {}},
      {"!RESET", "RESET", {{0, 5}}},
      {"!EN!/SD", "EN/SD", {{0, 2}}},
      {"A/!B!/!C", "A/B/C", {{2, 3}, {4, 5}}},
      {"WAIT\\!", "WAIT!", {}},
      {"!!X", "X", {}},
      {"!", "", {}},
      {"\xC3\xA4!\xC3\xB6!", "\xC3\xA4\xC3\xB6", {{2, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eagle);
    DisplayText d = display_text(c.eagle);
    EXPECT_EQ(d.text, c.shown);
    EXPECT_EQ(d.overbars, c.bars);
  }
}

TEST(Names, PinNamesDropTheirSuffixAndPartsCombineTheirNames) {
  EXPECT_EQ(shown_pin_name("GND@2"), "GND");
  EXPECT_EQ(shown_pin_name("A@B@C"), "A");
  EXPECT_EQ(shown_pin_name("VCC"), "VCC");
  EXPECT_EQ(shown_pin_name("@1"), "");

  struct Case {
    const char* deviceset;
    const char* device;
    const char* technology;
    const char* name;
  } cases[] = {
      {"74*00?", "N", "LS", "74LS00N"},
      {"74*00", "N", "LS", "74LS00N"},
      {"R-?", "0603", "", "R-0603"},
      {"R-?", "0603", "X", "R-0603X"},  // the technology first, then the variant
      {"LED", "", "", "LED"},
      {"CAP*", "", "", "CAP"},
      {"A?B?", "1", "", "A1B1"},
      {"*-*", "", "?", "-"},           // "?" of the technology taken by the device too
      {"X*", "D", "?", "XD"},
      {"X", "D", "T?", "XTD"},         // an appended technology's "?" still counts
      {"**", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartName name = PartNames(c.deviceset).name(c.device, c.technology);
    EXPECT_EQ(name.text, c.name);
    EXPECT_FALSE(name.shortened());
  }
}

// EAGLE's rule spelled out the plain way, building the whole name.
std::string whole_part_name(const std::string& deviceset, const std::string& device,
                            const std::string& technology) {
  auto replace = [](const std::string& text, char c, const std::string& by) {
    std::string out;
    for (char t : text) out += t == c ? by : std::string(1, t);
    return out;
  };
  std::string name = deviceset.find('*') != std::string::npos ? replace(deviceset, '*', technology)
                                                               : deviceset + technology;
  return name.find('?') != std::string::npos ? replace(name, '?', device) : name + device;
}

TEST(Names, PartNamesAreMeasuredBeforeAndCutAtTheLimit) {
  // Every device set name of up to three characters from "*", "?", "a"
  // and "é" (two bytes, to cut inside), every device and technology name
  // of up to two, at several limits.
  const std::vector<std::string> pieces = {"*", "?", "a", "\xC3\xA9"};
  std::vector<std::string> names = {""};
  for (std::size_t from = 0, length = 0; length < 3; ++length) {
    const std::size_t to = names.size();
    for (std::size_t i = from; i < to; ++i)
      for (const std::string& p : pieces) names.push_back(names[i] + p);
    from = to;
  }
  const std::vector<std::string> short_names(names.begin(), names.begin() + 1 + 4 + 16);
  for (const std::string& set : names) {
    PartNames parts(set);
    for (const std::string& device : short_names)
      for (const std::string& tech : short_names) {
        const std::string whole = whole_part_name(set, device, tech);
        for (std::size_t limit : {std::size_t{0}, std::size_t{3}, std::size_t{8}, kLongestPartName}) {
          SCOPED_TRACE(set + " | " + device + " | " + tech + " | " + std::to_string(limit));
          const PartName name = parts.name(device, tech, limit);
          ASSERT_EQ(name.full_size, whole.size());
          if (whole.size() <= limit) {
            ASSERT_EQ(name.text, whole);
            continue;
          }
          // Cut at a character: the start of the whole name, then "...",
          // the technology and the device when they fit in half the limit.
          ASSERT_LE(name.text.size(), limit);
          const std::string tail = "..." + tech + device;
          const bool tailed = tail.size() * 2 <= limit;
          const std::size_t head = name.text.size() - (tailed ? tail.size() : 0);
          ASSERT_GE(head + 1, limit - (tailed ? tail.size() : 0));  // half a letter less at most
          ASSERT_EQ(whole.compare(0, head, name.text, 0, head), 0);
          ASSERT_NE(static_cast<unsigned char>(whole[head]) & 0xC0, 0x80);
          if (tailed) {
            ASSERT_EQ(name.text.substr(head), tail);
          }
        }
      }
  }
}

TEST(Names, HugePartNamesAreMeasuredNotMade) {
  // 1000 "*" by a technology of 1000 "?" by a device of 1000 bytes: a name
  // of a billion bytes, of which only the kept part is made.
  PartNames parts(std::string(1000, '*'));
  const PartName name = parts.name(std::string(1000, 'D'), std::string(1000, '?'));
  EXPECT_EQ(name.full_size, 1000u * 1000u * 1000u);
  EXPECT_EQ(name.text, std::string(kLongestPartName - 3 - 48 - 48, 'D') + "..." +
                           std::string(48, '?') + std::string(48, 'D'));
  EXPECT_TRUE(name.shortened());
}

TEST(Description, BecomesPlainText) {
  struct Case {
    const char* eagle;
    const char* plain;
  } cases[] = {
      {"Plain text", "Plain text"},
      {"  line one  \n\n\n  line two \n", "line one\n\nline two"},
      {"<b>Header</b><p>Some <i>words</i>\nwrapped\nhere</p>", "Header\nSome words wrapped here"},
      {"<b>PIN HEADER</b><br>2.54 mm", "PIN HEADER\n2.54 mm"},
      {"<b>a &lt; b &amp;&amp; c &gt; d &#176;C &#x3A9; &nbsp;x &unknown; &</b>",
       "a < b && c > d \xC2\xB0"
       "C \xCE\xA9  x &unknown; &"},  // &nbsp; keeps its space
      {"5 &lt; 6", "5 &lt; 6"},       // plain text shows entities as they are
      {"<p>one</p><p>two</p>", "one\n\ntwo"},
      {"<ul><li>a</li><li>b</li></ul>", "a\nb"},
      {"<author>Created by librarian@cadsoft.de</author>", "Created by librarian@cadsoft.de"},
      {"x < 5 and y > 3", "x < 5 and y > 3"},  // no tag: plain text
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eagle);
    EXPECT_EQ(plain_text(c.eagle), c.plain);
  }
}

}  // namespace
