/*
 * Draws SVG previews of the first symbol and the first package of an EAGLE library text. Each
 * builder scans its block's elements, stores pins, wires, pads or outlines with y negated for the
 * picture's downward axis, and grows a Bounds from them; the viewBox is then those bounds plus a
 * margin, painted with a dark background before the shapes, their labels and a caption.
 * render_symbol_svg and render_footprint_svg find their own block, while symbol_svg and
 * footprint_svg take blocks already found, which lets convert_all reuse them. Pin labels spend the
 * same pad-text budget as the KiCad symbol text, and the preview is empty once that budget is
 * overrun.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "eagle.h"
#include "outputs.h"
#include "pattern.h"
#include "scan.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace eagle {

namespace {

using pinmorph::fixed;

// Every coordinate and length in the pictures is written with three decimals.
std::string f3(double v) { return fixed(v, 3); }

// Smallest and largest x and y taken in; a NaN leaves its bound unchanged.
struct Bounds {
  // Callers start the minimums at a large value and the maximums at a small one, so the first
  // point taken sets all four.
  double min_x, min_y, max_x, max_y;

  void take_min(double x, double y) {
    if (x < min_x) min_x = x;
    if (y < min_y) min_y = y;
  }
  void take_max(double x, double y) {
    if (x > max_x) max_x = x;
    if (y > max_y) max_y = y;
  }
  void take(double x, double y) {
    take_min(x, y);
    take_max(x, y);
  }
};

// The viewBox is in model units, while width and height are whole pixels. The background rectangle
// covers exactly the viewBox.
std::string svg_open(double vx, double vy, double vw, double vh, double w, double h) {
  std::string out;
  pinmorph::append(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"", f3(vx), " ", f3(vy),
                   " ", f3(vw), " ", f3(vh), "\" width=\"", fixed(w, 0), "\" height=\"",
                   fixed(h, 0), "\" font-family=\"monospace\">");
  pinmorph::append(out, "<rect x=\"", f3(vx), "\" y=\"", f3(vy), "\" width=\"", f3(vw),
                   "\" height=\"", f3(vh), "\" fill=\"#0d1117\"/>");
  return out;
}

// ---- symbol ----

struct Pin {
  std::string_view name;       // verbatim, a view into the document
  std::string_view pad_label;  // the connected pad text, else the name
  double x, y;                 // y negated: the picture's y axis points down
  double length, rotation;
};

struct Wire {
  double x1, y1, x2, y2, width;  // y values negated
};

// Rotation in quarter turns, rounded half away from zero and saturated to
// the 64-bit range; NaN counts as no turn.
std::int64_t quarter_turns(double degrees) {
  double q = std::round(degrees / 90);
  if (std::isnan(q)) return 0;
  if (q >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (q < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(q);
}

}  // namespace

// An absent symbol block gives an empty preview; unlike convert, the text is not checked for
// "<eagle".
std::string render_symbol_svg(std::string_view text, std::string_view name) {
  std::optional<std::string_view> symbol = block(text, "symbol");
  if (!symbol) return {};
  return symbol_svg(pattern::repeated_pad_budget(text), *symbol, symbol_pin_pads(text, *symbol),
                    name);
}

std::string symbol_svg(std::size_t budget, std::string_view symbol, const PinPads& pads,
                       std::string_view name) {
  const pattern::Element& pin_el = pattern::pin_element();
  const pattern::Element& wire_el = pattern::wire_element();
  pattern::Attr name_a("name"), x_a("x"), y_a("y"), length_a("length"), rot_a("rot"), x1_a("x1"),
      y1_a("y1"), x2_a("x2"), y2_a("y2"), width_a("width");

  constexpr double kMax = std::numeric_limits<double>::max();
  Bounds b{kMax, kMax, -kMax, -kMax};
  bool over_budget = false;
  std::vector<Pin> pins;
  pattern::for_each_element(symbol, pin_el, [&](std::string_view tag) {
    // The budget rule is the same as symbol_text's, so both give up on the same pin and the
    // preview is empty.
    if (over_budget) return;
    std::optional<std::string_view> pin_name = pattern::attr(tag, name_a);
    std::optional<double> x = pattern::fattr(tag, x_a), y = pattern::fattr(tag, y_a);
    if (!pin_name || !x || !y) return;
    Pin p{.name = *pin_name,
          .pad_label = *pin_name,
          .x = *x,
          .y = -*y,
          .length = pattern::pin_length(pattern::attr(tag, length_a)),
          .rotation = pattern::rot_deg(tag, rot_a)};
    if (auto it = pads.find(*pin_name); it != pads.end()) {
      p.pad_label = it->second;
      if (p.pad_label.size() > budget) {
        over_budget = true;
        return;
      }
      budget -= p.pad_label.size();
    }
    pins.push_back(p);
    // Only each pin's start point enters the bounds; the pin line and labels rely on the 4-unit
    // margin.
    b.take(p.x, p.y);
  });
  if (over_budget) return {};

  std::vector<Wire> wires;
  pattern::for_each_element(symbol, wire_el, [&](std::string_view tag) {
    std::optional<double> x1 = pattern::fattr(tag, x1_a), y1 = pattern::fattr(tag, y1_a),
                          x2 = pattern::fattr(tag, x2_a), y2 = pattern::fattr(tag, y2_a);
    if (!x1 || !y1 || !x2 || !y2) return;
    std::optional<double> w = pattern::fattr(tag, width_a);
    // An absent, zero or negative wire width becomes 0.15.
    Wire wire{*x1, -*y1, *x2, -*y2, w && *w > 0 ? *w : 0.15};
    wires.push_back(wire);
    b.take(wire.x1, wire.y1);
    b.take(wire.x2, wire.y2);
  });
  // A symbol with wires but no pins is still drawn; only one with neither is empty.
  if (pins.empty() && wires.empty()) return {};

  // There is a 4-unit margin on each side at 14 pixels per unit. For example, points spanning x
  // from -10 to 10 give vx -14, vw 28 and a width of 392 pixels.
  const double vx = b.min_x - 4, vy = b.min_y - 4;
  const double vw = (b.max_x - b.min_x) + 8, vh = (b.max_y - b.min_y) + 8;
  std::string out = svg_open(vx, vy, vw, vh, vw * 14, vh * 14);
  out.reserve(out.size() + 128 * wires.size() + 384 * pins.size() + 256);
  for (const Wire& w : wires)
    pinmorph::append(out, "<line x1=\"", f3(w.x1), "\" y1=\"", f3(w.y1), "\" x2=\"", f3(w.x2),
                     "\" y2=\"", f3(w.y2), "\" stroke=\"#00b8b1\" stroke-width=\"", f3(w.width),
                     "\"/>");
  for (const Pin& p : pins) {
    // Offsets are added to the coordinates (never the reverse), so a zero
    // offset turns a coordinate of -0 into 0.
    double dx = 0, dy = 0;
    // The cast then the mask maps negative turns into 0 to 3: -1 becomes 3, drawn downward.
    switch (static_cast<std::uint64_t>(quarter_turns(p.rotation)) & 3) {
      case 0:  // right
        dx = p.length;
        break;
      case 1:  // up
        // Up is a negative dy because y is already negated.
        dy = -p.length;
        break;
      case 2:  // left
        dx = -p.length;
        break;
      default:  // down
        dy = p.length;
        break;
    }
    const double x2 = dx + p.x, y2 = dy + p.y;
    pinmorph::append(out, "<line x1=\"", f3(p.x), "\" y1=\"", f3(p.y), "\" x2=\"", f3(x2),
                     "\" y2=\"", f3(y2), "\" stroke=\"#7cb6ff\" stroke-width=\"0.15\"/>");
    // The pin name sits 0.6 above the pin's far end and its pad label 1.4 below it.
    pinmorph::append(out, "<text x=\"", f3(x2), "\" y=\"", f3(y2 - 0.6),
                     "\" font-size=\"1.2\" fill=\"#e6edf3\" text-anchor=\"middle\">", xesc(p.name),
                     "</text>");
    pinmorph::append(out, "<text x=\"", f3(x2), "\" y=\"", f3(y2 + 1.4),
                     "\" font-size=\"0.9\" fill=\"#8b949e\" text-anchor=\"middle\">",
                     xesc(p.pad_label), "</text>");
  }
  // The caption is placed at the top-left corner of the viewBox and counts the pins kept.
  pinmorph::append(out, "<text x=\"", f3(vx + 0.5), "\" y=\"", f3(vy + 2),
                   "\" font-size=\"1.6\" fill=\"#00e6dc\">", xesc(name), " (EAGLE, ",
                   std::to_string(pins.size()), " pins)</text></svg>\n");
  return out;
}

// ---- footprint ----

namespace {

struct Pad {
  double left, top, width, height;
  std::string_view name;  // verbatim; empty when absent
};

struct Outline {
  double x1, y1, x2, y2, width;  // y values negated
  std::string_view colour;
};

// These are the same layers that outline_layer converts for the footprint, each given its own
// colour.
std::optional<std::string_view> outline_colour(std::optional<std::string_view> layer) {
  if (!layer) return std::nullopt;
  if (*layer == "21" || *layer == "22") return "#cfd8dc";
  if (*layer == "51" || *layer == "52") return "#6b7785";
  return std::nullopt;
}

// The label's font size: the pad's smaller side times 0.55, kept within 0.2
// and 0.6.
double label_size(const Pad& p) {
  double size = std::fmin(p.width, p.height) * 0.55;
  if (size < 0.2) return 0.2;
  if (size > 0.6) return 0.6;
  return size;
}

}  // namespace

// An absent package block gives an empty preview.
std::string render_footprint_svg(std::string_view text, std::string_view name) {
  std::optional<std::string_view> package = block(text, "package");
  if (!package) return {};
  return footprint_svg(*package, name);
}

std::string footprint_svg(std::string_view package, std::string_view name) {
  const pattern::Element& smd_el = pattern::smd_element();
  const pattern::Element& pad_el = pattern::pad_element();
  const pattern::Element& wire_el = pattern::wire_element();
  pattern::Attr name_a("name"), x_a("x"), y_a("y"), dx_a("dx"), dy_a("dy"), drill_a("drill"),
      diameter_a("diameter"), x1_a("x1"), y1_a("y1"), x2_a("x2"), y2_a("y2"), layer_a("layer"),
      width_a("width");

  // Infinite starting bounds let the finiteness test below tell whether any pad set a usable
  // bound.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The smallest left and top edges and the largest right and bottom ones.
  Bounds b{kInf, kInf, -kInf, -kInf};
  std::vector<Pad> pads;
  pattern::for_each_element(package, smd_el, [&](std::string_view tag) {
    std::optional<double> x = pattern::fattr(tag, x_a), y = pattern::fattr(tag, y_a),
                          dx = pattern::fattr(tag, dx_a), dy = pattern::fattr(tag, dy_a);
    if (!x || !y || !dx || !dy) return;
    // The SMD rectangle is centred on (x, -y); its bottom edge, hy - y, is what take_max receives.
    const double hx = *dx * 0.5, hy = *dy * 0.5;
    pads.push_back(Pad{*x - hx, -*y - hy, *dx, *dy, pattern::attr(tag, name_a).value_or("")});
    b.take_min(pads.back().left, pads.back().top);
    b.take_max(*x + hx, hy - *y);
  });
  pattern::for_each_element(package, pad_el, [&](std::string_view tag) {
    std::optional<double> x = pattern::fattr(tag, x_a), y = pattern::fattr(tag, y_a);
    if (!x || !y) return;
    // Without a diameter the pad is drawn as the drill plus 0.5, and without either as 1.5.
    double d = 1.5;
    if (std::optional<double> diameter = pattern::fattr(tag, diameter_a))
      d = *diameter;
    else if (std::optional<double> drill = pattern::fattr(tag, drill_a))
      d = *drill + 0.5;
    const double r = d * 0.5;
    // A round pad is drawn as the square around its circle.
    pads.push_back(Pad{*x - r, -*y - r, d, d, pattern::attr(tag, name_a).value_or("")});
    b.take_min(pads.back().left, pads.back().top);
    b.take_max(*x + r, r - *y);
  });
  std::vector<Outline> outlines;
  // Outlines are drawn but never enter the bounds, so only the pads size the picture.
  pattern::for_each_element(package, wire_el, [&](std::string_view tag) {
    std::optional<double> x1 = pattern::fattr(tag, x1_a), y1 = pattern::fattr(tag, y1_a),
                          x2 = pattern::fattr(tag, x2_a), y2 = pattern::fattr(tag, y2_a);
    if (!x1 || !y1 || !x2 || !y2) return;
    std::optional<std::string_view> colour = outline_colour(pattern::attr(tag, layer_a));
    if (!colour) return;
    std::optional<double> w = pattern::fattr(tag, width_a);
    outlines.push_back(Outline{*x1, -*y1, *x2, -*y2, w && *w > 0 ? *w : 0.12, *colour});
  });
  // A minimum left infinite or NaN means no pad gave a finite edge, so nothing can be sized.
  if (pads.empty() || !std::isfinite(b.min_x)) return {};

  // There is a 1-unit margin at 50 pixels per unit. For example, a single 1.6 by 0.8 pad at the
  // origin gives viewBox -1.8 -1.4 3.6 2.8 and a 180 by 140 pixel image.
  const double vx = b.min_x - 1, vy = b.min_y - 1;
  const double vw = (b.max_x - b.min_x) + 2, vh = (b.max_y - b.min_y) + 2;
  std::string out = svg_open(vx, vy, vw, vh, vw * 50, vh * 50);
  out.reserve(out.size() + 128 * outlines.size() + 288 * pads.size() + 256);
  for (const Outline& o : outlines)
    pinmorph::append(out, "<line x1=\"", f3(o.x1), "\" y1=\"", f3(o.y1), "\" x2=\"", f3(o.x2),
                     "\" y2=\"", f3(o.y2), "\" stroke=\"", o.colour, "\" stroke-width=\"",
                     f3(o.width), "\"/>");
  for (const Pad& p : pads) {
    pinmorph::append(out, "<rect x=\"", f3(p.left), "\" y=\"", f3(p.top), "\" width=\"",
                     f3(p.width), "\" height=\"", f3(p.height),
                     "\" rx=\"0.05\" fill=\"#ff9a4a\" stroke=\"#7a3c10\" stroke-width=\"0.03\"/>");
    // The label is centred in the pad both ways, with a size from label_size.
    pinmorph::append(out, "<text x=\"", f3(p.width * 0.5 + p.left), "\" y=\"",
                     f3(p.height * 0.5 + p.top), "\" font-size=\"", fixed(label_size(p), 2),
                     "\" text-anchor=\"middle\" dominant-baseline=\"middle\" fill=\"#111\">",
                     xesc(p.name), "</text>");
  }
  pinmorph::append(out, "<text x=\"", f3(vx + 0.3), "\" y=\"", f3(vy + 0.9),
                   "\" font-size=\"0.6\" fill=\"#00e6dc\">", xesc(name), " (EAGLE)</text></svg>\n");
  return out;
}

}  // namespace eagle
