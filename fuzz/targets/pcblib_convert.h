// `convert` on a PCB library: the primary footprint read into its compact
// form, its KiCad text and preview, as the program makes them (under the
// heap bound); then the same from the reader's document, which must give
// the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "altium_pcblib.h"
#include "checks.h"
#include "bounds.h"

namespace fuzz {

inline void pcblib_convert(std::span<const std::uint8_t> file, std::size_t bound_size) {
  std::string kicad, svg;
  bool read = false;
  {
    HeapWatch watch(bound_size, kPcblibConvertBound);
    pinmorph::Result<altium_pcblib::Footprint> fp = altium_pcblib::read_primary_footprint(file);
    if (fp) {
      read = true;
      kicad = altium_pcblib::to_kicad_mod(*fp, "part");
      svg = altium_pcblib::render_footprint_svg(*fp);
    }
  }
  pinmorph::Result<nlohmann::json> doc = altium_pcblib::parse_altium_pcblib_bytes(file);
  if (doc.ok() != read) fail("primary footprint", "read in one form only");
  if (!doc) return;
  if (altium_pcblib::to_kicad_mod(*doc, "part") != kicad)
    fail("footprint text", "differs between the document and the compact footprint");
  if (altium_pcblib::render_footprint_svg(*doc) != svg)
    fail("footprint preview", "differs between the document and the compact footprint");
}

}  // namespace fuzz
