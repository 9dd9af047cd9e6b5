// `convert-library` on an EAGLE library: the whole library read into the
// part model, then names, writers, report and previews (harness/library.h).
#include <cstdint>
#include <string_view>

#include "bounds.h"
#include "eagle/library/eagle_library.h"
#include "library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, fuzz::kEagleLibraryBound);
  pinmorph::Result<pinmorph::parts::Library> lib =
      eagle::read_eagle_library(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lib) fuzz::convert_library(*lib, "part");
  return 0;
}
