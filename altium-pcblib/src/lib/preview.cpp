// SVG preview of a footprint document (or compact footprint): background,
// origin cross, one group per pad (shape, hole, designator) and a caption. Lengths stay in
// millimetres in the picture's coordinates; the view box adds a 1 mm margin
// around the pads and 1 mm is drawn as 50 pixels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "altium_pcblib.h"
#include "footprint.h"
#include "pinmorph/json_member.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace altium_pcblib {

namespace {

using json = nlohmann::json;

constexpr std::string_view kSvgOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
constexpr double kRadiansPerDegree = 0.017453292519943295;

std::string f4(double v) { return pinmorph::fixed(v, 4); }

using pinmorph::json_member;

// Element `i` of the array member `key` when it is a number.
std::optional<double> optional_number_at(const json& pad, const char* key, std::size_t i) {
  const json* a = json_member(pad, key);
  if (!a || !a->is_array() || i >= a->size() || !(*a)[i].is_number()) return std::nullopt;
  return (*a)[i].get<double>();
}

struct Bounds {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  // Comparisons are false for NaN, so a NaN never becomes a bound.
  void widen(double lo_x, double hi_x, double lo_y, double hi_y) {
    for (double v : {lo_x, hi_x}) {
      if (v < min_x) min_x = v;
      if (v > max_x) max_x = v;
    }
    for (double v : {lo_y, hi_y}) {
      if (v < min_y) min_y = v;
      if (v > max_y) max_y = v;
    }
  }
};

// What one pad's group shows, whichever form the pad came in.
struct PadPicture {
  std::string designator;  // raw; escaped when written
  std::string_view shape;
  bool thru_hole = false;
  bool bottom = false;  // an SMD pad on the bottom copper
  // Only pads with a position and a size count for the bounds; drawing
  // takes 0 for what is missing.
  std::optional<double> x, y, w, h;
  double rotation = 0;
  std::optional<double> hole;
};

// Widens the bounds by the rotated extent of a pad that has a numeric
// position and size; other pads are drawn but do not count.
void widen_by_pad(Bounds& b, const PadPicture& pad) {
  if (!pad.x || !pad.y || !pad.w || !pad.h) return;
  const double theta = pad.rotation * kRadiansPerDegree;
  const double c = std::cos(theta), s = std::sin(theta);
  const double ex = std::fabs(*pad.w / 2 * c) + std::fabs(*pad.h / 2 * s);
  const double ey = std::fabs(*pad.w / 2 * s) + std::fabs(*pad.h / 2 * c);
  b.widen(*pad.x - ex, *pad.x + ex, *pad.y - ey, *pad.y + ey);
}

void append_pad(std::string& out, const PadPicture& pad) {
  const double x = pad.x.value_or(0), y = pad.y.value_or(0);
  const double w = pad.w.value_or(0), h = pad.h.value_or(0);
  const double rotation = pad.rotation;
  std::string fill = "#ff9a4a";
  if (pad.thru_hole)
    fill = "#a8d4a8";
  else if (pad.bottom)
    fill = "#7cb6ff";

  std::string transform;
  if (std::fabs(rotation) > 0.000001)
    pinmorph::append(transform, " transform=\"rotate(", f4(rotation), " ", f4(x), " ", f4(y),
                     ")\"");

  out += "  <g>\n";
  const std::string paint = "fill=\"" + fill + "\" stroke=\"#222\" stroke-width=\"0.02\"";
  if (pad.shape == "circle") {
    pinmorph::append(out, "    <circle cx=\"", f4(x), "\" cy=\"", f4(y), "\" r=\"",
                     f4(std::max(w, h) / 2), "\" ", paint, transform, "/>\n");
  } else {
    pinmorph::append(out, "    <rect x=\"", f4(x - w / 2), "\" y=\"", f4(y - h / 2), "\" width=\"",
                     f4(w), "\" height=\"", f4(h), "\"");
    if (pad.shape == "roundrect")
      pinmorph::append(out, " rx=\"", f4(std::max(std::min(w, h) * 0.25, 0.05)), "\"");
    else if (pad.shape == "oval")
      pinmorph::append(out, " rx=\"", f4(std::min(w, h) / 2), "\"");
    pinmorph::append(out, " ", paint, transform, "/>\n");
  }

  if (pad.hole)
    pinmorph::append(out, "    <circle cx=\"", f4(x), "\" cy=\"", f4(y), "\" r=\"", f4(*pad.hole / 2),
                     "\" fill=\"#fff\" stroke=\"#222\" stroke-width=\"0.02\"/>\n");

  const double font_size = std::min(0.6, std::max(0.15, std::min(w, h) / 2));
  pinmorph::append(out, "    <text x=\"", f4(x), "\" y=\"", f4(y), "\" font-size=\"", f4(font_size),
                   "\" text-anchor=\"middle\" dominant-baseline=\"middle\" fill=\"#111\">",
                   escape_xml(pad.designator), "</text>\n");
  out += "  </g>\n";
}

// A document's pad; missing or mistyped values take defaults.
PadPicture picture_of(const json& pad) {
  PadPicture p;
  const json* number = json_member(pad, "number");
  p.designator = number && number->is_string() ? number->get<std::string>() : std::string("?");
  const json* shape_value = json_member(pad, "shape");
  p.shape = shape_value && shape_value->is_string()
                ? std::string_view(shape_value->get_ref<const std::string&>())
                : std::string_view("rect");
  const json* type = json_member(pad, "type");
  p.thru_hole = type && type->is_string() && *type == "thru_hole";
  if (const json* layers = json_member(pad, "layers"); layers && layers->is_array())
    for (const json& layer : *layers)
      if (layer.is_string() && layer == "B.Cu") p.bottom = true;
  p.x = optional_number_at(pad, "at", 0);
  p.y = optional_number_at(pad, "at", 1);
  p.w = optional_number_at(pad, "size", 0);
  p.h = optional_number_at(pad, "size", 1);
  p.rotation = optional_number_at(pad, "at", 2).value_or(0);
  if (const json* drill = json_member(pad, "drill"))
    if (const json* d = json_member(*drill, "diameter"); d && d->is_number())
      p.hole = d->get<double>();
  return p;
}

PadPicture picture_of(const Pad& pad) {
  PadPicture p;
  p.designator = pad.number;
  p.shape = pad_shape_name(pad.shape);
  p.thru_hole = pad.hole != 0;
  p.bottom = !p.thru_hole && altium_layers_for_pad(pad.layer, "smd")[0] == "B.Cu";
  p.x = pad.x;
  p.y = pad.y;
  p.w = pad.width;
  p.h = pad.height;
  p.rotation = pad.rotation;
  if (p.thru_hole) p.hole = pad.hole;
  return p;
}

// The picture of a footprint named `name` (escaped) with `pads`, each
// shown as picture_of gives it.
template <class Pads>
std::string render(const std::string& name, const Pads& pads) {
  Bounds b;
  for (const auto& pad : pads) widen_by_pad(b, picture_of(pad));

  std::string out;
  if (!std::isfinite(b.min_x)) {
    pinmorph::append(out, kSvgOpen,
                     " viewBox=\"-5 -5 10 10\" width=\"200\" height=\"200\"><text x=\"0\" y=\"0\" "
                     "font-size=\"1\" text-anchor=\"middle\" font-family=\"monospace\">",
                     name, ": no pads</text></svg>");
    return out;
  }

  const double vx = b.min_x - 1, vy = b.min_y - 1;
  const double vw = (b.max_x - b.min_x) + 2, vh = (b.max_y - b.min_y) + 2;
  pinmorph::append(out, kSvgOpen, " viewBox=\"", f4(vx), " ", f4(vy), " ", f4(vw), " ", f4(vh),
                   "\" width=\"", pinmorph::fixed(vw * 50, 0), "\" height=\"",
                   pinmorph::fixed(vh * 50, 0), "\" font-family=\"monospace\">\n");
  pinmorph::append(out, "  <rect x=\"", f4(vx), "\" y=\"", f4(vy), "\" width=\"", f4(vw),
                   "\" height=\"", f4(vh), "\" fill=\"#fafafa\" stroke=\"none\"/>\n");
  out +=
      "  <g stroke=\"#888\" stroke-width=\"0.04\" fill=\"none\">\n"
      "    <line x1=\"-0.5\" y1=\"0\" x2=\"0.5\" y2=\"0\"/>\n"
      "    <line x1=\"0\" y1=\"-0.5\" x2=\"0\" y2=\"0.5\"/>\n"
      "  </g>\n";
  for (const auto& pad : pads) append_pad(out, picture_of(pad));
  pinmorph::append(out, "  <text x=\"", f4(vx + 0.2), "\" y=\"", f4(vy + 0.6),
                   "\" font-size=\"0.5\" fill=\"#222\">", name, " (", std::to_string(pads.size()),
                   " pads)</text>\n");
  out += "</svg>\n";
  return out;
}

}  // namespace

std::string escape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string render_footprint_svg(const json& doc) {
  const json* name_value = json_member(doc, "module_name");
  const std::string name = escape_xml(
      name_value && name_value->is_string() ? name_value->get_ref<const std::string&>() : "?");
  const json no_pads = json::array();
  const json* pads_value = json_member(doc, "pads");
  return render(name, pads_value && pads_value->is_array() ? *pads_value : no_pads);
}

std::string render_footprint_svg(const Footprint& footprint) {
  return render(escape_xml(footprint.name), footprint.pads);
}

}  // namespace altium_pcblib
