// The searches the scanners are built on, checked against what they stand
// for: the substring search against std::string_view::find, the hand-made
// element matching against its pattern run by the pattern engine, on many
// generated texts mixing tag names, word and non-word characters, and bytes
// that are not UTF-8.
#include <re2/re2.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "find.h"
#include "pattern.h"
#include "scan.h"

namespace eagle {
namespace {

// `count` pieces drawn from `alphabet`.
std::string draw(std::mt19937& rng, const std::vector<std::string>& alphabet, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += alphabet[rng() % alphabet.size()];
  return out;
}

TEST(Find, SameAsStringViewFind) {
  std::mt19937 rng(11);
  const std::vector<std::string> alphabet = {"<", "c", "t", "o", "n", "e", "<connect", "x"};
  const std::vector<std::string> needles = {"<connect", "<c", "ct", "<co", "<cot",
                                            std::string(40, 'x'), "<connect<connect"};
  for (int round = 0; round < 3000; ++round) {
    // Lengths on both sides of the blocks of 16, 32 and 64 positions.
    const std::string text = draw(rng, alphabet, rng() % 90);
    for (const std::string& needle : needles) {
      for (std::size_t pos : {std::size_t{0}, std::size_t{1}, text.size() / 2, text.size(),
                              text.size() + 1}) {
        ASSERT_EQ(eagle::find(std::string_view(text), needle, pos),
                  std::string_view(text).find(needle, pos))
            << "text '" << text << "', needle '" << needle << "', from " << pos;
      }
    }
  }
}

// The leftmost matches of the element's pattern, each search starting where
// the previous match ended: what the scanners must find.
std::vector<std::string_view> by_pattern(std::string_view text, const pattern::Element& e) {
  std::vector<std::string_view> out;
  const re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece m;
  std::size_t pos = 0;
  while (pos <= text.size() &&
         e.re().Match(whole, pos, text.size(), RE2::UNANCHORED, &m, 1)) {
    out.emplace_back(m.data(), m.size());
    const std::size_t end = static_cast<std::size_t>(m.data() - text.data()) + m.size();
    pos = end > pos ? end : pos + 1;
  }
  return out;
}

// Where each match lies in the text, and how long it is.
std::vector<std::pair<std::size_t, std::size_t>> spans(std::string_view text,
                                                       const std::vector<std::string_view>& ms) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::string_view m : ms) out.emplace_back(m.data() - text.data(), m.size());
  return out;
}

TEST(Elements, SameAsTheirPatternOnMixedText) {
  std::mt19937 rng(5);
  const std::vector<std::string> alphabet = {
      "<pin", "<pin", "<pins", "<", ">", " ", "x", "_", "7", "/", "\"", "\n", "=",
      "\xC3\xA4",      // a letter
      "\xCC\x81",      // a combining mark
      "\xE2\x86\x92",  // an arrow
      "\xC2\xA0",      // a no-break space
      "\xFF", "\x80", "\xE2\x86",  // not UTF-8: a bad byte, a lone continuation, a cut sequence
      "\xED\xA0\x80",              // an encoded surrogate
      std::string(1, '\0'),
  };
  const pattern::Element pin("pin");
  ASSERT_TRUE(pin.plain);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = draw(rng, alphabet, 1 + rng() % 14);
    ASSERT_EQ(spans(text, elements(text, "pin")), spans(text, by_pattern(text, pin)))
        << testing::PrintToString(text);
  }
}

TEST(ConnectPads, TheConnectMapOfTheNamesAskedFor) {
  const std::string text =
      "<connect gate=\"G$1\" pin=\"A\" pad=\"1\"/><connect gate=\"G$1\" pin=\"B\" pad=\"2 3\"/>"
      "<connect gate=\"G$1\" pin=\"A\" pad=\"7\"/><connect gate=\"G$1\" pin=\"C\"/>"
      "<connect pin=\"A\"/><connects pin=\"D\" pad=\"9\"><connect pin=\"E\" pad=\"5\"/>";
  const auto all = connect_map(text);
  const auto some = connect_pads(text, {"A", "C", "E", "Z", "A"});
  EXPECT_EQ(some.size(), 2u);
  for (const auto& [name, pads] : some) EXPECT_EQ(all.at(std::string(name)), pads) << name;
  EXPECT_EQ(some.at("A"), "7");
  EXPECT_TRUE(connect_pads(text, {}).empty());
}

}  // namespace
}  // namespace eagle
