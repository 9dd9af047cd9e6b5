// `convert` on a PCB library file.
#include "pcblib_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::pcblib_convert({data, size}, size);
  return 0;
}
