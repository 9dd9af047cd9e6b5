// `convert` on a schematic library: the reader's document, the KiCad symbol
// and the preview, as the program makes them.
#pragma once

#include <cstdint>
#include <span>

#include "altium_schlib.h"
#include "heap.h"

namespace fuzz {

// The pin document takes about a kilobyte per pin, and a pin record can
// be 5 bytes: the reader refuses components of more than 100000 pins,
// which bounds the rest.
inline constexpr HeapBound kSchlibConvertBound{.per_byte = 16, .constant = 256u << 20};

inline void schlib_convert(std::span<const std::uint8_t> file) {
  pinmorph::Result<nlohmann::json> doc = altium_schlib::parse_altium_schlib_bytes(file);
  if (!doc) return;
  altium_schlib::to_kicad_sym(*doc, "part");
  altium_schlib::render_symbol_svg(*doc);
}

}  // namespace fuzz
