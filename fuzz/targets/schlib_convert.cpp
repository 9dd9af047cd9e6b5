// `convert` on a schematic library file.
#include "schlib_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, fuzz::kSchlibConvertBound);
  fuzz::schlib_convert({data, size});
  return 0;
}
