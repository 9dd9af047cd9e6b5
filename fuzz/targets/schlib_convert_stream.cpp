// `convert` on a schematic library built around the input: its parts are
// the components' Data streams (harness/container.h).
#include "container.h"
#include "schlib_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file = fuzz::schlib_file(fuzz::split_parts({data, size}));
  fuzz::HeapWatch watch(file.size(), fuzz::kSchlibConvertBound);
  fuzz::schlib_convert(file);
  return 0;
}
