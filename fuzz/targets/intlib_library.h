// `convert-library` on an integrated library: the embedded libraries
// inflated (at most 64 times the file plus 1 MiB) and read into the part
// model, then names, writers, report and previews (harness/library.h).
#pragma once

#include <cstdint>
#include <span>

#include "bounds.h"
#include "altium_intlib.h"
#include "library.h"

namespace fuzz {

inline void intlib_library(std::span<const std::uint8_t> file) {
  pinmorph::Result<pinmorph::parts::Library> lib = intlib::read_intlib_library(file);
  if (lib) convert_library(*lib, "part");
}

}  // namespace fuzz
