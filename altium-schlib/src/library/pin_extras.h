// Per-pin data that newer Altium versions keep in streams beside a
// component's Data stream, keyed by the pin's position among the
// component's pins (from 0):
// - PinFrac: the fractional parts of the pin's x, y and length, which the
//   binary pin record holds as whole units only;
// - PinWideText: UTF-16 copies of texts the code page cannot hold.
// Each stream is a header record followed by one binary record per pin:
// 0xD0, the pin's position as a length-prefixed decimal string, a u32
// size and that many bytes of zlib data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace altium_schlib::detail {

struct PinFraction {
  double x = 0, y = 0, length = 0;  // in Altium units
};

struct PinWideText {
  std::optional<std::string> name, designator;
};

struct PinExtras {
  std::map<std::size_t, PinFraction> fractions;
  std::map<std::size_t, PinWideText> texts;
  std::vector<std::string> problems;  // entries that could not be read, and why
};

// Add the entries of a PinFrac / PinWideText stream to `out`.
void read_pin_fractions(std::span<const std::uint8_t> stream, PinExtras& out);
void read_pin_wide_texts(std::span<const std::uint8_t> stream, PinExtras& out);

}  // namespace altium_schlib::detail
