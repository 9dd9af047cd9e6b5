// The byte cursor: little-endian reads, and the first miss that every later
// read repeats.
#include "pinmorph/altium/cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pinmorph::altium;
using Data = std::vector<std::uint8_t>;

TEST(Cursor, ReadsLittleEndianFieldsInTurn) {
  // Worked: 0x01, then 34 12 gives 0x1234, FE FF FF FF gives -2, and the last eight bytes are the
  // IEEE-754 little-endian form of 1.0.
  const Data d = {0x01, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  Cursor c{d};
  EXPECT_EQ(read<std::uint8_t>(c), 0x01);
  EXPECT_EQ(read<std::uint16_t>(c), 0x1234);
  EXPECT_EQ(read<std::int32_t>(c), -2);
  EXPECT_EQ(read<double>(c), 1.0);
  EXPECT_TRUE(ok(c));
  // After 1 + 2 + 4 + 8 = 15 bytes the offset sits exactly at the end, and that is not a miss.
  EXPECT_EQ(c.offset, d.size());
  EXPECT_EQ(remaining(c), 0u);
}

TEST(Cursor, FirstMissIsKeptAndLaterReadsMissToo) {
  const Data d = {1, 2, 3, 4, 5, 6};
  Cursor c{d};
  EXPECT_EQ(read<std::uint16_t>(c), 0x0201);
  // The failed read returns 0 and leaves the offset at 2.
  EXPECT_EQ(read<std::uint64_t>(c), 0u);  // wants 8 bytes at offset 2, 4 are left
  ASSERT_FALSE(ok(c));
  EXPECT_EQ(c.miss->offset, 2u);
  EXPECT_EQ(c.miss->size, 8u);
  // A read that would fit on its own misses as well and moves nothing.
  EXPECT_EQ(read<std::uint8_t>(c), 0u);
  EXPECT_TRUE(read_bytes(c, 1).empty());
  // A seek after a miss is ignored too: the offset stays at 2, and remaining reports 0 whatever
  // the offset is.
  seek(c, 0);
  EXPECT_EQ(read<std::uint8_t>(c), 0u);
  EXPECT_EQ(c.offset, 2u);
  EXPECT_EQ(c.miss->offset, 2u);
  EXPECT_EQ(remaining(c), 0u);
  // The message names the first miss: its size, its offset and the buffer length.
  EXPECT_EQ(miss_error(c, "pad").message(), "pad: 8 bytes at offset 2 run past the end (6 bytes)");
}

TEST(Cursor, SeekPastTheEndIsAMiss) {
  const Data d = {1, 2, 3, 4};
  Cursor c{d};
  seek(c, 4);  // the end itself is a place to be
  EXPECT_TRUE(ok(c));
  EXPECT_TRUE(read_bytes(c, 0).empty());
  EXPECT_TRUE(ok(c));
  // read_at to offset 5 of a 4-byte buffer is a miss recorded at offset 5.
  EXPECT_EQ(read_at<std::uint8_t>(c, 5), 0u);
  ASSERT_FALSE(ok(c));
  EXPECT_EQ(c.miss->offset, 5u);
}

// A length prefix (one byte or four little-endian bytes) followed by that many bytes. Whenever the
// prefix or the body does not fit, the result is empty and the cursor has missed, including a
// length of 0xFFFFFFFF.
TEST(Cursor, LengthPrefixedBlocks) {
  struct Case {
    const char* label;
    Data data;
    bool u32;
    Data want;
    bool fits;
  } cases[] = {
      {"byte length", {2, 'a', 'b', 'c'}, false, {'a', 'b'}, true},
      {"empty block", {0, 'a'}, false, {}, true},
      {"byte length past the end", {3, 'a', 'b'}, false, {}, false},
      {"no length byte", {}, false, {}, false},
      {"u32 length", {1, 0, 0, 0, 'z'}, true, {'z'}, true},
      {"u32 length past the end", {2, 0, 0, 0, 'z'}, true, {}, false},
      {"huge u32 length", {0xFF, 0xFF, 0xFF, 0xFF, 'z'}, true, {}, false},
      {"u32 length cut short", {1, 0, 0}, true, {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Cursor c{k.data};
    const Bytes b = k.u32 ? read_block_u32(c) : read_block_u8(c);
    EXPECT_EQ(Data(b.begin(), b.end()), k.want);
    EXPECT_EQ(ok(c), k.fits);
    if (k.fits) {
      // A fitting block moves the cursor past the prefix and the body: 1 + 2 = 3 for the first
      // case.
      EXPECT_EQ(c.offset, (k.u32 ? 4 : 1) + k.want.size());
    }
  }
}

// field_or reads at a fixed offset without a cursor. From offset 1, 0x20 0x30 gives 0x3020. At
// offset 2 a u16 needs bytes 2 and 3 of a 3-byte buffer, so the default comes back. SIZE_MAX must
// not wrap into range.
TEST(Cursor, FieldOrGivesTheStatedValueForFieldsPastTheEnd) {
  const Data d = {0x10, 0x20, 0x30};
  EXPECT_EQ(field_or<std::uint16_t>(d, 1, 7), 0x3020);
  EXPECT_EQ(field_or<std::uint16_t>(d, 2, 7), 7);
  EXPECT_EQ(field_or<std::uint8_t>(d, 3, 1), 1);
  EXPECT_EQ(field_or<std::uint8_t>(d, SIZE_MAX, 9), 9);
}

}  // namespace
