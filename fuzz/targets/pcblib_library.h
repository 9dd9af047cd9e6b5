// `convert-library` on a PCB library: the whole library read into the part
// model, then names, writers, report and previews (harness/library.h).
#pragma once

#include <cstdint>
#include <span>

#include "altium_pcblib_library.h"
#include "bounds.h"
#include "library.h"

namespace fuzz {

inline void pcblib_library(std::span<const std::uint8_t> file) {
  pinmorph::Result<pinmorph::parts::Library> lib = altium_pcblib::read_pcblib_library(file);
  if (lib) convert_library(*lib, "part");
}

}  // namespace fuzz
