// EAGLE / Fusion 360 libraries (.lbr): the KiCad texts and the two SVG
// previews of a library's first symbol and first package. The library text
// is read with patterns, never parsed as XML.
#pragma once

#include <string>
#include <string_view>

#include "pinmorph/error.h"

namespace eagle {

struct KicadTexts {
  std::string symbol;     // KiCad symbol library; empty when there is none
  std::string footprint;  // KiCad footprint; empty when there is none
};

// Builds both KiCad texts from the document text; fails only when the text
// has no "<eagle". The symbol text is left empty when its pins would repeat
// more pad text from the connects than the document's size plus 1 MiB (one
// long pad text named by many pins: a real library names each pin once).
pinmorph::Result<KicadTexts> convert(std::string_view text, std::string_view name);

// Everything the program writes for a library: the KiCad texts as convert
// gives them and the previews as render_symbol_svg and render_footprint_svg
// give them, with the first package, the first symbol and the pads of its
// pins found once for all four.
struct Outputs {
  std::string symbol, footprint;
  std::string symbol_svg, footprint_svg;
};
pinmorph::Result<Outputs> convert_all(std::string_view text, std::string_view name);

// SVG preview of the first symbol, or empty when there is nothing to draw
// (or, as for convert, when the pins would repeat too much pad text).
std::string render_symbol_svg(std::string_view text, std::string_view name);

// SVG preview of the first package, or empty when there is no pad to draw.
std::string render_footprint_svg(std::string_view text, std::string_view name);

}  // namespace eagle
