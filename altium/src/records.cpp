/*
 * Splits Altium record streams. A schematic record has a 32-bit header whose low 24 bits give the
 * body length and whose top byte gives the type. A PCB record is a type byte followed by a
 * type-dependent count of sub-blocks, each with a 32-bit length prefix. A name block is a single
 * length-prefixed block.
 */
#include "pinmorph/altium/records.h"

#include <algorithm>

namespace pinmorph::altium {

Result<std::optional<SchRecord>> next_sch_record(Bytes data, std::size_t& pos, std::size_t index) {
  if (pos >= data.size()) return std::optional<SchRecord>();
  Cursor c{data, pos};
  const std::uint32_t header = read<std::uint32_t>(c);
  if (!ok(c))
    return Error(std::to_string(data.size() - pos) + " bytes at offset " + std::to_string(pos) +
                 " are too few for a record header");
  // A header value of 0x01000010 gives a length of 16 and a type of 1.
  const std::size_t len = header & 0xFFFFFF;
  // A zero length ends the stream only if every byte from pos onward is zero, the header included.
  // A zero-length header with a nonzero type byte is therefore an error.
  if (len == 0) {
    if (std::all_of(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end(),
                    [](std::uint8_t b) { return b == 0; }))
      return std::optional<SchRecord>();
    return Error("an empty record at offset " + std::to_string(pos) +
                 " is followed by further bytes");
  }
  const Bytes body = read_bytes(c, len);
  if (!ok(c))
    return Error("record " + std::to_string(index) + " at offset " + std::to_string(pos) +
                 " claims " + std::to_string(len) + " bytes but only " +
                 std::to_string(data.size() - pos - 4) + " follow");
  SchRecord r{index, pos, static_cast<std::uint8_t>(header >> 24), body};
  // pos moves only on success, so after an error it still points at the failing record.
  pos = c.offset;
  return std::optional<SchRecord>(r);
}

// Records read before an error are kept, and the error is stored in `stopped`. Reaching the end
// cleanly leaves `stopped` unset.
SchRecordStream split_sch_records(Bytes data) {
  SchRecordStream out;
  std::size_t pos = 0;
  for (;;) {
    Result<std::optional<SchRecord>> r = next_sch_record(data, pos, out.records.size());
    if (!r) {
      out.stopped = std::move(r).error();
      break;
    }
    if (!*r) break;
    out.records.push_back(**r);
  }
  return out;
}

// A count of 0 marks a type this reader does not know.
std::size_t pcb_sub_block_count(std::uint8_t type) {
  switch (type) {
    case pcb_record::kArc: case pcb_record::kVia: case pcb_record::kTrack:
    case pcb_record::kFill: case pcb_record::kComponent: case pcb_record::kRegion:
    case pcb_record::kBody:
      return 1;
    case pcb_record::kText: return 2;
    case pcb_record::kPad: return 6;
    default: return 0;
  }
}

Result<PcbRecord> next_pcb_record(Bytes stream, std::size_t& pos) {
  Cursor c{stream, pos};
  PcbRecord rec;
  rec.offset = pos;
  rec.type = read<std::uint8_t>(c);
  rec.block_count = pcb_sub_block_count(rec.type);
  // A missing type byte and an unknown type give the same message.
  if (!ok(c) || rec.block_count == 0)
    return Error("unknown record type " + std::to_string(rec.type) + " at byte " +
                 std::to_string(pos));
  for (std::size_t i = 0; i < rec.block_count; ++i) {
    rec.blocks[i] = read_block_u32(c);
    if (!ok(c))
      return Error("record at byte " + std::to_string(pos) + " (type " +
                   std::to_string(rec.type) + "): sub-block " + std::to_string(i) +
                   " runs past the end of the stream");
  }
  pos = c.offset;
  return rec;
}

// Returns the block together with the offset just past it, which is 4 + l.
Result<PcbNameBlock> read_pcb_name_block(Bytes stream) {
  Cursor c{stream};
  const std::uint32_t l = read<std::uint32_t>(c);
  if (!ok(c)) return Error("stream too short (" + std::to_string(stream.size()) + " bytes)");
  const Bytes block = read_bytes(c, l);
  if (!ok(c)) return Error("name block of " + std::to_string(l) + " bytes overruns the stream");
  return PcbNameBlock{block, c.offset};
}

}  // namespace pinmorph::altium
