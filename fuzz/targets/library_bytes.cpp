// `convert-library` from the bytes of any file, as the program does it
// when the file's name has no known extension: the kind told by content,
// the reader of that kind, then names, writers, report and previews
// (harness/library.h).
#include <cstdint>

#include "heap.h"
#include "library.h"
#include "library_formats.h"

namespace {

// The integrated library's inflating sets the bound (intlib_library.h).
constexpr fuzz::HeapBound kBound{.per_byte = 64 * 64, .constant = 64u << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, kBound);
  const std::span<const std::uint8_t> bytes(data, size);
  pinmorph::Result<library_formats::Kind> kind = library_formats::detect(bytes, "");
  if (!kind) return 0;
  pinmorph::Result<pinmorph::parts::Library> lib = library_formats::read(*kind, bytes);
  if (lib) fuzz::convert_library(*lib, "part");
  return 0;
}
