// KiCad pads of model pads: type, shape, hole and the layers they open.
#include <algorithm>
#include <cmath>

#include "pinmorph/parts/kicad_limits.h"
#include "kicad_board.h"
#include "pinmorph/parts/kicad_format.h"
#include "pinmorph/text.h"

namespace pinmorph::parts {

namespace {

// The anchor of a custom pad is copper too: a dot at the pad's origin,
// small enough to stay inside any outline drawn around it.
constexpr double kAnchorSize = 0.01;

bool positive(double v) { return std::isfinite(v) && v > 0; }

double pad_size(double v) { return positive(v) ? std::max(v, kMinPadSize) : kMinPadSize; }

const char* type_token(PadType type) {
  switch (type) {
    case PadType::ThroughHole: return "thru_hole";
    case PadType::NonPlatedHole: return "np_thru_hole";
    case PadType::Smd: break;
  }
  return "smd";
}

bool custom_outline_usable(const Pad& pad) {
  return pad.shape == PadShape::Custom && pad.outline.vertices.size() >= 3;
}

const char* shape_token(const Pad& pad) {
  switch (pad.shape) {
    case PadShape::Circle: return "circle";
    case PadShape::Oval: return "oval";
    case PadShape::RoundRect:
    case PadShape::Octagon: return "roundrect";  // an octagon is a chamfered one
    case PadShape::Custom: return custom_outline_usable(pad) ? "custom" : "rect";
    case PadShape::Rect: break;
  }
  return "rect";
}

// "x y" of a vector in the pad's own frame (y flipped like board points).
std::string offset_xy(Point p) { return kicad_number(p.x) + " " + kicad_number(-p.y); }

// The hole (pad_hole), and the shape's offset from it.
std::string drill(const Pad& pad) {
  const bool custom = custom_outline_usable(pad);  // its outline is placed already
  const bool offset = !custom && (pad.shape_offset.x != 0 || pad.shape_offset.y != 0);
  const std::string offset_part =
      offset ? " (offset " + offset_xy(pad.shape_offset) + ")" : std::string();
  if (pad.type == PadType::Smd) return offset ? " (drill" + offset_part + ")" : std::string();
  const std::optional<Drill> hole = pad_hole(pad);
  if (!hole) return offset ? " (drill" + offset_part + ")" : std::string();
  if (hole->width == hole->height)
    return " (drill " + kicad_number(hole->width) + offset_part + ")";
  return " (drill oval " + kicad_number(hole->width) + " " + kicad_number(hole->height) +
         offset_part + ")";
}

std::string layers(const Pad& pad) {
  if (pad.type != PadType::Smd) return pad.mask ? R"((layers "*.Cu" "*.Mask"))" : R"((layers "*.Cu"))";
  const char* side = pad.bottom ? "B." : "F.";
  std::string out;
  append(out, "(layers \"", side, "Cu\"");
  if (pad.mask) append(out, " \"", side, "Mask\"");
  if (pad.paste) append(out, " \"", side, "Paste\"");
  out += ")";
  return out;
}

std::string shape_details(const Pad& pad) {
  if (pad.shape == PadShape::RoundRect)
    return " (roundrect_rratio " + kicad_number(pad_corner_ratio(pad)) + ")";
  if (pad.shape == PadShape::Octagon)
    return " (roundrect_rratio 0) (chamfer_ratio " + kicad_number(pad_chamfer_ratio(pad)) +
           ") (chamfer top_left top_right bottom_left bottom_right)";
  if (!custom_outline_usable(pad)) return {};
  // Custom outlines are relative to the pad and turn with it: already in
  // the pad's own frame.
  return " (options (clearance outline) (anchor circle)) (primitives (gr_poly " +
         board_pts(pad.outline) + " (width 0) (fill yes)))";
}

std::string margins(const Pad& pad) {
  std::string out;
  if (pad.mask_margin && std::isfinite(*pad.mask_margin))
    append(out, " (solder_mask_margin ", kicad_number(*pad.mask_margin), ")");
  if (pad.paste_margin && std::isfinite(*pad.paste_margin))
    append(out, " (solder_paste_margin ", kicad_number(*pad.paste_margin), ")");
  // Without thermal relief the pad joins a copper pour solidly.
  if (!pad.thermals) out += " (zone_connect 2)";
  return out;
}

}  // namespace

void append_kicad_pad(std::string& out, const Pad& pad) {
  append(out, "\t(pad ", kicad_quoted(pad.number), " ", type_token(pad.type), " ",
         shape_token(pad), " (at ", board_xy(pad.at));
  if (const std::string angle = kicad_angle(pad.rotation); angle != "0") append(out, " ", angle);
  std::string size;
  if (custom_outline_usable(pad)) {
    const std::string anchor = kicad_number(kAnchorSize);
    size = anchor + " " + anchor;
  } else if (pad.shape == PadShape::Circle) {
    size = kicad_number(pad_size(pad.width)) + " " + kicad_number(pad_size(pad.width));
  } else {
    size = kicad_number(pad_size(pad.width)) + " " + kicad_number(pad_size(pad.height));
  }
  append(out, ") (size ", size, ")", drill(pad), " ", layers(pad), shape_details(pad),
         margins(pad), ")\n");
}

}  // namespace pinmorph::parts
