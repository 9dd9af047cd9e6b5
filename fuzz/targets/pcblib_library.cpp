// `convert-library` on a PCB library file.
#include "pcblib_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, fuzz::kPcblibLibraryBound);
  fuzz::pcblib_library({data, size});
  return 0;
}
