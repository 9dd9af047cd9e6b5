// What the program and its STEP maker (tarnel-pinmorph-step) send each
// other through a pipe, little-endian:
//   request:  u32 prism count, then per prism u32 vertex count, f64 z_low,
//             f64 z_high, 4 bytes colour (r, g, b, a), and per vertex f64 x,
//             f64 y, f64 curve;
//   response: per prism u8 1 (made) or 0 (not), u64 length and that many
//             bytes: the STEP text or why it was not made.
// The maker reads the whole request before it answers.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/bytes.h"
#include "pinmorph/error.h"
#include "step.h"

namespace pinmorph::model3d::protocol {

// Vertices of one request at most, whatever its count says.
constexpr std::uint32_t kMaxVertices = 1u << 20;

struct OwnedPrism {
  parts::Polygon outline;
  double z_low = 0, z_high = 0;
  parts::Colour colour;
};

template <class T>
void put(std::string& out, T value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  for (std::size_t i = 0; i < sizeof value; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
}

inline std::string encode_prisms(std::span<const Prism> prisms) {
  std::string out;
  put(out, static_cast<std::uint32_t>(prisms.size()));
  for (const Prism& p : prisms) {
    put(out, static_cast<std::uint32_t>(p.outline->vertices.size()));
    put(out, p.z_low);
    put(out, p.z_high);
    for (std::uint8_t c : {p.colour.r, p.colour.g, p.colour.b, p.colour.a}) put(out, c);
    for (const parts::Vertex& v : p.outline->vertices) {
      put(out, v.at.x);
      put(out, v.at.y);
      put(out, v.curve);
    }
  }
  return out;
}

inline std::optional<std::vector<OwnedPrism>> decode_prisms(std::string_view bytes) {
  const auto b = byte_span(bytes);
  std::size_t pos = 0;
  const auto count = read_le<std::uint32_t>(b, pos);
  if (!count) return std::nullopt;
  pos += 4;
  std::vector<OwnedPrism> out;
  std::uint64_t vertices_total = 0;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto n = read_le<std::uint32_t>(b, pos);
    const auto lo = read_le<double>(b, pos + 4), hi = read_le<double>(b, pos + 12);
    if (!n || !lo || !hi || pos + 24 > b.size()) return std::nullopt;
    vertices_total += *n;
    if (vertices_total > kMaxVertices || *n > (b.size() - pos - 24) / 24) return std::nullopt;
    OwnedPrism p{.outline = {}, .z_low = *lo, .z_high = *hi,
                 .colour = {b[pos + 20], b[pos + 21], b[pos + 22], b[pos + 23]}};
    pos += 24;
    for (std::uint32_t k = 0; k < *n; ++k, pos += 24)
      p.outline.vertices.push_back({{*read_le<double>(b, pos), *read_le<double>(b, pos + 8)},
                                    *read_le<double>(b, pos + 16)});
    out.push_back(std::move(p));
  }
  if (pos != b.size()) return std::nullopt;
  return out;
}

inline void encode_result(std::string& out, const Result<std::string>& r) {
  out.push_back(r ? '\1' : '\0');
  const std::string& text = r ? *r : r.error().message();
  put(out, static_cast<std::uint64_t>(text.size()));
  out += text;
}

inline std::optional<std::vector<Result<std::string>>> decode_results(std::string_view bytes,
                                                                      std::size_t count) {
  const auto b = byte_span(bytes);
  std::vector<Result<std::string>> out;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto size = read_le<std::uint64_t>(b, pos + 1);
    if (!size || *size > b.size() - pos - 9) return std::nullopt;
    std::string text(bytes.substr(pos + 9, *size));
    if (b[pos] == 1) out.emplace_back(std::move(text));
    else out.emplace_back(Error(std::move(text)));
    pos += 9 + static_cast<std::size_t>(*size);
  }
  if (pos != b.size()) return std::nullopt;
  return out;
}

}  // namespace pinmorph::model3d::protocol
