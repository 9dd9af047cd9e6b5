// Bounds-checked little-endian reads from a byte span. Every read checks
// that the whole field lies inside the span; an absent result means it
// does not.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace pinmorph {

inline std::span<const std::uint8_t> byte_span(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// True when `size` bytes starting at `pos` lie inside a buffer of `len`.
inline bool fits(std::size_t len, std::size_t pos, std::size_t size) {
  return pos <= len && size <= len - pos;
}

template <class T>
std::optional<T> read_le(std::span<const std::uint8_t> buf, std::size_t pos) {
  if (!fits(buf.size(), pos, sizeof(T))) return std::nullopt;
  // On a little-endian machine the bytes are the value as they lie.
  if constexpr (std::endian::native == std::endian::little && !std::is_same_v<T, bool> &&
                (std::is_integral_v<T> || (std::is_floating_point_v<T> && sizeof(T) == 8))) {
    T out;
    std::memcpy(&out, buf.data() + pos, sizeof out);
    return out;
  }
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<std::uint64_t>(buf[pos + i]) << (8 * i);
  if constexpr (sizeof(T) == 8 && std::is_floating_point_v<T>) {
    T out;
    std::memcpy(&out, &v, sizeof out);
    return out;
  } else {
    return static_cast<T>(v);
  }
}

}  // namespace pinmorph
