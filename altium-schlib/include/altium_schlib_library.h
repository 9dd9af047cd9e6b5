// Altium schematic libraries (.SchLib) read whole into the part model: one
// Symbol per component, named by the component's library reference, with
// every record of the component either converted or noted in its log.
//
//   Result<parts::Library> lib = altium_schlib::read_schlib_library(bytes);
//   if (lib) for (const parts::Symbol& s : lib->symbols) ...
//
// Bytes of any compound document laid out as a schematic library are
// accepted, also one taken out of an integrated library. Footprint links
// are never marked internal here: the caller that knows the footprints
// (an integrated library) does that.
//
// Texts: a property's "%UTF8%" copy when the record has one, else the
// bytes as UTF-8 when they are valid UTF-8, else as Windows-1252.
#pragma once

#include <cstdint>
#include <span>

#include "pinmorph/error.h"
#include "pinmorph/parts/model.h"

namespace altium_schlib {

// The library's symbols (format "Altium SchLib"). A component that cannot be
// read at all is a Failure; the others convert as far as their records
// read. Fails only when the bytes are not a readable compound document.
// The components are read on up to `workers` threads; the result is the
// same however many.
pinmorph::Result<pinmorph::parts::Library> read_schlib_library(
    std::span<const std::uint8_t> bytes, unsigned workers = 1);

}  // namespace altium_schlib
