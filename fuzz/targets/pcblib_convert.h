// `convert` on a PCB library: the primary footprint's KiCad text and
// preview, as the program makes them.
#pragma once

#include <cstdint>
#include <span>

#include "altium_pcblib.h"
#include "heap.h"

namespace fuzz {

inline constexpr HeapBound kPcblibConvertBound{.per_byte = 64, .constant = 4u << 20};

inline void pcblib_convert(std::span<const std::uint8_t> file) {
  pinmorph::Result<nlohmann::json> doc = altium_pcblib::parse_altium_pcblib_bytes(file);
  if (!doc) return;
  altium_pcblib::to_kicad_mod(*doc, "part");
  altium_pcblib::render_footprint_svg(*doc);
}

}  // namespace fuzz
