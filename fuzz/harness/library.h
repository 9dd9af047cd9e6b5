// What `convert-library` does with a library once read, in memory: output
// names, the symbol library, every footprint file, the report and the
// previews, each output checked (harness/checks.h) and the names held to
// their promises.
#pragma once

#include <string_view>

#include "pinmorph/parts/model.h"

namespace fuzz {

void convert_library(pinmorph::parts::Library& lib, std::string_view name);

}  // namespace fuzz
