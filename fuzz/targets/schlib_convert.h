// `convert` on a schematic library: the reader's document, the KiCad symbol
// and the preview, as the program makes them.
#pragma once

#include <cstdint>
#include <span>

#include "altium_schlib.h"
#include "bounds.h"

namespace fuzz {

inline void schlib_convert(std::span<const std::uint8_t> file) {
  pinmorph::Result<nlohmann::json> doc = altium_schlib::parse_altium_schlib_bytes(file);
  if (!doc) return;
  altium_schlib::to_kicad_sym(*doc, "part");
  altium_schlib::render_symbol_svg(*doc);
}

}  // namespace fuzz
