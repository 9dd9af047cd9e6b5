// `convert-library` on an integrated library file.
#include "intlib_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, fuzz::kIntlibLibraryBound);
  fuzz::intlib_library({data, size});
  return 0;
}
