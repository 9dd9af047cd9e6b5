// `convert-library` on a schematic library built around the input: its
// parts are the components' streams and the file header
// (harness/container.h).
#include "container.h"
#include "schlib_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file = fuzz::schlib_file(fuzz::split_parts({data, size}));
  fuzz::HeapWatch watch(file.size(), fuzz::kSchlibLibraryBound);
  fuzz::schlib_library(file);
  return 0;
}
