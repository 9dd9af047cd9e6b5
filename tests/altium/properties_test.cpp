// "|KEY=value|" property texts and Altium's 8-bit strings.
#include "pinmorph/altium/properties.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace pinmorph::altium;
using namespace std::string_literals;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Calls next_property until it returns nullopt; next_property advances `pos` itself.
Pairs pairs(std::string_view text) {
  Pairs out;
  std::size_t pos = 0;
  while (const std::optional<Property> p = next_property(text, pos)) out.emplace_back(p->key, p->value);
  return out;
}

// Parts are split at '|', and the key ends at the first '='. A part without '=' is dropped, while
// blanks, case, repeats, empty keys and NUL bytes are kept unchanged.
TEST(Properties, SplitsAtBarsAndFirstEquals) {
  struct Case {
    const char* label;
    std::string text;
    Pairs want;
  } cases[] = {
      {"usual record", "|RECORD=1|Name=R1", {{"RECORD", "1"}, {"Name", "R1"}}},
      {"part before the first bar", "A=1|B=2", {{"A", "1"}, {"B", "2"}}},
      {"empty text", "", {}},
      {"bars only", "|||", {}},
      {"part without equals skipped", "|JUNK|A=1", {{"A", "1"}}},
      {"later equals belong to the value", "|A=b=c", {{"A", "b=c"}}},
      {"empty value", "|A=|B=", {{"A", ""}, {"B", ""}}},
      {"empty key kept", "|=v", {{"", "v"}}},
      {"repeated keys kept in order", "|A=1|a=2|A=3", {{"A", "1"}, {"a", "2"}, {"A", "3"}}},
      {"blanks and case as written", "| Key = v |", {{" Key ", " v "}}},
      {"NUL bytes are the caller's", "|A=1\0"s, {{"A", "1\0"s}}},
      {"trailing bar", "|A=1|", {{"A", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(pairs(c.text), c.want);
  }
}

// The match is exact and case-sensitive, and the first one wins: "RECORDX" is not a match for
// "RECORD", and the later RECORD=2 is never reached.
TEST(Properties, FindTakesTheFirstExactKey) {
  const std::string text = "|RECORDX=5|record=4|RECORD=14|RECORD=2";
  EXPECT_EQ(find_property(text, "RECORD"), "14");
  EXPECT_EQ(find_property(text, "record"), "4");
  EXPECT_EQ(find_property(text, "RECORDS"), std::nullopt);
  EXPECT_EQ(find_property("", "A"), std::nullopt);
}

TEST(Properties, NextPropertyResumesWhereItStopped) {
  const std::string text = "|A=1|junk|B=2";
  std::size_t pos = 0;
  ASSERT_EQ(next_property(text, pos)->key, "A");
  ASSERT_EQ(next_property(text, pos)->key, "B");
  // After the last part, `pos` is one past the end, as if a bar followed the text. Later calls
  // keep returning nullopt.
  EXPECT_EQ(pos, text.size() + 1);
  EXPECT_FALSE(next_property(text, pos));
  EXPECT_FALSE(next_property(text, pos));
}

// A valid UTF-8 sequence is copied unchanged. A lone byte of 0x80 or above is read as
// Windows-1252, so a lone 0xB5 gives the same two bytes as the valid input. There is an overload
// for a byte span as well as for a string.
TEST(AltiumText, Utf8StaysAndOtherBytesAreWindows1252) {
  EXPECT_EQ(decode_altium_text("10\xC2\xB5" "F"s), "10\xC2\xB5" "F");
  EXPECT_EQ(decode_altium_text("10\xB5" "F"s), "10\xC2\xB5" "F");
  EXPECT_EQ(decode_altium_text("\x80"s), "\xE2\x82\xAC");
  const std::vector<std::uint8_t> bytes = {'O', 0x96, 'K'};
  EXPECT_EQ(decode_altium_text(std::span<const std::uint8_t>(bytes)), "O\xE2\x80\x93K");
}

}  // namespace
