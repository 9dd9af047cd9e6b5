// Opening an Altium library (.SchLib, .PcbLib) as a compound file, and
// picking out its part storages. Shared by the schematic and PCB readers.
//
//   std::vector<std::uint8_t> padded;
//   Result<cfb::File> f = open_altium_container(bytes, padded);
//   for (const cfb::Entry& part : altium_part_storages(*f))
//     cfb::open_child_stream(*f, part.id, "Data") ...
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pinmorph/cfb.h"
#include "pinmorph/error.h"

namespace pinmorph {

// Checks the compound-file signature and opens the library. Inputs shorter
// than 1 MiB are copied into `padded`, extended with 0xFF bytes to exactly
// 1 MiB, and opened from there; larger inputs are opened in place. The
// returned File refers to `bytes` or `padded`, whichever was opened, so both
// must outlive it.
Result<cfb::File> open_altium_container(std::span<const std::uint8_t> bytes,
                                        std::vector<std::uint8_t>& padded);

// The root's children that hold one part each: storages not named
// "Library" or "FileVersionInfo" and not starting with U+0001, in listing
// order. Names may repeat; each entry's id tells its own storage.
std::vector<cfb::Entry> altium_part_storages(const cfb::File& file);

}  // namespace pinmorph
