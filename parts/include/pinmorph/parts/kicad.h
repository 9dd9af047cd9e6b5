// KiCad 9 text of the part model: a symbol library (.kicad_sym) holding
// every symbol of a library, and one footprint file (.kicad_mod) per
// footprint. The output is deterministic: no timestamps, no random ids.
#pragma once

#include <string>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

// The .kicad_sym text of all of the library's symbols, in order, by their
// output names.
std::string kicad_symbol_library(const Library& lib);

// The .kicad_mod text of one footprint, by its output name.
std::string kicad_footprint(const Footprint& footprint);

}  // namespace pinmorph::parts
