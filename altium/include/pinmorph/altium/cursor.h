// A bounds-checked reader over the bytes of one Altium record or stream.
// Reads move the cursor forward; the first read that does not fit records
// its offset and size, and from then on every read misses too (integers
// read as 0, blocks as empty) without moving the cursor. Callers read all
// the fields they need and check once:
//
//   Cursor c{block};
//   const auto x = read<std::int32_t>(c);
//   const Bytes name = read_block_u8(c);
//   if (!ok(c)) return miss_error(c, "pin record");
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "pinmorph/bytes.h"
#include "pinmorph/error.h"

namespace pinmorph::altium {

using Bytes = std::span<const std::uint8_t>;

struct Miss {
  std::size_t offset = 0;  // where the read that did not fit began
  std::size_t size = 0;    // the bytes it wanted
};

struct Cursor {
  Bytes data;
  std::size_t offset = 0;
  std::optional<Miss> miss = std::nullopt;  // the first read that did not fit
};

inline bool ok(const Cursor& c) { return !c.miss; }

// The bytes left after the cursor; 0 after a miss.
inline std::size_t remaining(const Cursor& c) {
  return c.miss || c.offset > c.data.size() ? 0 : c.data.size() - c.offset;
}

// "<what>: N bytes at offset P run past the end (S bytes)"; only after a miss.
Error miss_error(const Cursor& c, std::string_view what);

// The next `n` bytes; empty on a miss.
Bytes read_bytes(Cursor& c, std::size_t n);

// Moves to `offset`; a miss when it lies past the end.
void seek(Cursor& c, std::size_t offset);

template <class T>
T read(Cursor& c) {
  const Bytes b = read_bytes(c, sizeof(T));
  if (b.size() != sizeof(T)) return T{};
  return *pinmorph::read_le<T>(b, 0);
}

// Reads at a fixed offset of the data, then goes on from after the field.
template <class T>
T read_at(Cursor& c, std::size_t offset) {
  seek(c, offset);
  return read<T>(c);
}

// A block that a length prefix (one byte, or a u32) announces; empty on a
// miss, including when the announced length runs past the end.
Bytes read_block_u8(Cursor& c);
Bytes read_block_u32(Cursor& c);

// A field that only later versions of a block hold (Altium appends new
// fields and older files stop before them): its value, or `absent` when the
// block ends before it. `absent` is what Altium means by the field left out.
template <class T>
T field_or(Bytes block, std::size_t offset, T absent) {
  return pinmorph::read_le<T>(block, offset).value_or(absent);
}

}  // namespace pinmorph::altium
