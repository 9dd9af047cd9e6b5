// Altium PCB libraries (.PcbLib) read whole into the part model: every
// footprint with its pads, drawings, texts, keep-outs, description and
// height; what has no counterpart in the model is noted per footprint.
//
//   Result<parts::Library> lib = read_pcblib_library(bytes);
//   for (const parts::Footprint& fp : lib->footprints) ...
//
// The reader is total: a footprint whose stream breaks keeps what was read
// before the break (with a note), one that cannot be read at all becomes a
// Library::failures entry, and the rest of the library converts.
#pragma once

#include <cstdint>
#include <span>

#include "pinmorph/error.h"
#include "pinmorph/parts/model.h"

namespace altium_pcblib {

// Reads a whole PCB library held in memory. Fails only when the file is not
// a compound file or holds no footprint storage. The model files and the
// footprints are read on up to `workers` threads; the result is the same
// on any number.
pinmorph::Result<pinmorph::parts::Library> read_pcblib_library(
    std::span<const std::uint8_t> bytes, unsigned workers = 1);

}  // namespace altium_pcblib
