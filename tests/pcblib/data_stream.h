// Builds footprint Data streams byte by byte for the reader's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pcblib_test {

using Bytes = std::vector<std::uint8_t>;

inline void put_u8(Bytes& b, std::uint8_t v) { b.push_back(v); }

inline void put_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void put_f64(Bytes& b, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

inline void put_text(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

inline void put_bytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A sub-block: u32 length, then the bytes.
inline void put_sub_block(Bytes& b, const Bytes& body) {
  put_u32(b, static_cast<std::uint32_t>(body.size()));
  put_bytes(b, body);
}

// The name block: u32 L = 1 + name length, the length byte, the name.
inline Bytes name_block(std::string_view name) {
  Bytes b;
  put_u32(b, static_cast<std::uint32_t>(name.size() + 1));
  put_u8(b, static_cast<std::uint8_t>(name.size()));
  put_text(b, name);
  return b;
}

// A designator sub-block body: length byte, then the text.
inline Bytes designator_block(std::string_view text) {
  Bytes b;
  put_u8(b, static_cast<std::uint8_t>(text.size()));
  put_text(b, text);
  return b;
}

// The geometry sub-block (sub-block 4 of a pad), raw internal units.
struct Geometry {
  std::uint8_t layer = 1;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 100000, height = 100000;  // 0.254 mm
  std::uint32_t hole = 0;
  std::uint8_t shape = 2;
  double rotation = 0;
  std::size_t size = 60;  // block length; the rotation needs 60 bytes

  Bytes bytes() const {
    Bytes b(std::max<std::size_t>(size, 60), 0xEE);  // filler in unread fields
    auto u32_at = [&](std::size_t pos, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = layer;
    u32_at(13, static_cast<std::uint32_t>(x));
    u32_at(17, static_cast<std::uint32_t>(y));
    u32_at(21, width);
    u32_at(25, height);
    u32_at(45, hole);
    b[49] = shape;
    std::uint64_t r;
    std::memcpy(&r, &rotation, sizeof r);
    for (int i = 0; i < 8; ++i) b[52 + i] = static_cast<std::uint8_t>(r >> (8 * i));
    b.resize(size);
    return b;
  }
};

// A pad record: type 2, designator, three skipped blocks, geometry, one
// more skipped block.
inline Bytes pad_record(const Bytes& designator, const Geometry& g) {
  Bytes b;
  put_u8(b, 2);
  put_sub_block(b, designator);
  put_sub_block(b, {1, 2, 3});
  put_sub_block(b, {});
  put_sub_block(b, {4});
  put_sub_block(b, g.bytes());
  put_sub_block(b, {5, 6});
  return b;
}

inline Bytes pad_record(std::string_view designator, const Geometry& g = {}) {
  return pad_record(designator_block(designator), g);
}

// A record of another primitive: the type byte and `count` sub-blocks.
inline Bytes other_record(std::uint8_t type, std::size_t count) {
  Bytes b;
  put_u8(b, type);
  for (std::size_t i = 0; i < count; ++i) put_sub_block(b, Bytes(7 + i, 0x02));
  return b;
}

// A whole stream: name block and records.
inline Bytes data_stream(std::string_view name, const std::vector<Bytes>& records) {
  Bytes b = name_block(name);
  for (const Bytes& r : records) put_bytes(b, r);
  return b;
}

}  // namespace pcblib_test
