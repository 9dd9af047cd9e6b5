/*
 * Turns the first <package> and the first <symbol> block of an EAGLE library text into a KiCad
 * footprint and a KiCad symbol library, reading elements with the shared patterns rather than
 * parsing XML. Both entry points first require "<eagle" somewhere in the text, then hand the
 * package block to footprint_text and the symbol block to symbol_text. symbol_text numbers each
 * pin with the pad text that symbol_pin_pads collected from the connects of the whole document,
 * and it spends a byte budget on those texts. convert_all computes that budget and pad map once
 * and passes the same values to the previews, so the symbol text and the symbol preview give up
 * past the same budget.
 */
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "eagle.h"
#include "find.h"
#include "outputs.h"
#include "pattern.h"
#include "scan.h"
#include "pinmorph/kicad_text.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace eagle {

namespace {

using pinmorph::fixed;
using pinmorph::kicad_escape;

// KiCad layer of an outline wire's EAGLE layer; other layers are not
// converted.
std::optional<std::string_view> outline_layer(std::optional<std::string_view> layer) {
  if (!layer) return std::nullopt;
  if (*layer == "21" || *layer == "22") return "F.SilkS";
  if (*layer == "51" || *layer == "52") return "F.Fab";
  return std::nullopt;
}

}  // namespace

std::string footprint_text(std::string_view package, std::string_view name) {
  const pattern::Element& smd_el = pattern::smd_element();
  const pattern::Element& pad_el = pattern::pad_element();
  const pattern::Element& wire_el = pattern::wire_element();
  pattern::Attr name_a("name"), x_a("x"), y_a("y"), dx_a("dx"), dy_a("dy"), rot_a("rot"),
      roundness_a("roundness"), drill_a("drill"), diameter_a("diameter"), x1_a("x1"), y1_a("y1"),
      x2_a("x2"), y2_a("y2"), layer_a("layer"), width_a("width");

  // The footprint's opening form is left unclosed here; every pad and line is appended inside it,
  // and the final ")\n" closes it.
  std::string out = pinmorph::kicad_footprint_header(name, "tarnel-pinmorph");
  // A pad or line of the package takes up to about twice its element's
  // bytes in the footprint: room for that, within reason, spares copying
  // the text as it grows.
  out.reserve(out.size() + std::min<std::size_t>(2 * package.size(), std::size_t{4} << 20));

  // SMD pads are skipped when any of name, x, y, dx or dy is absent or not a number; y is negated
  // because KiCad's y axis points down.
  pattern::for_each_element(package, smd_el, [&](std::string_view tag) {
    std::optional<std::string_view> pad_name = pattern::attr(tag, name_a);
    std::optional<double> x = pattern::fattr(tag, x_a), y = pattern::fattr(tag, y_a),
                          dx = pattern::fattr(tag, dx_a), dy = pattern::fattr(tag, dy_a);
    if (!pad_name || !x || !y || !dx || !dy) return;
    double rotation = pattern::rot_deg(tag, rot_a);
    // Roundness is a percentage, and KiCad's ratio is half of it, capped at 0.5: roundness 40
    // gives 0.200 and roundness 100 gives 0.500. Zero, negative or absent roundness keeps a plain
    // rect.
    double r = pattern::fattr(tag, roundness_a).value_or(0) / 100;
    std::string_view shape = "rect";
    std::string extra;
    if (r > 0) {
      shape = "roundrect";
      pinmorph::append(extra, " (roundrect_rratio ", fixed(std::min(r * 0.5, 0.5), 3), ")");
    }
    std::string at = fixed(*x, 4) + " " + fixed(-*y, 4);
    // The rotation is written only when it is nonzero, in its shortest decimal form.
    if (rotation != 0) pinmorph::append(at, " ", pinmorph::shortest(rotation));
    pinmorph::append(out, "  (pad \"", kicad_escape(*pad_name), "\" smd ", shape, " (at ", at,
                     ") (size ", fixed(*dx, 4), " ", fixed(*dy, 4),
                     ") (layers \"F.Cu\" \"F.Paste\" \"F.Mask\")", extra, ")\n");
  });

  // Through-hole pads are always written as circles. The drill defaults to 0.6 and the diameter to
  // the drill plus 0.5, so drill="0.8" with no diameter gives a 1.3 circle.
  pattern::for_each_element(package, pad_el, [&](std::string_view tag) {
    std::optional<std::string_view> pad_name = pattern::attr(tag, name_a);
    std::optional<double> x = pattern::fattr(tag, x_a), y = pattern::fattr(tag, y_a);
    if (!pad_name || !x || !y) return;
    double drill = pattern::fattr(tag, drill_a).value_or(0.6);
    double diameter = pattern::fattr(tag, diameter_a).value_or(drill + 0.5);
    std::string size = fixed(diameter, 4);
    pinmorph::append(out, "  (pad \"", kicad_escape(*pad_name), "\" thru_hole circle (at ",
                     fixed(*x, 4), " ", fixed(-*y, 4), ") (size ", size, " ", size, ") (drill ",
                     fixed(drill, 4), ") (layers \"*.Cu\" \"*.Mask\"))\n");
  });

  // Only wires on the layers that outline_layer maps are kept. An absent, zero or negative width
  // becomes 0.12.
  pattern::for_each_element(package, wire_el, [&](std::string_view tag) {
    std::optional<double> x1 = pattern::fattr(tag, x1_a), y1 = pattern::fattr(tag, y1_a),
                          x2 = pattern::fattr(tag, x2_a), y2 = pattern::fattr(tag, y2_a);
    if (!x1 || !y1 || !x2 || !y2) return;
    std::optional<std::string_view> layer = outline_layer(pattern::attr(tag, layer_a));
    if (!layer) return;
    std::optional<double> w = pattern::fattr(tag, width_a);
    double width = w && *w > 0 ? *w : 0.12;
    pinmorph::append(out, "  (fp_line (start ", fixed(*x1, 4), " ", fixed(-*y1, 4), ") (end ",
                     fixed(*x2, 4), " ", fixed(-*y2, 4), ") (stroke (width ", fixed(width, 3),
                     ") (type solid)) (layer \"", *layer, "\"))\n");
  });

  out += ")\n";
  return out;
}

// Pin names are collected in element order with any repeats kept; pins without a name are left out
// of the map entirely.
PinPads symbol_pin_pads(std::string_view text, std::string_view symbol) {
  pattern::Attr name_a("name");
  std::vector<std::string_view> names;
  pattern::for_each_element(symbol, pattern::pin_element(), [&](std::string_view tag) {
    if (std::optional<std::string_view> name = pattern::attr(tag, name_a)) names.push_back(*name);
  });
  return connect_pads(text, std::move(names));
}

std::string symbol_text(std::size_t budget, std::string_view symbol, const PinPads& pads,
                        std::string_view name) {
  const pattern::Element& pin_el = pattern::pin_element();
  pattern::Attr name_a("name"), x_a("x"), y_a("y"), length_a("length"), rot_a("rot");

  constexpr double kMax = std::numeric_limits<double>::max();
  double min_x = kMax, min_y = kMax, max_x = -kMax, max_y = -kMax;
  bool over_budget = false;
  std::string pins;
  pattern::for_each_element(symbol, pin_el, [&](std::string_view tag) {
    // Once a pad text overran the budget, the remaining pins are ignored and the whole symbol is
    // discarded after the scan.
    if (over_budget) return;
    std::optional<std::string_view> pin_name = pattern::attr(tag, name_a);
    std::optional<double> x = pattern::fattr(tag, x_a), y = pattern::fattr(tag, y_a);
    if (!pin_name || !x || !y) return;
    double length = pattern::pin_length(pattern::attr(tag, length_a));
    double rotation = pattern::rot_deg(tag, rot_a);
    // A pin with no connect is numbered by its own name, and only connected pad texts spend the
    // budget.
    std::string_view number = *pin_name;
    if (auto it = pads.find(*pin_name); it != pads.end()) {
      number = it->second;
      // The check comes before the subtraction so the unsigned budget never wraps. For example,
      // with budget 10, a pad text of 4 leaves 6, and a following pad text of 7 stops the symbol.
      if (number.size() > budget) {
        over_budget = true;
        return;
      }
      budget -= number.size();
    }
    pinmorph::append_kicad_pin(
        pins, fixed(*x, 3) + " " + fixed(*y, 3) + " " + pinmorph::shortest(rotation),
        fixed(length, 2), *pin_name, number);
    // Comparisons leave a bound unchanged for NaN.
    if (*x < min_x) min_x = *x;
    if (*x > max_x) max_x = *x;
    if (*y < min_y) min_y = *y;
    if (*y > max_y) max_y = *y;
  });
  // Bounds still at their starting values mean no pin was kept (or every x was NaN), so there is
  // no symbol to make.
  if (over_budget || min_x > max_x) return {};

  // The body extends 2.54 beyond the highest and lowest pins and is inset 2.54 from the leftmost
  // and rightmost pins; reference and value sit 1.27 outside it. For example, pins at x ±7.62 and
  // y ±2.54 give a box from -5.08 to 5.08 on both axes, the reference at 6.35 and the value at
  // -6.35.
  const double top = max_y + 2.54;
  const double reference_y = top + 1.27;
  const double bottom = min_y - 2.54;
  const double value_y = bottom - 1.27;
  const double left = min_x + 2.54;
  const double right = max_x - 2.54;

  const pinmorph::KicadSymbolFrame frame{.reference_y = fixed(reference_y, 2),
                                         .value_y = fixed(value_y, 2),
                                         .start_x = fixed(left, 2),
                                         .start_y = fixed(top, 2),
                                         .end_x = fixed(right, 2),
                                         .end_y = fixed(bottom, 2)};
  return pinmorph::one_symbol_library(name, "tarnel-pinmorph", frame, pins);
}

namespace {

pinmorph::Error not_eagle() { return pinmorph::Error("not an EAGLE/Fusion .lbr (no <eagle> root)"); }

}  // namespace

pinmorph::Result<KicadTexts> convert(std::string_view text, std::string_view name) {
  // This is only a substring check with the fast search, so "<eagle" anywhere in the text passes.
  if (find(text, "<eagle") == std::string_view::npos) return not_eagle();
  KicadTexts out;
  // A missing package or symbol block leaves that text empty rather than failing.
  if (std::optional<std::string_view> package = block(text, "package"))
    out.footprint = footprint_text(*package, name);
  if (std::optional<std::string_view> symbol = block(text, "symbol"))
    out.symbol = symbol_text(pattern::repeated_pad_budget(text), *symbol,
                             symbol_pin_pads(text, *symbol), name);
  return out;
}

pinmorph::Result<Outputs> convert_all(std::string_view text, std::string_view name) {
  if (find(text, "<eagle") == std::string_view::npos) return not_eagle();
  Outputs out;
  if (std::optional<std::string_view> package = block(text, "package")) {
    out.footprint = footprint_text(*package, name);
    out.footprint_svg = footprint_svg(*package, name);
  }
  if (std::optional<std::string_view> symbol = block(text, "symbol")) {
    // The budget and the pad map are built once here and shared by the symbol text and its
    // preview.
    const std::size_t budget = pattern::repeated_pad_budget(text);
    const PinPads pads = symbol_pin_pads(text, *symbol);
    out.symbol = symbol_text(budget, *symbol, pads, name);
    out.symbol_svg = symbol_svg(budget, *symbol, pads, name);
  }
  return out;
}

}  // namespace eagle
