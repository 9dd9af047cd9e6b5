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
// all is listed in Library::failures. Every part counts its source elements
// by kind in its log.
//
// What a library does not say is taken from EAGLE's defaults: pads of
// diameter 0 get the restring of EAGLE's default design rules (25% of the
// drill, 10 to 20 mil), long and offset pads its default elongation (100%),
// first pads keep their shape, the mask and paste margins are left to the
// board. Texts are turned the way EAGLE shows them (readable from the front
// or the right, or the left with verticaltext="down"). Symbols are named
// as EAGLE names parts ("74*00?" with technology LS and package variant N
// gives 74LS00N); their pins are numbered by the device's connects, one
// stacked pin per pad, or by their own names when the device has no
// package. Device sets that would repeat their symbols beyond 16 MiB plus
// 16 times the file's size of model stop at that budget (as failures).
#pragma once

#include <string_view>

#include "pinmorph/error.h"
#include "pinmorph/parts/model.h"

namespace eagle {

pinmorph::Result<pinmorph::parts::Library> read_eagle_library(std::string_view bytes);

}  // namespace eagle
