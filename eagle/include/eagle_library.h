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

// The packages, symbols and device sets are converted on up to `workers`
// threads; the result is the same however many.
pinmorph::Result<pinmorph::parts::Library> read_eagle_library(std::string_view bytes,
                                                              unsigned workers = 1);

// EAGLE designs (schematics and boards, EAGLE 6 and later): every part of
// every library the design embeds, read as above and merged into one
// Library. Identical copies of a part in several libraries become one;
// copies of one name that differ are named "NAME@LIBRARY" (the smallest
// library name holding that content). Parts are ordered by name, so the
// result does not depend on the order of the libraries in the file.
// Library::design says where each source part went and lists the placed
// parts (a schematic's parts, a board's elements) with what they map to.
// Fails like read_eagle_library, and for a file that is no design.
pinmorph::Result<pinmorph::parts::Library> read_eagle_design(std::string_view bytes);

// A schematic and its board as one Library: symbols from the schematic,
// footprints from the schematic except where the board's copy of a package
// differs (the board holds what was placed), plus packages only the board
// has; the placed parts of both.
pinmorph::Result<pinmorph::parts::Library> read_eagle_design_pair(std::string_view schematic,
                                                                  std::string_view board);

}  // namespace eagle
