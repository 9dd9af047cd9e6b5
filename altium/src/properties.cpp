#include "pinmorph/altium/properties.h"

#include <algorithm>

#include "pinmorph/text.h"

namespace pinmorph::altium {

std::vector<Property> split_properties(std::string_view text) {
  std::vector<Property> out;
  out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')) + 1);
  std::size_t pos = 0;
  while (std::optional<Property> p = next_property(text, pos)) out.push_back(*p);
  return out;
}

std::optional<std::string_view> find_property(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (std::optional<Property> p = next_property(text, pos))
    if (p->key == key) return p->value;
  return std::nullopt;
}

std::string decode_altium_text(std::string_view raw) {
  return pinmorph::is_valid_utf8(raw) ? std::string(raw) : pinmorph::decode_windows1252(raw);
}

std::string decode_altium_text(std::span<const std::uint8_t> raw) {
  return decode_altium_text(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

}  // namespace pinmorph::altium
