/*
 * Reads EAGLE's three pad elements into model pads, one function each, and computes the pad
 * diameter EAGLE would pick when a library gives none. Each reader first notes unknown attributes.
 * It then requires the position, and for drilled pads a positive drill, returning nullopt when any
 * of these is missing or invalid. Smaller problems are noted on the element and replaced by a
 * stated value, so the pad is still returned. read_pad alone calls automatic_pad_diameter;
 * read_smd alone handles roundness and the paste layer.
 */
#include "pads.h"

#include <algorithm>

#include "conventions.h"
#include "pinmorph/numbers.h"

namespace eagle::library {

namespace parts = pinmorph::parts;
using parts::Pad;
using parts::PadShape;

namespace {

// One mil in millimetres, so the 10 and 20 mil restring limits come out in millimetres.
constexpr double kMil = 0.0254;

// A positive size in millimetres, required.
std::optional<double> positive_mm(const Element& e, const char* name) {
  std::optional<double> v = required_mm(e, name);
  if (!v) return std::nullopt;
  if (*v > 0) return v;
  std::string reason = name;
  reason += "=" + quoted(e.get(name)) + " is not positive";
  e.left_out(std::move(reason));
  return std::nullopt;
}

// A missing name still yields a pad, with an empty number and a note, rather than losing the pad.
void read_name(const Element& e, Pad& pad) {
  if (e.has("name"))
    pad.number = attr_utf8(e, "name");
  else
    e.approximated("no name attribute: the pad has an empty number");
}

}  // namespace

// Worked values: a 0.8 mm drill gives 0.2, clamped up to 0.254, so 1.308 mm; a 1.2 mm drill gives
// 0.3, so 1.8 mm; a 3 mm drill gives 0.75, clamped down to 0.508, so 4.016 mm.
double automatic_pad_diameter(double drill) {
  const double restring = std::clamp(0.25 * drill, 10 * kMil, 20 * kMil);
  return drill + 2 * restring;
}

std::optional<Pad> read_smd(const Element& e) {
  note_unknown_attributes(e, {"name", "x", "y", "dx", "dy", "layer", "roundness", "rot", "stop",
                              "thermals", "cream", "grouprefs"});
  std::optional<double> x = required_mm(e, "x"), y = required_mm(e, "y");
  std::optional<double> dx = required_mm(e, "dx"), dy = required_mm(e, "dy");
  // All four are required; a missing one returns nullopt before any size check.
  if (!x || !y || !dx || !dy) return std::nullopt;
  // Zero is let through on purpose: such a pad comes back with that size for the caller to treat
  // as copperless.
  if (*dx < 0 || *dy < 0) {
    e.left_out("dx=" + quoted(e.get("dx")) + ", dy=" + quoted(e.get("dy")) +
               ": a pad of negative size");
    return std::nullopt;
  }
  Pad pad;
  read_name(e, pad);
  pad.type = parts::PadType::Smd;
  pad.at = {*x, *y};
  pad.width = *dx;
  pad.height = *dy;
  const std::string_view layer = e.get("layer");
  // The layer is compared as text: only "16" means bottom and only "1" means top; anything else is
  // noted and placed on top.
  if (layer == "16") {
    pad.bottom = true;
  } else if (layer != "1") {
    e.approximated("layer=" + quoted(layer) +
                   ": an SMD pad lies on the top (1) or the bottom (16); "
                   "the top used");
  }
  // A missing roundness counts as 0, a square-cornered pad.
  double roundness = optional_number(e, "roundness", 0);
  if (roundness < 0 || roundness > 100) {
    e.approximated("roundness=" + quoted(e.get("roundness")) +
                   " is not between 0 and 100; clamped");
    roundness = std::clamp(roundness, 0.0, 100.0);
  }
  // Roundness is the corner radius in percent of half the shorter side.
  if (roundness == 0) {
    pad.shape = PadShape::Rect;
  } else if (roundness == 100) {
    // Full roundness makes a square pad a circle and any other pad an oval.
    pad.shape = pad.width == pad.height ? PadShape::Circle : PadShape::Oval;
  } else {
    pad.shape = PadShape::RoundRect;
    // The corner radius as a share of the shorter side, i.e. half the percentage: roundness 50
    // means a radius of a quarter of the shorter side, 50 / 200 = 0.25.
    pad.corner_ratio = roundness / 200;
  }
  // Mirroring leaves a pad symmetric about its centre unchanged.
  pad.rotation = read_rotation(e).angle;
  // Solder mask, paste and thermals all default to on when the attribute is absent.
  pad.mask = optional_bool(e, "stop", true);
  pad.paste = optional_bool(e, "cream", true);
  pad.thermals = optional_bool(e, "thermals", true);
  return pad;
}

std::optional<Pad> read_pad(const Element& e) {
  note_unknown_attributes(e, {"name", "x", "y", "drill", "diameter", "shape", "rot", "stop",
                              "thermals", "first", "grouprefs"});
  std::optional<double> x = required_mm(e, "x"), y = required_mm(e, "y");
  std::optional<double> drill = positive_mm(e, "drill");
  if (!x || !y || !drill) return std::nullopt;
  Pad pad;
  read_name(e, pad);
  pad.type = parts::PadType::ThroughHole;
  pad.at = {*x, *y};
  pad.drill = parts::Drill{*drill, *drill, false};

  // An absent diameter reads as 0, so both "no diameter" and a diameter at or below the drill take
  // the automatic size. For a 0.8 mm drill the note quotes 1.308 mm.
  double d = optional_mm(e, "diameter", 0);
  if (d <= *drill) {
    const double automatic = automatic_pad_diameter(*drill);
    std::string reason = d > 0 ? "diameter no larger than the drill" : "no diameter";
    reason += ": EAGLE sizes the pad by the board's design rules; its default rules give " +
              pinmorph::shortest(automatic) + " mm for a " + pinmorph::shortest(*drill) +
              " mm drill";
    e.approximated(std::move(reason));
    d = automatic;
  }

  const Rotation rot = read_rotation(e);
  pad.rotation = rot.angle;
  // An absent shape counts as round; an unknown one also becomes a circle, but with a note.
  const std::string_view shape = e.has("shape") ? e.get("shape") : "round";
  pad.width = pad.height = d;
  if (shape == "square") {
    pad.shape = PadShape::Rect;
  } else if (shape == "octagon") {
    pad.shape = PadShape::Octagon;
  } else if (shape == "long" || shape == "offset") {
    // EAGLE's default design rules elongate these by 100%: twice as long
    // as wide; an offset pad has the hole at the centre of one end.
    pad.shape = PadShape::Oval;
    // Width is doubled while height stays d, so a 1.6 mm pad becomes 3.2 by 1.6 mm.
    pad.width = 2 * d;
    if (shape == "offset") {
      // The copper is shifted half a diameter along the pad's own x axis, so the hole sits at the
      // centre of one end.
      pad.shape_offset = {d / 2, 0};
      // For a mirrored offset pad the angle is reflected as 180 minus the angle, so the hole stays
      // at the mirrored end: a mirrored 90 degree pad gets 90, a mirrored 0 degree pad gets 180.
      if (rot.mirror) pad.rotation = normalized_angle(180 - rot.angle);
    }
  } else {
    pad.shape = PadShape::Circle;
    if (shape != "round") e.approximated("shape=" + quoted(shape) + " is unknown; drawn round");
  }
  pad.mask = optional_bool(e, "stop", true);
  pad.thermals = optional_bool(e, "thermals", true);
  // "first" marks the first pad, which EAGLE's default design rules draw
  // as the library says.
  optional_bool(e, "first", false);
  return pad;
}

std::optional<Pad> read_hole(const Element& e) {
  note_unknown_attributes(e, {"x", "y", "drill", "grouprefs"});
  std::optional<double> x = required_mm(e, "x"), y = required_mm(e, "y");
  std::optional<double> drill = positive_mm(e, "drill");
  if (!x || !y || !drill) return std::nullopt;
  Pad pad;
  // A hole has no name or copper size; its shape and both sizes equal the drill.
  pad.type = parts::PadType::NonPlatedHole;
  pad.shape = PadShape::Circle;
  pad.at = {*x, *y};
  pad.width = pad.height = *drill;
  pad.drill = parts::Drill{*drill, *drill, false};
  return pad;
}

}  // namespace eagle::library
