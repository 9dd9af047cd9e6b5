// The "|KEY=value|KEY=value..." text of Altium's text records and parameter
// streams, and the 8-bit strings Altium writes.
//
//   std::size_t pos = 0;
//   while (std::optional<Property> p = next_property(text, pos)) use(p->key, p->value);
//
// The text is split at every "|" and each part at its first "="; parts
// without "=" are skipped, and so a bar inside a value cannot be told from
// a separator (Altium writes none). Keys and values are returned as written:
// case, blanks and any NUL bytes are the caller's to handle.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pinmorph::altium {

struct Property {
  std::string_view key;
  std::string_view value;
};

// The next property from `pos`, moving `pos` past it; nothing when the text
// holds no further one. Start with `pos` at 0. Defined here so that the
// loops of readers, which run for every property of a library, keep it in
// registers.
inline std::optional<Property> next_property(std::string_view text, std::size_t& pos) {
  while (pos <= text.size()) {
    const std::size_t bar = std::min(text.find('|', pos), text.size());
    const std::string_view part = text.substr(pos, bar - pos);
    pos = bar + 1;
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos) return Property{part.substr(0, eq), part.substr(eq + 1)};
  }
  return std::nullopt;
}

// The value of the first property whose key is exactly `key`.
std::optional<std::string_view> find_property(std::string_view text, std::string_view key);

// Altium writes 8-bit texts in a Windows code page: valid UTF-8 stays as it
// is, anything else is read as Windows-1252.
std::string decode_altium_text(std::string_view raw);
std::string decode_altium_text(std::span<const std::uint8_t> raw);

}  // namespace pinmorph::altium
