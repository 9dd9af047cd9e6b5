/*
 * Looks up keys among the pairs next_property yields, and turns raw Altium text into UTF-8
 * strings.
 */
#include "pinmorph/altium/properties.h"

#include "pinmorph/text.h"

namespace pinmorph::altium {

std::optional<std::string_view> find_property(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  // The first pair with the key wins. A missing key costs a scan of the whole text.
  while (std::optional<Property> p = next_property(text, pos))
    if (p->key == key) return p->value;
  return std::nullopt;
}

std::string decode_altium_text(std::string_view raw) {
  // Text that is already valid UTF-8 is kept as it is. Anything else is decoded as Windows-1252.
  return pinmorph::is_valid_utf8(raw) ? std::string(raw) : pinmorph::decode_windows1252(raw);
}

std::string decode_altium_text(std::span<const std::uint8_t> raw) {
  return decode_altium_text(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

}  // namespace pinmorph::altium
