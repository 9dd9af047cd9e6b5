// `convert-library` on a PCB library built around the input: its parts are
// the footprints' streams (harness/container.h).
#include "container.h"
#include "pcblib_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file = fuzz::pcblib_file(fuzz::split_parts({data, size}));
  fuzz::HeapWatch watch(file.size(), fuzz::kPcblibLibraryBound);
  fuzz::pcblib_library(file);
  return 0;
}
