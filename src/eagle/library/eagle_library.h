// EAGLE libraries (.lbr, EAGLE 6 and later, XML) read whole into the part
// model: one footprint per package, one symbol per device and technology.
//
//   Result<parts::Library> lib = read_eagle_library(bytes);
//   if (!lib) return std::move(lib).error().context("reading " + path);
//
// Only a file that is not an EAGLE library at all fails: broken XML (with
// its line and column), a binary EAGLE file from before version 6, XML of
// another kind, an EAGLE board or schematic. Anything inside a library that
// cannot be converted is left out or approximated and recorded in the
// notes of its part or of the library; a part that cannot be converted at
// all is listed in Library::failures.
#pragma once

#include <string_view>

#include "pinmorph/error.h"
#include "pinmorph/parts/model.h"

namespace eagle {

pinmorph::Result<pinmorph::parts::Library> read_eagle_library(std::string_view bytes);

}  // namespace eagle
