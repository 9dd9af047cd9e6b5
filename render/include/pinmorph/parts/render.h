// Preview pictures of parts, drawn from the part model as the KiCad files
// written from it describe them: footprints with their pads in real shape,
// size and rotation, holes, and every layer's graphics and texts in
// KiCad-like layer colours; symbols with their body, pins, pin names and
// numbers, and fields. Every picture is a standalone SVG document in
// millimetres whose view box fits the drawing with a margin; its title
// says what it shows (name, unit, pad or pin count).
//
//   std::string svg = footprint_svg(lib.footprints[0]);
//   for (SymbolView v : symbol_views(sym)) write(symbol_svg(sym, v.unit, v.body_style));
//
// Pads sit in groups of class "pads-top" and "pads-bottom", other copper in
// "copper-top" and "copper-bottom", so that tools can pick them out of a
// picture.
#pragma once

#include <string>
#include <vector>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

// The picture of a footprint, titled with its name and pad count.
std::string footprint_svg(const Footprint& footprint);

// Whether the items a symbol's views share (the fields, and the items of
// every unit or of both body styles) are drawn in each view that holds
// them, or only in the first: each item is then drawn once for the whole
// symbol.
enum class SharedItems { EveryView, FirstViewOnly };

// The picture of one unit (1-based) in one body style (1 normal, 2
// alternate) of a symbol: the items common to all units or styles and
// those of this unit and style.
std::string symbol_svg(const Symbol& symbol, int unit, int body_style,
                       SharedItems shared = SharedItems::EveryView);

// One unit in one body style.
struct SymbolView {
  int unit = 1;
  int body_style = 1;
  friend bool operator==(const SymbolView&, const SymbolView&) = default;
  friend auto operator<=>(const SymbolView&, const SymbolView&) = default;
};

// The most units a symbol is drawn in; a symbol that claims more shows its
// first kMaxDrawnUnits.
constexpr int kMaxDrawnUnits = 256;

// Every view of a symbol, unit by unit, the alternate body style after the
// normal one when the symbol has it. With shared items in the first view
// only, the views that would show nothing of their own are left out.
std::vector<SymbolView> symbol_views(const Symbol& symbol,
                                     SharedItems shared = SharedItems::EveryView);

// A measure of what drawing a symbol's views writes, in about bytes: the
// items drawn once, and what drawing shared items in every view and
// further views' frames add to that.
struct DrawingCost {
  std::size_t once = 0;
  std::size_t repeated = 0;
};
DrawingCost symbol_drawing_cost(const Symbol& symbol);

// The name KiCad shows for a unit: "A" for 1, ..., "Z", "AA", "AB", ...
std::string unit_letter(int unit);

}  // namespace pinmorph::parts
