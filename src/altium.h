// Conversion of an Altium library: chooses the readers by extension, writes
// the KiCad files and previews of what they return.
#pragma once

#include <string>
#include <vector>

#include "pinmorph/error.h"

namespace altium {

struct AltiumOut {
  std::vector<std::string> written;  // display forms of the written files, in order
};

// Converts the library at `input` into `out_dir`, naming the files after
// `name`. `ext` is the input's lower-cased extension (may be empty).
pinmorph::Result<AltiumOut> convert(const std::string& input, const std::string& out_dir,
                                    const std::string& name, const std::string& ext,
                                    bool previews);

}  // namespace altium
