// `convert` on a PCB library file.
#include "pcblib_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, fuzz::kPcblibConvertBound);
  fuzz::pcblib_convert({data, size});
  return 0;
}
