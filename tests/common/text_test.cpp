#include "pinmorph/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pinmorph/fileio.h"

namespace pinmorph {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA4\xE2\x86\x92\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x86\x92\xF0\x9F\x98\x80"},
      {"\x80", R},
      {"\xBF\x80", R + R},
      {"\xC0\xAF", R + R},          // overlong lead bytes are never valid
      {"\xC1\xBF", R + R},
      {"\xE0\x80\x80", R + R + R},  // second byte below A0 after E0
      {"\xED\xA0\x80", R + R + R},  // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xF5\x80", R + R},
      {"\xFF", R},
      // The Unicode standard's example of maximal subparts.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + R + R + R + "b" + R + "c" + R + R + "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(decode_utf8_lossy(c.in), c.out);
  }
}

TEST(DecodeUtf8Lossy, TruncatedSequencesAtEveryLength) {
  const std::string full[] = {"\xC3\xA4", "\xE2\x86\x92", "\xF0\x9F\x98\x80"};
  for (const auto& seq : full) {
    for (std::size_t cut = 1; cut < seq.size(); ++cut) {
      SCOPED_TRACE(seq.size() * 10 + cut);
      std::string prefix = seq.substr(0, cut);
      EXPECT_EQ(decode_utf8_lossy(prefix), R);            // at the end of the text
      EXPECT_EQ(decode_utf8_lossy(prefix + "x"), R + "x");  // followed by ASCII
      EXPECT_FALSE(is_valid_utf8(prefix));
    }
    EXPECT_TRUE(is_valid_utf8(seq));
  }
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" \t\n\v\f\r1.5\r\n", "1.5"},
      {"\xC2\xA0" "3" "\xE3\x80\x80", "3"},        // NBSP, ideographic space
      {"\xE2\x80\xA8x\xE2\x80\x8A", "x"},          // U+2028, U+200A
      {"\xC2\x85" "a b" "\xE1\x9A\x80", "a b"},    // U+0085, U+1680
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},    // zero width space is not white space
      {std::string("3\0", 2), std::string("3\0", 2)},  // NUL stays
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(trim_white_space(c.in), c.out);
  }
}

TEST(Text, AsciiLowerAndReplaceAll) {
  EXPECT_EQ(ascii_lower("SchLib.PCBLIB.\xC3\x84"), "schlib.pcblib.\xC3\x84");
  EXPECT_EQ(replace_all("a\"b\"", "\"", "'"), "a'b'");
  EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
}

TEST(JoinPath, PutsOneSeparatorBetween) {
  EXPECT_EQ(join_path("", "p.kicad_sym"), "p.kicad_sym");
  EXPECT_EQ(join_path("libs", "p.kicad_sym"), "libs/p.kicad_sym");
  EXPECT_EQ(join_path("/", "p.kicad_sym"), "/p.kicad_sym");
  EXPECT_EQ(join_path("libs/", "p.kicad_sym"), "libs/p.kicad_sym");
  EXPECT_EQ(join_path("libs", "/abs/p.kicad_sym"), "/abs/p.kicad_sym");
  EXPECT_EQ(join_path("libs", "sub/p.kicad_sym"), "libs/sub/p.kicad_sym");
}

TEST(DecodeWindows1252, MapsEveryByteToItsCodePoint) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"-50\xB0" "C \xB1" "5%", "-50\xC2\xB0" "C \xC2\xB1" "5%"},  // Latin-1 range
      {"\x80", "\xE2\x82\xAC"},                                    // euro sign
      {"\x9F", "\xC5\xB8"},                                         // Y with diaeresis
      {"\x81\x8D\x8F\x90\x9D", R + R + R + R + R},               // undefined bytes
      {"\xFF", "\xC3\xBF"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_windows1252(c.in), c.out) << c.in;
}

TEST(DecodeUtf16leLossy, PairsSurrogatesAndReplacesLoneOnes) {
  using B = std::vector<std::uint8_t>;
  struct Case {
    B in;
    std::string out;
  } cases[] = {
      {{'A', 0, 'b', 0}, "Ab"},
      {{0xB0, 0x00}, "\xC2\xB0"},
      {{0x1F, 0x04}, "\xD0\x9F"},                      // Cyrillic capital Pe
      {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},  // surrogate pair
      {{0x3D, 0xD8, 'x', 0}, R + "x"},                  // high surrogate without low
      {{0x00, 0xDE}, R},                                // lone low surrogate
      {{0x3D, 0xD8}, R},                                // high surrogate at the end
      {{'A', 0, 'B'}, "A"},                             // odd final byte
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf16le_lossy(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace pinmorph
