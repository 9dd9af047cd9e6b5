/*
 * Walks an Altium schematic stream header by header, collecting each record's index, header
 * offset, type byte and body as a span into the input, and reads one-byte-length strings from a
 * body. Records borrow from data, which must outlive the RecordStream. A short header, a body
 * running past the end, or a zero-length record followed by non-zero bytes stops the walk with a
 * reason in stopped; records read before it are kept.
 */
#include "records.h"

#include <algorithm>
#include <optional>

#include "pinmorph/bytes.h"

namespace altium_schlib::detail {

RecordStream split_records(std::span<const std::uint8_t> data) {
  RecordStream out;
  std::size_t pos = 0;
  while (pos < data.size()) {
    if (!pinmorph::fits(data.size(), pos, 4)) {
      out.stopped = std::to_string(data.size() - pos) + " bytes at offset " + std::to_string(pos) +
                    " are too few for a record header";
      break;
    }
    // The low three bytes give the length, at most 16 MiB less one byte; bytes 10 02 00 01 give
    // len 0x210 = 528 and type 1, binary.
    const std::size_t len = data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16);
    const std::uint8_t type = data[pos + 3];
    if (len == 0) {
      // A zero length followed only by zero bytes is padding and ends the walk with stopped left
      // empty.
      const bool padding =
          std::all_of(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end(),
                      [](std::uint8_t b) { return b == 0; });
      if (!padding)
        out.stopped = "an empty record at offset " + std::to_string(pos) +
                      " is followed by further bytes";
      break;
    }
    if (!pinmorph::fits(data.size(), pos + 4, len)) {
      out.stopped = "record " + std::to_string(out.records.size()) + " at offset " +
                    std::to_string(pos) + " claims " + std::to_string(len) + " bytes but only " +
                    std::to_string(data.size() - pos - 4) + " follow";
      break;
    }
    out.records.push_back({out.records.size(), pos, type, data.subspan(pos + 4, len)});
    pos += 4 + len;
  }
  return out;
}

std::optional<std::span<const std::uint8_t>> read_short_string(std::span<const std::uint8_t> body,
                                                               std::size_t& cursor) {
  if (cursor >= body.size()) return std::nullopt;
  const std::size_t n = body[cursor];
  // Byte 3 followed by "ABC" yields those three bytes and moves the cursor by 4; a length running
  // past the body leaves the cursor where it was.
  if (!pinmorph::fits(body.size(), cursor + 1, n)) return std::nullopt;
  std::span<const std::uint8_t> s = body.subspan(cursor + 1, n);
  cursor += 1 + n;
  return s;
}

}  // namespace altium_schlib::detail
