// Broken and hostile files: every outcome is a library or an error, never
// a crash, a hang or memory far beyond the file's size.
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/floods.h"

namespace {

using namespace pinmorph::parts;
using fixture::eagle_library;

std::string sample_library() {
  return eagle_library(
      R"(<package name="SO8"><description>&lt;b&gt;SO&lt;/b&gt;</description>
<smd name="1" x="-2" y="0" dx="1" dy="0.6" layer="1" roundness="50" rot="R90"/>
<pad name="2" x="2" y="0" drill="0.8" shape="offset"/><hole x="0" y="3" drill="1"/>
<wire x1="0" y1="0" x2="1" y2="1" width="0.2" layer="21" curve="45"/>
<polygon width="0.1" layer="41"><vertex x="0" y="0" curve="30"/><vertex x="1" y="0"/><vertex x="1" y="1"/></polygon>
<text x="0" y="2" size="1" layer="25" rot="MR180">&gt;NAME</text></package>)",
      R"(<symbol name="S"><pin name="!A!@1" x="-5" y="0" length="short"/><pin name="B" x="5" y="0" rot="R180"/>
<circle x="0" y="0" radius="2" width="0.25" layer="94"/><text x="0" y="3" size="1.778" layer="95">&gt;NAME</text></symbol>)",
      R"(<deviceset name="D*?" prefix="U"><gates><gate name="G" symbol="S" x="0" y="0"/></gates>
<devices><device name="X" package="SO8"><connects><connect gate="G" pin="!A!@1" pad="1 2"/></connects>
<technologies><technology name="T"><attribute name="MPN" value="M"/></technology></technologies></device></devices></deviceset>)");
}

bool reads_or_fails_cleanly(std::string_view bytes) {
  pinmorph::Result<Library> lib = eagle::read_eagle_library(bytes);
  if (lib) return true;
  return !lib.error().message().empty();
}

TEST(Hostile, EveryPrefixReadsOrFailsAsMalformed) {
  const std::string xml = sample_library();
  ASSERT_EQ(fixture::read(xml).symbols.size(), 1u);
  // The root element closes only at the end.
  const std::size_t end = xml.rfind("</eagle>") + 8;
  for (std::size_t n = 0; n < end; ++n) {
    pinmorph::Result<Library> lib = eagle::read_eagle_library(std::string_view(xml).substr(0, n));
    ASSERT_FALSE(lib) << n;
    EXPECT_EQ(lib.error().message().rfind("malformed XML at line ", 0), 0u) << n;
  }
}

TEST(Hostile, CorruptedBytesNeverCrash) {
  const std::string xml = sample_library();
  std::uint64_t state = 42;
  auto next = [&] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  const char replacements[] = {'<', '>', '"', '/', '!', '@',  '?',
                               '*', ' ', '0', '-', 'e', '\0', '\xff'};
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = xml;
    for (int k = 0; k < 3; ++k)
      bytes[next() % bytes.size()] = replacements[next() % std::size(replacements)];
    ASSERT_TRUE(reads_or_fails_cleanly(bytes)) << i;
  }
}

TEST(Hostile, DeepNestingIsNoted) {
  const std::size_t depth = 200000;
  std::string nest;
  nest.reserve(depth * 8);
  for (std::size_t i = 0; i < depth; ++i) nest += "<a>";
  for (std::size_t i = 0; i < depth; ++i) nest += "</a>";
  Library lib = fixture::read(fixture::one_package(nest));
  ASSERT_EQ(lib.footprints.size(), 1u);
  EXPECT_TRUE(fixture::find_note(lib.footprints[0].log.notes, "a 1", "unknown element"));
  // Unclosed, it is malformed XML.
  EXPECT_EQ(eagle::read_eagle_library(std::string(depth, '<') + "a>")
                .error()
                .message()
                .rfind("malformed XML", 0),
            0u);
}

TEST(Hostile, HugeValuesKeepNotesShort) {
  const std::string huge(20 << 20, '7'), long_value(1 << 20, '8');
  std::string elements;
  elements.reserve(huge.size() + 3 * long_value.size() + 200);
  for (std::string_view piece :
       {std::string_view("<smd name=\""), std::string_view(huge), std::string_view("\" x=\""),
        std::string_view(long_value),
        std::string_view("\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\" odd=\""),
        std::string_view(long_value),
        std::string_view("\"/><text x=\"0\" y=\"0\" size=\"1\" layer=\"21\">"),
        std::string_view(long_value), std::string_view("</text>")})
    elements += piece;
  Library lib = fixture::read(fixture::one_package(elements));
  ASSERT_EQ(lib.footprints.size(), 1u);
  const Footprint& fp = lib.footprints[0];
  EXPECT_TRUE(fp.pads.empty());  // x is no number within 10 m
  ASSERT_EQ(fp.texts.size(), 1u);
  EXPECT_EQ(fp.texts[0].text.size(), long_value.size());
  ASSERT_FALSE(fp.log.notes.empty());
  for (const Note& n : fp.log.notes) {
    EXPECT_LT(n.item.size(), 400u);
    EXPECT_LT(shown_reason(n).size(), 400u);
  }
}

// Work grows with the file, whatever refers to what: many devices naming a
// big package, many connects; and texts made to be searched again and again
// (a description of nothing but "<") with device sets of many gates whose
// symbols are missing, named in many devices. These are the largest sizes
// of benchmarks/floods_bench.cpp, which measures their time against size;
// here they are read whole within the test's time limit.
TEST(Hostile, CrossReferencesAreAllRead) {
  const int n = 40000;
  Library lib = fixture::read(testsupport::eagle_cross_references(n));
  ASSERT_EQ(lib.footprints.size(), 1u);
  EXPECT_EQ(lib.footprints[0].pads.size(), static_cast<std::size_t>(n));
  // Device X and the n devices each give a symbol, or a failure once the
  // repeated pads pass the model's budget.
  EXPECT_EQ(lib.symbols.size() + lib.failures.size(), static_cast<std::size_t>(n) + 1);
  ASSERT_FALSE(lib.symbols.empty());
  // One pin per connected pad, in the order of the connects.
  const auto& pins = lib.symbols[0].pins;
  ASSERT_EQ(pins.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(pins.front().number, "0");
  EXPECT_EQ(pins[n / 2].number, std::to_string(n / 2));
  EXPECT_EQ(pins.back().number, std::to_string(n - 1));
}

TEST(Hostile, DescriptionsAndGatesAreAllRead) {
  const int n = 32000;
  Library lib = fixture::read(testsupport::eagle_descriptions_and_gates(n));
  ASSERT_EQ(lib.footprints.size(), 1u);
  EXPECT_EQ(lib.footprints[0].description.size(), static_cast<std::size_t>(3 * n - 1));
}

}  // namespace
