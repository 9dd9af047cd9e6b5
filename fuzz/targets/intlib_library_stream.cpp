// `convert-library` on an integrated library built around the input: the
// input is cut into two libraries at "%%next-library%%", a PCB library
// around the first and a schematic library around the second (each cut
// into streams as harness/container.h says), both compressed into the
// integrated library.
#include <string>
#include <string_view>

#include "container.h"
#include "intlib_library.h"
#include "pinmorph/bytes.h"

namespace {

constexpr std::string_view kLibrarySeparator = "%%next-library%%";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find(kLibrarySeparator);
  std::vector<std::string> pcblibs{fuzz::compressed(
      fuzz::pcblib_file(fuzz::split_parts(pinmorph::byte_span(text.substr(0, cut)))))};
  std::vector<std::string> schlibs;
  if (cut != std::string_view::npos)
    schlibs.push_back(fuzz::compressed(fuzz::schlib_file(
        fuzz::split_parts(pinmorph::byte_span(text.substr(cut + kLibrarySeparator.size()))))));
  const std::vector<std::uint8_t> file = fuzz::intlib_file(schlibs, pcblibs);
  fuzz::HeapWatch watch(file.size(), fuzz::kIntlibLibraryBound);
  fuzz::intlib_library(file);
  return 0;
}
