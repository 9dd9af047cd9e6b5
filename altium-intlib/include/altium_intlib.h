// Altium integrated libraries (.IntLib): a compound file holding the
// schematic and PCB libraries it was compiled from, each a zlib-compressed
// compound file of its own in a numbered stream ("/SchLib/0",
// "/PCBLib/0", ...). The reader unpacks them and reads them into one
// Library.
//
//   Result<parts::Library> lib = intlib::read_intlib_library(bytes);
//
// Inflating is bounded: all embedded libraries together may grow to
// kInflateMultiple times the file's size plus kInflateSlack bytes; a
// stream that would pass the bound, or whose data is corrupt, is left out
// and noted, and the rest converts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pinmorph/error.h"
#include "pinmorph/inflate.h"
#include "pinmorph/parts/model.h"

namespace intlib {

constexpr std::size_t kInflateMultiple = 64;
constexpr std::size_t kInflateSlack = std::size_t{1} << 20;

enum class EmbeddedKind : std::uint8_t { Schematic, Pcb };

// One library unpacked from the file.
struct Embedded {
  EmbeddedKind kind = EmbeddedKind::Pcb;
  std::string stream;  // "/PCBLib/0"
  std::vector<std::uint8_t> bytes;
};

struct Unpacked {
  std::vector<Embedded> libraries;  // schematic ones first, each in stream order
  std::vector<pinmorph::parts::Note> problems;  // streams left out, and why
};

// The bounded inflation the unpacking uses.
using pinmorph::inflate_bounded;

// Unpacks the embedded libraries. Fails when the file is not a compound
// file or holds no embedded library stream at all.
pinmorph::Result<Unpacked> unpack_intlib(std::span<const std::uint8_t> bytes);

// Marks every symbol's footprint link that names a footprint of `lib` as
// internal (exact name first, else the only one equal without regard to
// letter case, which then gives the link its spelling).
void link_footprints(pinmorph::parts::Library& lib);

// Reads the whole integrated library: the footprints of every embedded
// PCB library and the symbols of every schematic one, their links between
// them, and a note for each embedded library left out. Each embedded
// library is read on up to `workers` threads; the result is the same on
// any number.
pinmorph::Result<pinmorph::parts::Library> read_intlib_library(std::span<const std::uint8_t> bytes,
                                                               unsigned workers = 1);

}  // namespace intlib
