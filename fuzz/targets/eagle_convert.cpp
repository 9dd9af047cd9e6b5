// `convert` on an EAGLE library: the text decoded as the program decodes
// it, both KiCad texts and both previews.
#include <cstdint>
#include <string>

#include "bounds.h"
#include "eagle.h"
#include "pinmorph/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, fuzz::kEagleConvertBound);
  const std::string text = pinmorph::decode_utf8_lossy(std::span<const std::uint8_t>(data, size));
  pinmorph::Result<eagle::KicadTexts> texts = eagle::convert(text, "part");
  if (!texts) return 0;
  eagle::render_symbol_svg(text, "part");
  eagle::render_footprint_svg(text, "part");
  return 0;
}
