// The converters of a component's records, by kind of record; each adds to
// the symbol in `b` and counts and notes what it read.
#pragma once

#include <cstddef>
#include <string>

#include "build.h"

namespace altium_schlib::detail {

// Pins (RECORD=2, text or binary); `ordinal` is the pin's position among the
// component's pins, which keys the PinFrac and PinWideText entries.
void convert_pin(Build& b, const Item& item, std::size_t ordinal);
// After all pins: pad numbers from the pin map, the symbol's pin name and
// number visibility, problems of the per-pin streams.
void finish_pins(Build& b);

// Lines, polylines, polygons, rectangles, arcs, ellipses, Béziers, pie
// charts (RECORD 5 to 14).
void convert_graphic(Build& b, const Item& item);

// Labels (4), text frames (28) and notes (209).
void convert_text(Build& b, const Item& item);
// The designator (34): the symbol's reference.
void convert_designator(Build& b, const Item& item);
// Where and how a designator or parameter shows: LOCATION, font,
// orientation, justification, ISHIDDEN.
void place_field(Build& b, Fields& f, parts::Field& field);
// Parameters (41) of the component, of pins, of implementations.
void collect_parameter(Build& b, const Item& item);
// After all records: the value (the "Comment" parameter), the datasheet and
// the further fields, with references between parameters resolved.
void finish_fields(Build& b);

// After all records: the implementation records (44 to 48), the footprint
// link and the pin to pad map of the current footprint; notes for the other
// models.
void read_implementations(Build& b);

// The name of an IEEE symbol number, as Altium's dialogs show it.
std::string ieee_symbol_name(std::int64_t symbol);

}  // namespace altium_schlib::detail
