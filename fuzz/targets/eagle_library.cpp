// `convert-library` on an EAGLE library or design: the whole library (or
// every library the design embeds) read into the part model, then names,
// writers, report and previews (harness/library.h).
#include <cstdint>
#include <string_view>

#include "bounds.h"
#include "eagle_library.h"
#include "library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, fuzz::kEagleLibraryBound);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pinmorph::Result<pinmorph::parts::Library> lib = eagle::read_eagle_library(bytes);
  if (!lib) lib = eagle::read_eagle_design(bytes);
  if (lib) fuzz::convert_library(*lib, "part");
  return 0;
}
