// The framing of Altium schematic streams: a sequence of records, each a
// 4-byte header (body length in the low 24 bits, little-endian; record type
// in the high byte: 0 for a text record, 1 for a binary one) and the body.
//
//   RecordStream s = split_records(data);
//   for (const Record& r : s.records) ...
//   if (!s.stopped.empty()) ...  // why the rest of the stream was not read
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace altium_schlib::detail {

constexpr std::uint8_t kTextRecord = 0;
constexpr std::uint8_t kBinaryRecord = 1;

struct Record {
  std::size_t index = 0;  // position in the stream, from 0 (what OWNERINDEX counts)
  std::size_t offset = 0;  // of the header, in bytes
  std::uint8_t type = kTextRecord;
  std::span<const std::uint8_t> body;
};

struct RecordStream {
  std::vector<Record> records;
  // Why the walk ended before the end of the stream; empty when every byte
  // belonged to a record. A record of length 0 ends the walk (streams may be
  // padded with zeros after their last record), as does one that runs past
  // the end of the stream.
  std::string stopped;
};

RecordStream split_records(std::span<const std::uint8_t> data);

// A length-prefixed string (one length byte) at `cursor`, advancing it past
// the string; absent, with the cursor unchanged, when it does not fit.
std::optional<std::span<const std::uint8_t>> read_short_string(std::span<const std::uint8_t> body,
                                                               std::size_t& cursor);

}  // namespace altium_schlib::detail
