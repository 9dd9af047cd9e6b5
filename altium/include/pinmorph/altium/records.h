// The record framing of Altium library streams, their units, and the
// fixed offsets of the pad records, for both readers of each format.
//
// Schematic streams (.SchLib "Data", "FileHeader", "PinFrac", ...): records
// back to back, each a 4-byte little-endian header (the body length in the
// low 24 bits, the record type in the high byte: 0 text, 1 binary), then
// the body. Streams may be padded with zeros after the last record.
//
//   std::size_t pos = 0, index = 0;
//   for (;;) {
//     Result<std::optional<SchRecord>> r = next_sch_record(data, pos, index++);
//     if (!r) ...             // why the rest of the stream cannot be read
//     if (!*r) break;         // the end
//   }
//
// PCB footprint streams (.PcbLib "Data"): a u32 length L and an L-byte name
// block, then primitive records: a type byte and a fixed number of
// sub-blocks for the type, each a u32 length S and S bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pinmorph/altium/cursor.h"
#include "pinmorph/error.h"

namespace pinmorph::altium {

// ---- Schematic records ----

constexpr std::uint8_t kSchTextRecord = 0;
constexpr std::uint8_t kSchBinaryRecord = 1;

// The schematic unit, 10 mil, in millimetres; coordinates keep fractions of
// a unit in steps of 1/100000.
constexpr double kSchMmPerUnit = 0.254;
constexpr double kSchMmPerFraction = kSchMmPerUnit / 100000;

struct SchRecord {
  std::size_t index = 0;   // position in the stream, from 0 (what OWNERINDEX counts)
  std::size_t offset = 0;  // of the header, in bytes
  std::uint8_t type = kSchTextRecord;
  Bytes body;
};

// The record at `pos`, numbered `index`, moving `pos` past it. Nothing at
// the end of the stream or at an empty record followed by zeros only (the
// padding); an error, leaving `pos`, when the rest cannot be read: a header
// cut short, an empty record followed by further bytes, or a body running
// past the end.
Result<std::optional<SchRecord>> next_sch_record(Bytes data, std::size_t& pos, std::size_t index);

struct SchRecordStream {
  std::vector<SchRecord> records;
  std::optional<Error> stopped;  // why the walk ended early; none when it read every record
};
SchRecordStream split_sch_records(Bytes data);

// ---- PCB records ----

// One internal unit is 1/10000 mil.
constexpr double kPcbMmPerUnit = 2.54e-6;
inline double pcb_mm(std::int64_t units) { return static_cast<double>(units) * kPcbMmPerUnit; }

// Record type bytes of a footprint's Data stream.
namespace pcb_record {
constexpr std::uint8_t kArc = 1;
constexpr std::uint8_t kPad = 2;
constexpr std::uint8_t kVia = 3;
constexpr std::uint8_t kTrack = 4;
constexpr std::uint8_t kText = 5;
constexpr std::uint8_t kFill = 6;
constexpr std::uint8_t kComponent = 9;
constexpr std::uint8_t kRegion = 11;
constexpr std::uint8_t kBody = 12;
}  // namespace pcb_record

constexpr std::size_t kPcbMaxSubBlocks = 6;

// Sub-blocks that follow a record type byte; 0 for a type that is not known.
std::size_t pcb_sub_block_count(std::uint8_t type);

struct PcbRecord {
  std::uint8_t type = 0;
  std::size_t offset = 0;  // of the type byte in the stream
  std::size_t block_count = 0;
  std::array<Bytes, kPcbMaxSubBlocks> blocks{};
};

// The record at `pos` (which must lie inside the stream), moving `pos` past
// it. An error, leaving `pos`, on an unknown type byte or a sub-block
// running past the end; the message says which.
Result<PcbRecord> next_pcb_record(Bytes stream, std::size_t& pos);

// The name block at the start of a footprint's Data stream, and the offset
// of its first record. An error when the stream is shorter than the length
// or the block runs past the end.
struct PcbNameBlock {
  Bytes block;  // the L bytes; the first is usually the name's length
  std::size_t records_at = 0;
};
Result<PcbNameBlock> read_pcb_name_block(Bytes stream);

// The geometry block of a pad (sub-block 4). Sizes are x then y (i32 each);
// offsets from kRotation on are missing in older files.
namespace pad_geometry {
constexpr std::size_t kLayer = 0;        // u8
constexpr std::size_t kFlags = 1;        // u16
constexpr std::size_t kX = 13;           // i32, and y at kY
constexpr std::size_t kY = 17;
constexpr std::size_t kTopSize = 21;     // width, height
constexpr std::size_t kInnerSize = 29;
constexpr std::size_t kBottomSize = 37;
constexpr std::size_t kHole = 45;        // i32
constexpr std::size_t kTopShape = 49;    // u8 each
constexpr std::size_t kInnerShape = 50;
constexpr std::size_t kBottomShape = 51;
constexpr std::size_t kMinSize = 50;     // the shortest usable block ends with the top shape
constexpr std::size_t kRotation = 52;    // f64
constexpr std::size_t kWithRotation = 60;
constexpr std::size_t kPlated = 60;      // u8
constexpr std::size_t kPasteExpansion = 86;  // i32
constexpr std::size_t kMaskExpansion = 90;   // i32
constexpr std::size_t kPasteMode = 101;  // u8, kExpansionSet when the pad sets it
constexpr std::size_t kMaskMode = 102;
constexpr std::uint8_t kExpansionSet = 2;
}  // namespace pad_geometry

// Pad shape bytes (geometry block and size stack).
namespace pad_shape {
constexpr std::uint8_t kRound = 1;  // an oval when width and height differ
constexpr std::uint8_t kRect = 2;
constexpr std::uint8_t kOctagon = 3;
constexpr std::uint8_t kRoundRect = 9;
}  // namespace pad_shape

// The per-layer size stack of a pad (sub-block 5, when not empty). Layer 0
// is the top, 31 the bottom.
namespace pad_stack {
constexpr std::size_t kHoleShape = 262;   // u8: 0 round, 1 square, 2 slot
constexpr std::size_t kSlotLength = 263;  // i32
constexpr std::size_t kSlotRotation = 267;  // f64
constexpr std::size_t kOffsetX = 275;     // i32 per layer: + 4 * layer
constexpr std::size_t kOffsetY = 403;
constexpr std::size_t kShape = 532;       // u8 per layer: + layer
constexpr std::size_t kCornerRadius = 564;  // u8 per layer, percent of half the smaller side
constexpr std::size_t kBottomLayer = 31;
constexpr std::uint8_t kHoleSquare = 1;
constexpr std::uint8_t kHoleSlot = 2;
}  // namespace pad_stack

// The single block of a via record.
namespace via_block {
constexpr std::size_t kLayer = 0;
constexpr std::size_t kFlags = 1;      // u16
constexpr std::size_t kX = 13;         // i32, and y at kY
constexpr std::size_t kY = 17;
constexpr std::size_t kDiameter = 21;  // i32
constexpr std::size_t kHole = 25;      // i32
constexpr std::size_t kFromLayer = 29;  // u8 each, in newer blocks
constexpr std::size_t kToLayer = 30;
}  // namespace via_block

}  // namespace pinmorph::altium
