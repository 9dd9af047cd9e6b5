#include "pinmorph/text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pinmorph
