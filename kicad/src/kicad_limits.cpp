/*
 * Converts model part data into values KiCad output can hold: text styles folded upright, pad
 * holes, corner and chamfer ratios kept in range, and the wording of notes about features KiCad
 * lacks. Each function maps one model value to its KiCad form and shares no state with the others,
 * so they may be called in any order.
 */
#include "pinmorph/parts/kicad_limits.h"

#include <algorithm>
#include <cmath>

#include "pinmorph/parts/geometry.h"

namespace pinmorph::parts {

// Where quarter_turns gives 2 or more, the text would read upside down. Swapping left with right
// and top with bottom keeps the anchor on the same side once the rotation is folded to 0 or 90.
// Centered alignments stay centered, and mirroring is always dropped.
TextStyle upright_symbol_text(TextStyle style) {
  const int quarter = quarter_turns(style.rotation);
  if (quarter >= 2) {
    style.h_align = style.h_align == HAlign::Left    ? HAlign::Right
                    : style.h_align == HAlign::Right ? HAlign::Left
                                                     : HAlign::Center;
    style.v_align = style.v_align == VAlign::Top      ? VAlign::Bottom
                    : style.v_align == VAlign::Bottom ? VAlign::Top
                                                      : VAlign::Center;
  }
  // Odd quarter turns end vertical and even ones horizontal. For example, quarter 3 first swaps
  // the alignments and then lands at 90.
  style.rotation = quarter % 2 == 1 ? 90 : 0;
  style.mirrored = false;
  return style;
}

// SMD pads never get a hole. A drill with a finite, positive width takes precedence over the pad's
// own size.
std::optional<Drill> pad_hole(const Pad& pad) {
  if (pad.type == PadType::Smd) return std::nullopt;
  const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  if (pad.drill && positive(pad.drill->width)) {
    const double w = pad.drill->width;
    // The height is used only for a non-square drill with a positive height. For example, width
    // 1.0 and height 2.0 give a 1.0 x 2.0 slot, while a square drill or a height of 0 or NaN gives
    // a round 1.0 hole.
    const double h = positive(pad.drill->height) && !pad.drill->square ? pad.drill->height : w;
    return Drill{w, h, false};
  }
  // A plated through-hole pad with no usable drill gets no hole. Only a non-plated hole falls back
  // to the pad's size.
  if (pad.type != PadType::NonPlatedHole) return std::nullopt;
  // The smaller side sets the hole, with kMinPadSize as the floor. A 1.2 x 0.8 pad gives a round
  // 0.8 hole, or kMinPadSize if that is larger. A non-finite or non-positive side gives
  // kMinPadSize.
  const double size = std::min(pad.width, pad.height);
  const double d = positive(size) ? std::max(size, kMinPadSize) : kMinPadSize;
  return Drill{d, d, false};
}

double pad_corner_ratio(const Pad& pad) {
  return std::isfinite(pad.corner_ratio) ? std::clamp(pad.corner_ratio, 0.0, 0.5) : 0;
}

// A zero, negative or non-finite ratio falls back to the chamfer of a regular octagon. Larger
// ratios are capped at 0.5.
double pad_chamfer_ratio(const Pad& pad) {
  constexpr double kRegularOctagonChamfer = 0.29289321881345254;  // 1 - 1/sqrt(2)
  return std::isfinite(pad.chamfer_ratio) && pad.chamfer_ratio > 0
             ? std::min(pad.chamfer_ratio, 0.5)
             : kRegularOctagonChamfer;
}

// Gap::None passes the note's own reason through. Every other gap builds its sentence from the
// note's figures, with value and second filling the quoted parts. A gap value outside these cases
// falls through to the reason after the switch.
std::string shown_reason(const Note& note) {
  const GapFigures& f = note.figures;
  const std::string no_pin_shape = " left out: KiCad has no such pin shape";
  switch (note.gap) {
    case Gap::None:
      return note.reason;
    case Gap::BoardPlaceholder:
      return "EAGLE fills in \"" + f.value +
             "\" on a board; KiCad has no counterpart: kept as plain text";
    case Gap::SchematicPlaceholder:
      return "EAGLE fills in \"" + f.value +
             "\" in a schematic; KiCad has no counterpart: kept as plain text";
    case Gap::PadOfNoSize:
      return "a pad of no size (dx=\"" + f.value + "\", dy=\"" + f.second +
             "\") has no copper: left out, and the pins connected to it have no pad "
             "(KiCad keeps no number on a pad without copper)";
    case Gap::PinSwapLevel:
      return "swaplevel: KiCad has no groups of swappable pins";
    case Gap::ManagedLibraryLink:
      return "attribute " + f.value +
             ": a link to an EAGLE managed library, which has no KiCad equivalent";
    case Gap::LibraryDescription:
      return "a description of the whole library has no place in a KiCad library";
    case Gap::LayerWithoutRole:
      // The tail is added only when this layer stands for all later EAGLE layers that have no
      // role.
      return "drawn on user layer " + std::to_string(f.number) +
             ": KiCad has no layer of this role" +
             (f.shared ? "; shared with every further EAGLE layer without a role" : "");
    case Gap::UnitAddLevel:
      return "addlevel=\"" + f.value + "\": KiCad places every unit alike";
    case Gap::AnyPadRoute:
      return "route=\"any\": KiCad expects every pad of the stacked pins to be routed";
    case Gap::FootprintLinkParameters:
      return std::to_string(f.number) + " parameter(s) of the footprint link: KiCad keeps none";
    case Gap::FurtherFootprint:
      return "a KiCad symbol links one footprint (" + f.value +
             "): this one is among its footprint filters";
    case Gap::NonFootprintModel:
      return "a " + (f.value.empty() ? std::string("model") : f.value + " model") +
             ", which KiCad symbols do not link";
    case Gap::IeeeSymbol:
      return "IEEE symbol " + f.value + " has no counterpart in KiCad symbols";
    case Gap::SymbolImage:
      return "images cannot be part of a KiCad symbol";
    case Gap::FurtherDisplayModes:
      return "KiCad has one alternate body style; only the first two display modes are kept";
    case Gap::PinInnerEdgeSymbol:
      return "inner edge symbol " + f.value + no_pin_shape;
    case Gap::PinOuterEdgeSymbol:
      return "outer edge symbol " + f.value + no_pin_shape;
    case Gap::PinIeeeSymbol:
      return "IEEE symbol " + f.value + " beside the pin" + no_pin_shape;
    case Gap::ClockWithActiveLowOutput:
      return "clock left out: KiCad has no clock with an active-low output";
    case Gap::PinNameVisibility:
    case Gap::PinNumberVisibility:
      // Here shown describes the source, and the verb is its opposite. With shown true, the
      // sentence reads "shown in the source, but the symbol hides them".
      return std::string(f.shown ? "shown" : "hidden") + " in the source, but the symbol " +
             (f.shown ? "hides" : "shows") + " them: KiCad shows " +
             (note.gap == Gap::PinNameVisibility ? "names" : "numbers") +
             " for all pins of a symbol or for none";
    case Gap::PinToFurtherPads:
      return "also mapped to pad(s) " + f.value + " of footprint " + f.second +
             ": KiCad connects a pin to one pad";
    case Gap::PinNumberedAfterPad:
      return "numbered " + f.value + ", the pad it is mapped to in footprint " + f.second +
             ", since KiCad connects pins to pads by number";
    case Gap::PinParameter:
      return "\"" + f.value + "\": KiCad pins have no parameters";
    case Gap::HiddenPinNet:
      return "the hidden pin joins net \"" + f.value +
             "\" in Altium; KiCad joins only hidden power-input pins, to the net of their "
             "name (\"" + f.second + "\")";
  }
  return note.reason;
}

}  // namespace pinmorph::parts
