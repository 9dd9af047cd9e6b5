// Record framing of schematic and PCB streams: where each record lies, and
// what ends a walk early.
#include "pinmorph/altium/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pinmorph::altium;
using Data = std::vector<std::uint8_t>;

Data concat(std::initializer_list<Data> parts) {
  Data out;
  for (const Data& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Header: a 3-byte little-endian body length, then the type byte. Worked: len 70000 = 0x011170
// gives 70 11 01. Lengths above 24 bits would be cut short.
Data sch_record(std::size_t len, std::uint8_t type, std::uint8_t fill = 'x') {
  Data out(4 + len, fill);
  out[0] = static_cast<std::uint8_t>(len);
  out[1] = static_cast<std::uint8_t>(len >> 8);
  out[2] = static_cast<std::uint8_t>(len >> 16);
  out[3] = type;
  return out;
}

TEST(SchRecords, SplitsBodiesWithTheirTypeIndexAndOffset) {
  const Data d = concat({sch_record(3, kSchTextRecord), sch_record(70000, kSchBinaryRecord),
                         sch_record(1, kSchTextRecord)});
  const SchRecordStream s = split_sch_records(d);
  EXPECT_FALSE(s.stopped);
  ASSERT_EQ(s.records.size(), 3u);
  EXPECT_EQ(s.records[1].index, 1u);
  // The first record's 4-byte header plus its 3-byte body puts the second header at offset 7.
  EXPECT_EQ(s.records[1].offset, 7u);
  EXPECT_EQ(s.records[1].type, kSchBinaryRecord);
  EXPECT_EQ(s.records[1].body.size(), 70000u);  // more than 16 bits of length
  EXPECT_EQ(s.records[2].offset, 7u + 4 + 70000);
  // Bodies are views into the input: the third body's single byte is the input's last byte.
  EXPECT_EQ(s.records[2].body.data(), d.data() + d.size() - 1);
}

// The walk stops without an error at the end, or when a zero header has only zeros after it. A
// zero header followed by other bytes, a short header or a short body stops it with a message, and
// the records before that point are kept.
TEST(SchRecords, WhatEndsTheWalk) {
  const Data one = sch_record(2, kSchTextRecord);
  struct Case {
    const char* label;
    Data data;
    std::size_t records;
    std::string stopped;
  } cases[] = {
      {"empty stream", {}, 0, ""},
      {"zero padding after the last record", concat({one, Data(9, 0)}), 1, ""},
      {"empty record followed by data", concat({one, {0, 0, 0, 0, 1}}), 1,
       "an empty record at offset 6 is followed by further bytes"},
      {"header cut short", concat({one, {5, 0}}), 1,
       "2 bytes at offset 6 are too few for a record header"},
      {"body one byte short", concat({one, {3, 0, 0, 0, 'a', 'b'}}), 1,
       "record 1 at offset 6 claims 3 bytes but only 2 follow"},
      {"largest length", concat({one, {0xFF, 0xFF, 0xFF, 0x01, 'a'}}), 1,
       "record 1 at offset 6 claims 16777215 bytes but only 1 follow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SchRecordStream s = split_sch_records(c.data);
    EXPECT_EQ(s.records.size(), c.records);
    EXPECT_EQ(s.stopped ? s.stopped->message() : "", c.stopped);
  }
}

// The last argument is the index used in messages. On a failure `pos` stays at the start of the
// bad record, here 5 = 4 + 1.
TEST(SchRecords, NextLeavesThePositionOnAnError) {
  const Data d = concat({sch_record(1, 0), {9, 0, 0, 0}});
  std::size_t pos = 0;
  ASSERT_TRUE(next_sch_record(d, pos, 0));
  EXPECT_EQ(pos, 5u);
  EXPECT_FALSE(next_sch_record(d, pos, 1));
  EXPECT_EQ(pos, 5u);
}

// Little-endian bytes of v.
Data u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// A sub-block: a u32 length followed by n fill bytes.
Data block(std::size_t n, std::uint8_t fill) {
  return concat({u32(static_cast<std::uint32_t>(n)), Data(n, fill)});
}

TEST(PcbRecords, SubBlockCountsByType) {
  // Types with no sub-blocks give 0, and next_pcb_record rejects them as unknown (type 7 below).
  for (int t : {0, 7, 8, 10, 13, 255}) EXPECT_EQ(pcb_sub_block_count(static_cast<std::uint8_t>(t)), 0u) << t;
  EXPECT_EQ(pcb_sub_block_count(pcb_record::kPad), 6u);
  EXPECT_EQ(pcb_sub_block_count(pcb_record::kText), 2u);
  EXPECT_EQ(pcb_sub_block_count(pcb_record::kTrack), 1u);
}

TEST(PcbRecords, ReadsEverySubBlockOfARecord) {
  const Data d = concat(
      {{0xAA}, {pcb_record::kText}, block(3, 'g'), block(0, 0), {pcb_record::kArc}, block(2, 'a')});
  // Starts after a stray leading byte; the record offset is where the type byte sits.
  std::size_t pos = 1;
  pinmorph::Result<PcbRecord> text = next_pcb_record(d, pos);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->offset, 1u);
  EXPECT_EQ(text->block_count, 2u);
  EXPECT_EQ(text->blocks[0].size(), 3u);
  EXPECT_EQ(text->blocks[0][0], 'g');
  EXPECT_TRUE(text->blocks[1].empty());
  // Worked: 1, plus the type byte, plus block(3) = 4 + 3, plus block(0) = 4, gives 13.
  EXPECT_EQ(pos, 1u + 1 + 7 + 4);
  pinmorph::Result<PcbRecord> arc = next_pcb_record(d, pos);
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->type, pcb_record::kArc);
  EXPECT_EQ(pos, d.size());
}

TEST(PcbRecords, TruncatedOrUnknownRecordsAreErrorsThatKeepThePosition) {
  struct Case {
    const char* label;
    Data data;
    std::string error;
  } cases[] = {
      {"unknown type", {7, 0, 0, 0, 0}, "unknown record type 7 at byte 0"},
      {"second sub-block past the end", concat({{pcb_record::kText}, block(1, 'x'), u32(5), {1}}),
       "record at byte 0 (type 5): sub-block 1 runs past the end of the stream"},
      {"length cut short", {pcb_record::kTrack, 1, 0},
       "record at byte 0 (type 4): sub-block 0 runs past the end of the stream"},
      {"oversized length", concat({{pcb_record::kTrack}, u32(0xFFFFFFFF), {1, 2}}),
       "record at byte 0 (type 4): sub-block 0 runs past the end of the stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::size_t pos = 0;
    pinmorph::Result<PcbRecord> r = next_pcb_record(c.data, pos);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.error);
    EXPECT_EQ(pos, 0u);
  }
}

TEST(PcbRecords, NameBlock) {
  const Data d = concat({block(3, 'n'), {pcb_record::kArc}});
  pinmorph::Result<PcbNameBlock> head = read_pcb_name_block(d);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->block.size(), 3u);
  // records_at follows the 4-byte length and the 3-byte name block: 7.
  EXPECT_EQ(head->records_at, 7u);

  // Fewer than 4 bytes cannot hold the length.
  EXPECT_EQ(read_pcb_name_block(Data{1, 0, 0}).error().message(), "stream too short (3 bytes)");
  EXPECT_EQ(read_pcb_name_block(concat({u32(4), {1, 2, 3}})).error().message(),
            "name block of 4 bytes overruns the stream");
}

TEST(PcbUnits, TenThousandUnitsAreOneMil) {
  // 10000 units are one mil, 0.0254 mm; -1000000 units are -100 mils, -2.54 mm.
  EXPECT_DOUBLE_EQ(pcb_mm(10000), 0.0254);
  EXPECT_DOUBLE_EQ(pcb_mm(-1000000), -2.54);
}

}  // namespace
