/*
 * Reads bounded slices from a byte span with a sticky miss. The first overrun records its offset
 * and size, and after that every read returns empty and seek does nothing. miss_error turns that
 * record into a message.
 */
#include "pinmorph/altium/cursor.h"

#include <string>

namespace pinmorph::altium {

namespace {

void record_miss(Cursor& c, std::size_t size) {
  // Only the first miss is kept, so the message names where reading first went wrong.
  if (!c.miss) c.miss = Miss{c.offset, size};
}

}  // namespace

Error miss_error(const Cursor& c, std::string_view what) {
  const Miss m = c.miss.value_or(Miss{});
  return Error(std::string(what) + ": " + std::to_string(m.size) + " bytes at offset " +
               std::to_string(m.offset) + " run past the end (" + std::to_string(c.data.size()) +
               " bytes)");
}

Bytes read_bytes(Cursor& c, std::size_t n) {
  // Once a miss is set, later reads fail even when they would fit.
  if (c.miss || !pinmorph::fits(c.data.size(), c.offset, n)) {
    record_miss(c, n);
    return {};
  }
  const Bytes out = c.data.subspan(c.offset, n);
  c.offset += n;
  return out;
}

void seek(Cursor& c, std::size_t offset) {
  if (c.miss) return;
  // Seeking exactly to the end is allowed. Seeking past it moves the offset and records a miss of
  // size 0.
  if (offset > c.data.size()) {
    c.offset = offset;
    record_miss(c, 0);
    return;
  }
  c.offset = offset;
}

// If the length prefix itself overran, this returns empty without recording a second miss.
Bytes read_block_u8(Cursor& c) {
  const std::size_t n = read<std::uint8_t>(c);
  return ok(c) ? read_bytes(c, n) : Bytes();
}

Bytes read_block_u32(Cursor& c) {
  const std::size_t n = read<std::uint32_t>(c);
  return ok(c) ? read_bytes(c, n) : Bytes();
}

}  // namespace pinmorph::altium
