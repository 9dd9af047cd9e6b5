// Opening an Altium library (.SchLib, .PcbLib, .IntLib) as a compound file,
// picking out its part storages and reading the streams below them. Shared
// by the schematic and PCB readers and the integrated-library unpacker.
//
//   std::vector<std::uint8_t> padded;
//   Result<cfb::File> f = open_container(bytes, padded);
//   for (const cfb::Entry& part : part_storages(*f))
//     Result<std::optional<std::string>> data = read_child_stream(*f, part.id, "Data");
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/cfb.h"
#include "pinmorph/error.h"

namespace pinmorph::altium {

// Checks the compound-file signature and opens the library. Inputs shorter
// than 1 MiB are copied into `padded`, extended with 0xFF bytes to exactly
// 1 MiB, and opened from there; larger inputs are opened in place. The
// returned File refers to `bytes` or `padded`, whichever was opened, so both
// must outlive it.
Result<cfb::File> open_container(std::span<const std::uint8_t> bytes,
                                 std::vector<std::uint8_t>& padded);

// The root's children that hold one part each: storages not named
// "Library" or "FileVersionInfo" and not starting with U+0001, in listing
// order. Names may repeat; each entry's id tells its own storage.
std::vector<cfb::Entry> part_storages(const cfb::File& file);

// The bytes of the stream `name` directly below the storage at directory
// entry `storage`: absent when the storage lists no child of that name, an
// error when it lists one that does not read.
Result<std::optional<std::string>> read_child_stream(const cfb::File& file, std::uint32_t storage,
                                                     std::string_view name);

}  // namespace pinmorph::altium
