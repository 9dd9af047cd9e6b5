// EAGLE's <text> element, shared by packages and symbols.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "attributes.h"
#include "conventions.h"
#include "pinmorph/parts/model.h"

namespace eagle::library {

struct ReadText {
  std::string raw;             // the text as written, valid UTF-8
  pinmorph::parts::Text text;  // as shown: overbars, anchor, style (layer left to the caller)
};

// Nothing when the position or size cannot be read (noted).
std::optional<ReadText> read_text(const Element& e, TextPlace place, VerticalText vertical);

// The name of a placeholder text that EAGLE fills in (">NAME" gives
// "NAME", ">value" "VALUE"); empty for an ordinary text.
std::string placeholder_name(std::string_view raw);

// What a placeholder of that name shows where the part is placed, when the
// model has a fill for it in a schematic or on a board: >NAME the
// reference, >VALUE the value, >GATE the unit, >SHEET the sheet's number of
// the count, >DRAWING_NAME the file name... None for the others (user
// attributes, or what a board does not know, such as the sheet number).
pinmorph::parts::TextFill placeholder_fill(std::string_view name, TextPlace place);

}  // namespace eagle::library
