// The builders of the four outputs from the parts of the document they read
// (internal to the module). convert and the two previews each find what
// they need; convert_all finds the package, the symbol and the pads of the
// symbol's pins once for all four.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace eagle {

// Pin name to pad text, for the pins of one symbol. Views into the document.
using PinPads = std::map<std::string_view, std::string_view, std::less<>>;

// The pad texts of the `symbol` block's pins, from the <connect> elements of
// the whole document `text` (the last connect naming a pin wins).
PinPads symbol_pin_pads(std::string_view text, std::string_view symbol);

// The KiCad footprint of a <package> block.
std::string footprint_text(std::string_view package, std::string_view name);

// The KiCad symbol library of a <symbol> block, or empty when it has no pin
// to place or its pins would repeat more than `budget` bytes of pad text
// (pattern::repeated_pad_budget of the document).
std::string symbol_text(std::size_t budget, std::string_view symbol, const PinPads& pads,
                        std::string_view name);

// The previews of a <symbol> and a <package> block, or empty when there is
// nothing to draw (for the symbol also past the pad text budget).
std::string symbol_svg(std::size_t budget, std::string_view symbol, const PinPads& pads,
                       std::string_view name);
std::string footprint_svg(std::string_view package, std::string_view name);

}  // namespace eagle
