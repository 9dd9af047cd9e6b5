// Builds footprint records of every primitive kind, byte by byte, for the
// library reader's tests. Lengths are given in internal units (1/10000 mil;
// 393701 units are 1 mm to a millionth).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../pcblib/data_stream.h"

namespace pcblib_library_test {

using pcblib_test::Bytes;

// 1 mm is 1/0.0254 = 39.3701 mil, which is 393700.79 internal units, rounded up to 393701.
constexpr std::int32_t kMm = 393701;  // internal units in one millimetre (rounded)

// Uses at(), so a position past the end throws std::out_of_range instead of growing the block.
inline void set_u8(Bytes& b, std::size_t pos, std::uint8_t v) { b.at(pos) = v; }
// Writes little-endian: 0x000C becomes the bytes 0x0C, 0x00.
inline void set_u16(Bytes& b, std::size_t pos, std::uint16_t v) {
  for (int i = 0; i < 2; ++i) b.at(pos + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void set_i32(Bytes& b, std::size_t pos, std::int32_t v) {
  // The cast to uint32 keeps the shifts defined for negative values; -1 becomes FF FF FF FF.
  for (int i = 0; i < 4; ++i)
    b.at(pos + i) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}
inline void set_f64(Bytes& b, std::size_t pos, double v) {
  std::uint64_t u;
  // memcpy takes the double's bit pattern without aliasing through a pointer cast. The shifts
  // below then lay it out low byte first.
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 8; ++i) b.at(pos + i) = static_cast<std::uint8_t>(u >> (8 * i));
}

// A block of `size` bytes holding the common header: layer, flag word,
// indices 0xFF.
inline Bytes header_block(std::size_t size, std::uint8_t layer, std::uint16_t flags = 0x000C) {
  Bytes b(size, 0);
  // Fills bytes 3 to 12 with 0xFF, stopping at size so small blocks stay in range. Layer and flags
  // go in bytes 0 to 2, which this fill never touches.
  for (std::size_t i = 3; i < 13 && i < size; ++i) b[i] = 0xFF;
  b.at(0) = layer;
  set_u16(b, 1, flags);
  return b;
}

inline Bytes single_block_record(std::uint8_t type, const Bytes& block) {
  // Record layout: one type byte, then a single sub-block framed by put_sub_block.
  Bytes r{type};
  pcblib_test::put_sub_block(r, block);
  return r;
}

// The defaults make a plated 1 mm square pad "1" on layer 1, shape 2, with no hole. pad() relies
// on these defaults.
struct PadSpec {
  std::string designator = "1";
  std::uint8_t layer = 1;
  std::uint16_t flags = 0x000C;
  std::int32_t x = 0, y = 0;
  // width and height fill the first two of the three size pairs written at offset 21.
  std::int32_t width = kMm, height = kMm;  // all layers unless set below
  std::int32_t bottom_width = 0, bottom_height = 0;  // 0: as the top
  std::int32_t hole = 0;
  std::uint8_t shape = 2;
  double rotation = 0;
  bool plated = true;
  std::uint8_t paste_mode = 0, mask_mode = 0;
  std::int32_t paste = 0, mask = 0;
  // The size stack (block 5); written when `stack` is set.
  bool stack = false;
  std::uint8_t hole_shape = 0;
  std::int32_t slot_length = 0;
  double slot_rotation = 0;
  std::uint8_t stack_shape = 0;
  std::uint8_t corner_percent = 0;
  std::int32_t offset_x = 0, offset_y = 0;
};

// A pad on `layer` of `shape`, w x h, with a hole when `hole` > 0.
inline PadSpec spec(std::uint8_t layer, std::uint8_t shape, std::int32_t w, std::int32_t h,
             std::int32_t hole = 0) {
  PadSpec s;
  s.layer = layer;
  s.shape = shape;
  s.width = w;
  s.height = h;
  s.hole = hole;
  return s;
}

inline Bytes pad(const PadSpec& s) {
  Bytes g = header_block(171, s.layer, s.flags);
  set_i32(g, 13, s.x);
  set_i32(g, 17, s.y);
  // A zero bottom size means "same as the top", so this builder cannot write a bottom size of 0.
  const std::int32_t bw = s.bottom_width ? s.bottom_width : s.width;
  const std::int32_t bh = s.bottom_height ? s.bottom_height : s.height;
  const std::int32_t sizes[6] = {s.width, s.height, s.width, s.height, bw, bh};
  // Six sizes of four bytes each fill offsets 21 to 44, and the hole follows right after at 45.
  for (int i = 0; i < 6; ++i) set_i32(g, 21 + 4 * static_cast<std::size_t>(i), sizes[i]);
  set_i32(g, 45, s.hole);
  // The same shape code goes into all three per-pair shape bytes.
  g[49] = g[50] = g[51] = s.shape;
  set_f64(g, 52, s.rotation);
  g[60] = s.plated ? 1 : 0;
  set_i32(g, 86, s.paste);
  set_i32(g, 90, s.mask);
  g[101] = s.paste_mode;
  g[102] = s.mask_mode;
  // When s.stack is false, the sixth sub-block is still written, but empty.
  Bytes stack;
  if (s.stack) {
    // A 651-byte block; the highest offset written below, 564, lies inside it.
    stack.assign(651, 0);
    stack[262] = s.hole_shape;
    set_i32(stack, 263, s.slot_length);
    set_f64(stack, 267, s.slot_rotation);
    set_i32(stack, 275, s.offset_x);
    set_i32(stack, 403, s.offset_y);
    stack[532] = s.stack_shape;
    stack[564] = s.corner_percent;
  }
  // Pad record of type 2 with six sub-blocks in fixed order: designator, a one-byte zero, "|&|0",
  // a zero, the geometry block, the size stack.
  Bytes r{2};
  pcblib_test::put_sub_block(r, pcblib_test::designator_block(s.designator));
  pcblib_test::put_sub_block(r, {0});
  pcblib_test::put_sub_block(r, pcblib_test::designator_block("|&|0"));
  pcblib_test::put_sub_block(r, {0});
  pcblib_test::put_sub_block(r, g);
  pcblib_test::put_sub_block(r, stack);
  return r;
}

inline Bytes track(std::uint8_t layer, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2, std::int32_t width, std::uint16_t flags = 0x000C,
                   std::uint8_t restrictions = 0) {
  // A 49-byte block: endpoints at 13 to 28, width at 29, and the restriction byte at 45. The
  // record type is 4.
  Bytes b = header_block(49, layer, flags);
  set_i32(b, 13, x1);
  set_i32(b, 17, y1);
  set_i32(b, 21, x2);
  set_i32(b, 25, y2);
  set_i32(b, 29, width);
  b[45] = restrictions;
  return single_block_record(4, b);
}

inline Bytes arc(std::uint8_t layer, std::int32_t cx, std::int32_t cy, std::int32_t radius,
                 double start, double end, std::int32_t width, std::uint16_t flags = 0x000C) {
  // A 60-byte block: centre and radius as i32, start and end angles as f64 at 25 and 33, width at
  // 41. The record type is 1.
  Bytes b = header_block(60, layer, flags);
  set_i32(b, 13, cx);
  set_i32(b, 17, cy);
  set_i32(b, 21, radius);
  set_f64(b, 25, start);
  set_f64(b, 33, end);
  set_i32(b, 41, width);
  return single_block_record(1, b);
}

inline Bytes fill(std::uint8_t layer, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                  std::int32_t y2, double rotation, std::uint16_t flags = 0x000C) {
  // A 50-byte block: two corners, then the rotation as f64 at 29. The record type is 6.
  Bytes b = header_block(50, layer, flags);
  set_i32(b, 13, x1);
  set_i32(b, 17, y1);
  set_i32(b, 21, x2);
  set_i32(b, 25, y2);
  set_f64(b, 29, rotation);
  return single_block_record(6, b);
}

// A region: parameter text, then the outline's vertices (internal units).
inline Bytes region(std::uint8_t layer, std::string_view params,
                    const std::vector<std::pair<double, double>>& outline,
                    std::uint16_t flags = 0x000C, std::uint16_t holes = 0) {
  // The 22-byte header holds the hole count at 14 and the text length at 18. The text, vertex
  // count and vertices are appended after the header.
  Bytes b = header_block(22, layer, flags);
  set_u16(b, 14, holes);
  // The length counts the added zero byte, so params "ab" is written as length 3.
  const std::string text = std::string(params) + '\0';
  set_i32(b, 18, static_cast<std::int32_t>(text.size()));
  pcblib_test::put_text(b, text);
  pcblib_test::put_u32(b, static_cast<std::uint32_t>(outline.size()));
  // Each vertex is written as two f64, x then y.
  for (const auto& [x, y] : outline) {
    pcblib_test::put_f64(b, x);
    pcblib_test::put_f64(b, y);
  }
  return single_block_record(11, b);
}

struct TextSpec {
  std::string text;
  std::uint8_t layer = 33;
  std::int32_t x = 0, y = 0;
  // The default height is 1 mm; the width is a tenth of that, 39370 units.
  std::int32_t height = kMm;
  std::int32_t width = kMm / 10;
  double rotation = 0;
  bool mirrored = false;
  std::uint8_t kind = 0;  // 0 stroke, 1 TrueType
  std::int32_t wide_index = -1;
  // text() writes the font from offset 46 as little-endian UTF-16 units. Units past the 31st are
  // dropped, so the last possible unit ends at byte 107.
  std::u16string font = u"Arial";  // at most 31 code units
};

inline Bytes text(const TextSpec& s) {
  Bytes g = header_block(252, s.layer);
  set_i32(g, 13, s.x);
  set_i32(g, 17, s.y);
  set_i32(g, 21, s.height);
  set_f64(g, 27, s.rotation);
  g[35] = s.mirrored ? 1 : 0;
  set_i32(g, 36, s.width);
  g[43] = s.kind;
  for (std::size_t i = 0; i < s.font.size() && i < 31; ++i) set_u16(g, 46 + 2 * i, s.font[i]);
  // Stays at -1 unless a test sets an index.
  set_i32(g, 115, s.wide_index);
  // The kind byte is written twice, at 43 and at 160.
  g[160] = s.kind;
  // Record type 5. Unlike pad(), the geometry block comes first here, then the text as a
  // designator block.
  Bytes r{5};
  pcblib_test::put_sub_block(r, g);
  pcblib_test::put_sub_block(r, pcblib_test::designator_block(s.text));
  return r;
}

// A 3D body: its parameter text, then its outline (points in internal
// units), as a vertex count and two f64 a point.
struct BodyPoint {
  double x = 0, y = 0;
};
inline Bytes body(std::uint8_t layer, std::string_view params,
                  const std::vector<BodyPoint>& outline = {}) {
  // Same 22-byte header and text layout as region(), but with no hole count. The record type is
  // 12.
  Bytes b = header_block(22, layer);
  const std::string t = std::string(params) + '\0';
  set_i32(b, 18, static_cast<std::int32_t>(t.size()));
  pcblib_test::put_text(b, t);
  pcblib_test::put_u32(b, static_cast<std::uint32_t>(outline.size()));
  for (const BodyPoint& p : outline) {
    // Each point grows the block by 16 bytes, then fills the new tail with x and y.
    b.resize(b.size() + 16);
    set_f64(b, b.size() - 16, p.x);
    set_f64(b, b.size() - 8, p.y);
  }
  return single_block_record(12, b);
}

inline Bytes via(std::int32_t x, std::int32_t y, std::int32_t diameter, std::int32_t hole,
                 std::uint8_t from = 1, std::uint8_t to = 32) {
  // A 321-byte block with the layer fixed at 74. The span bytes 29 and 30 default to layers 1 and
  // 32.
  Bytes b = header_block(321, 74);
  set_i32(b, 13, x);
  set_i32(b, 17, y);
  set_i32(b, 21, diameter);
  set_i32(b, 25, hole);
  b[29] = from;
  b[30] = to;
  return single_block_record(3, b);
}

// A parameter stream: u32 length, then the text and a zero byte.
inline std::string param_stream(std::string_view text) {
  // The length counts the trailing zero: text "A=1" gives length 4, then the four bytes
  // 'A','=','1',0.
  Bytes b;
  pcblib_test::put_u32(b, static_cast<std::uint32_t>(text.size() + 1));
  pcblib_test::put_text(b, text);
  b.push_back(0);
  // Returned as std::string so callers can hold the bytes and pass them through byte_span.
  return std::string(b.begin(), b.end());
}

inline std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace pcblib_library_test
