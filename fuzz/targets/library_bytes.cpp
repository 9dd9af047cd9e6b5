// `convert-library` from the bytes of any file, as the program does it
// when the file's name has no known extension: the kind told by content,
// the reader of that kind, then names, writers, report and previews
// (harness/library.h), within the heap bound of that kind's reader.
#include <cstdint>

#include "bounds.h"
#include "library.h"
#include "library_formats.h"

namespace {

fuzz::HeapBound bound_of(library_formats::Kind kind) {
  switch (kind) {
    case library_formats::Kind::Eagle:
    case library_formats::Kind::EagleSchematic:
    case library_formats::Kind::EagleBoard: return fuzz::kEagleLibraryBound;
    case library_formats::Kind::SchLib: return fuzz::kSchlibLibraryBound;
    case library_formats::Kind::PcbLib: return fuzz::kPcblibLibraryBound;
    case library_formats::Kind::IntLib: break;
  }
  return fuzz::kIntlibLibraryBound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  pinmorph::Result<library_formats::Kind> kind = library_formats::detect(bytes, "");
  if (!kind) return 0;
  fuzz::HeapWatch watch(size, bound_of(*kind));
  pinmorph::Result<pinmorph::parts::Library> lib = library_formats::read(*kind, bytes);
  if (lib) fuzz::convert_library(*lib, "part");
  return 0;
}
