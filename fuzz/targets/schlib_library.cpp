// `convert-library` on a schematic library file.
#include "schlib_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, fuzz::kSchlibLibraryBound);
  fuzz::schlib_library({data, size});
  return 0;
}
