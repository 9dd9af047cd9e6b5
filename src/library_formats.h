// Which reader a library file goes to, and what it yields: the EAGLE,
// Altium schematic, PCB and integrated library readers behind one call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pinmorph/error.h"
#include "pinmorph/parts/model.h"

namespace library_formats {

// An EAGLE library, schematic or board; an Altium schematic, PCB or
// integrated library.
enum class Kind : std::uint8_t { Eagle, SchLib, PcbLib, IntLib, EagleSchematic, EagleBoard };

// The outputs a kind of library gives.
bool has_symbols(Kind kind);
bool has_footprints(Kind kind);

// The kind of the library `bytes`, by the lower-cased extension `ext` when
// it names one (lbr, schlib, pcblib, intlib), else by content: a compound
// document by what it holds, an EAGLE file by its "<eagle" root and then by
// which of <library>, <schematic> and <board> comes first.
pinmorph::Result<Kind> detect(std::span<const std::uint8_t> bytes, std::string_view ext);

// Reads the whole library with the reader of its kind, on up to `workers`
// threads where the reader can share its work.
pinmorph::Result<pinmorph::parts::Library> read(Kind kind, std::span<const std::uint8_t> bytes,
                                                unsigned workers = 1);

// Reads an EAGLE schematic and its board as one library.
pinmorph::Result<pinmorph::parts::Library> read_design_pair(std::span<const std::uint8_t> schematic,
                                                            std::span<const std::uint8_t> board);

}  // namespace library_formats
