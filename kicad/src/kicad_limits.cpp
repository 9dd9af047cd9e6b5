#include "pinmorph/parts/kicad_limits.h"

#include <algorithm>
#include <cmath>

#include "pinmorph/parts/geometry.h"

namespace pinmorph::parts {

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
  style.rotation = quarter % 2 == 1 ? 90 : 0;
  style.mirrored = false;
  return style;
}

std::optional<Drill> pad_hole(const Pad& pad) {
  if (pad.type == PadType::Smd) return std::nullopt;
  const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  if (pad.drill && positive(pad.drill->width)) {
    const double w = pad.drill->width;
    const double h = positive(pad.drill->height) && !pad.drill->square ? pad.drill->height : w;
    return Drill{w, h, false};
  }
  if (pad.type != PadType::NonPlatedHole) return std::nullopt;
  const double size = std::min(pad.width, pad.height);
  const double d = positive(size) ? std::max(size, kMinPadSize) : kMinPadSize;
  return Drill{d, d, false};
}

double pad_corner_ratio(const Pad& pad) {
  return std::isfinite(pad.corner_ratio) ? std::clamp(pad.corner_ratio, 0.0, 0.5) : 0;
}

double pad_chamfer_ratio(const Pad& pad) {
  constexpr double kRegularOctagonChamfer = 0.29289321881345254;  // 1 - 1/sqrt(2)
  return std::isfinite(pad.chamfer_ratio) && pad.chamfer_ratio > 0
             ? std::min(pad.chamfer_ratio, 0.5)
             : kRegularOctagonChamfer;
}

}  // namespace pinmorph::parts
