// Conversion of an Altium library: chooses the readers by extension, writes
// the KiCad files and previews of what they return.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pinmorph/error.h"
#include "pinmorph/fileio.h"

namespace altium {

struct AltiumOut {
  std::vector<std::string> written;  // display forms of the written files, in order
};

// Converts the library `bytes` (read from the file `input`) into `out_dir`,
// naming the files after `name`; an output that would replace the input
// file ends the run. `ext` is the input's lower-cased extension (may be
// empty).
pinmorph::Result<AltiumOut> convert(std::span<const std::uint8_t> bytes,
                                    const pinmorph::FileId& input, const std::string& out_dir,
                                    const std::string& name, const std::string& ext,
                                    bool previews);

}  // namespace altium
