// One component of a schematic library into a Symbol.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fonts.h"
#include "pin_extras.h"
#include "pinmorph/error.h"
#include "pinmorph/parts/model.h"

namespace altium_schlib::detail {

// A component storage's streams.
struct ComponentStreams {
  std::string_view storage;           // the storage's name
  std::span<const std::uint8_t> data;  // its Data stream
  PinExtras extras;                    // from PinFrac and PinWideText, when present
};

// The component's symbol, converted as far as its records read, with its
// log; an error when the stream holds no component record at all.
pinmorph::Result<pinmorph::parts::Symbol> convert_component(const ComponentStreams& in,
                                                           const Fonts& fonts);

}  // namespace altium_schlib::detail
