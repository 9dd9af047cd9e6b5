// The KiCad 9 symbol library (.kicad_sym) of a model library. Symbol files
// share the model's axes (y up), so points pass unchanged. Each unit and
// body style is a sub-symbol "NAME_<unit>_<style>", 0 standing for all.
#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include "pinmorph/parts/geometry.h"
#include "pinmorph/parts/kicad_limits.h"
#include "pinmorph/parts/kicad_format.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parallel.h"
#include "pinmorph/text.h"

namespace pinmorph::parts {

namespace {

// Symbols cannot hold arcs in polylines, nor ellipses: those become steps
// of at most this many degrees.
constexpr double kStepDegrees = 5;
// Units drawn empty, only to be counted, stop here: no real part has more,
// and a broken count must not make the output explode.
constexpr int kMaxEmptyUnits = 1024;
constexpr const char* kDefaultFont = "(font (size 1.27 1.27))";

std::string xy(Point p) { return kicad_number(p.x) + " " + kicad_number(p.y); }

// `style` as written: upright (upright_symbol_text), never mirrored.
std::string effects(const TextStyle& style, bool hidden) {
  const std::string size = kicad_number(style.size);
  std::string out;
  append(out, "(effects (font (size ", size, " ", size, ")");
  if (style.thickness > 0) append(out, " (thickness ", kicad_number(style.thickness), ")");
  if (style.bold) out += " (bold yes)";
  if (style.italic) out += " (italic yes)";
  out += ")";
  const std::string justify = kicad_justify(style.h_align, style.v_align, false);
  if (!justify.empty()) append(out, " (justify", justify, ")");
  if (hidden) out += " (hide yes)";
  out += ")";
  return out;
}

void append_property(std::string& out, std::string_view name, std::string_view value,
                     const Field& field) {
  const TextStyle style = upright_symbol_text(field.style);
  append(out, "\t\t(property ", kicad_quoted(name), " ", kicad_quoted(value), " (at ",
         xy(field.at), style.rotation == 90 ? " 90) " : " 0) ", effects(style, !field.visible),
         ")\n");
}

// A property with no place of its own in the model: hidden at the origin.
void append_hidden_property(std::string& out, std::string_view name, std::string_view value) {
  append(out, "\t\t(property ", kicad_quoted(name), " ", kicad_quoted(value),
         " (at 0 0 0) (effects ", kDefaultFont, " (hide yes)))\n");
}

// A "library:footprint" link as KiCad reads it: the first colon separates
// the library's nickname, so a colon inside either part is written as
// KiCad writes it, "{colon}".
std::string link_part(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ':')
      out += "{colon}";
    else
      out += c;
  }
  return out;
}

std::string footprint_link(const FootprintLink& link) {
  if (link.library.empty() || link.name.empty()) return link_part(link.name);
  return link_part(link.library) + ":" + link_part(link.name);
}

std::string stroke_and_fill(const Graphic& g) {
  const char* fill = g.fill == Fill::Solid        ? "outline"
                     : g.fill == Fill::Background ? "background"
                                                  : "none";
  return "(stroke (width " + kicad_number(g.width) + ") (type default)) (fill (type " + fill + "))";
}

void append_polyline(std::string& out, const std::vector<Point>& points, const Graphic& g) {
  if (points.size() < 2) return;
  out += "\t\t\t(polyline (pts";
  for (Point p : points) append(out, " (xy ", xy(p), ")");
  append(out, ") ", stroke_and_fill(g), ")\n");
}

void append_arc(std::string& out, Point start, Point end, double sweep, const Graphic& g) {
  const std::optional<Point> mid = kicad_arc_mid(start, end, sweep);
  if (!mid) return append_polyline(out, {start, end}, g);
  append(out, "\t\t\t(arc (start ", xy(start), ") (mid ", xy(*mid), ") (end ", xy(end), ") ",
         stroke_and_fill(g), ")\n");
}

void append_circle(std::string& out, Point center, double radius, const Graphic& g) {
  append(out, "\t\t\t(circle (center ", xy(center), ") (radius ", kicad_number(radius), ") ",
         stroke_and_fill(g), ")\n");
}

// A polygon as a polyline, closed by repeating its first point.
void append_polygon(std::string& out, const Polygon& polygon, const Graphic& g) {
  std::vector<Point> points = flatten(polygon, kStepDegrees);
  if (polygon.closed && points.size() > 1) points.push_back(points.front());
  append_polyline(out, points, g);
}

void append_ellipse(std::string& out, const Ellipse& e, const Graphic& g) {
  if (e.radius_x == e.radius_y) {
    if (std::abs(e.sweep) >= 360) return append_circle(out, e.center, e.radius_x, g);
    const Point start = rotate({e.center.x + e.radius_x, e.center.y}, e.center, e.start_angle);
    return append_arc(out, start, rotate(start, e.center, e.sweep), e.sweep, g);
  }
  append_polyline(out, ellipse_points(e, kStepDegrees), g);
}

void append_graphic(std::string& out, const Graphic& g) {
  std::visit(
      [&](const auto& shape) {
        using T = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<T, Line>) {
          append_polyline(out, {shape.start, shape.end}, g);
        } else if constexpr (std::is_same_v<T, Arc>) {
          append_arc(out, shape.start, shape.end, shape.sweep, g);
        } else if constexpr (std::is_same_v<T, Circle>) {
          append_circle(out, shape.center, shape.radius, g);
        } else if constexpr (std::is_same_v<T, Rect>) {
          if (shape.corner_radius > 0) return append_polygon(out, rect_outline(shape), g);
          append(out, "\t\t\t(rectangle (start ", xy(shape.a), ") (end ", xy(shape.b), ") ",
                 stroke_and_fill(g), ")\n");
        } else if constexpr (std::is_same_v<T, Polygon>) {
          append_polygon(out, shape, g);
        } else if constexpr (std::is_same_v<T, Bezier>) {
          append(out, "\t\t\t(bezier (pts (xy ", xy(shape.p0), ") (xy ", xy(shape.p1), ") (xy ",
                 xy(shape.p2), ") (xy ", xy(shape.p3), ")) ", stroke_and_fill(g), ")\n");
        } else {
          append_ellipse(out, shape, g);
        }
      },
      g.shape);
}

// Text angles in symbol libraries are in tenths of a degree, unlike the
// properties' and pins'.
void append_text(std::string& out, const Text& text) {
  const TextStyle style = upright_symbol_text(text.style);
  append(out, "\t\t\t(text ", kicad_quoted(kicad_text(text)), " (at ",
         xy(text.at), style.rotation == 90 ? " 900) " : " 0) ", effects(style, false), ")\n");
}

const char* pin_type(PinType type) {
  switch (type) {
    case PinType::Input: return "input";
    case PinType::Output: return "output";
    case PinType::Bidirectional: return "bidirectional";
    case PinType::TriState: return "tri_state";
    case PinType::Passive: return "passive";
    case PinType::Free: return "free";
    case PinType::Unspecified: return "unspecified";
    case PinType::PowerIn: return "power_in";
    case PinType::PowerOut: return "power_out";
    case PinType::OpenCollector: return "open_collector";
    case PinType::OpenEmitter: return "open_emitter";
    case PinType::NoConnect: return "no_connect";
  }
  return "unspecified";
}

const char* pin_shape(PinShape shape) {
  switch (shape) {
    case PinShape::Line: return "line";
    case PinShape::Inverted: return "inverted";
    case PinShape::Clock: return "clock";
    case PinShape::InvertedClock: return "inverted_clock";
    case PinShape::InputLow: return "input_low";
    case PinShape::ClockLow: return "clock_low";
    case PinShape::OutputLow: return "output_low";
    case PinShape::FallingEdgeClock: return "edge_clock_high";
    case PinShape::NonLogic: return "non_logic";
  }
  return "line";
}

// KiCad draws no text of size zero: a pin hides its own name or number by
// that where the symbol shows them.
constexpr const char* kHiddenFont = "(font (size 0 0))";

// Pins point along one of the four axes. A name or number the whole
// symbol hides needs no hiding of its own.
void append_pin(std::string& out, const Symbol& sym, const Pin& pin) {
  const bool name_shown = pin.name_visible || !sym.pin_names_visible;
  const bool number_shown = pin.number_visible || !sym.pin_numbers_visible;
  const char* angles[] = {"0", "90", "180", "270"};
  append(out, "\t\t\t(pin ", pin_type(pin.type), " ", pin_shape(pin.shape), " (at ", xy(pin.at),
         " ", angles[quarter_turns(pin.angle)], ") (length ", kicad_number(pin.length), ")");
  if (!pin.visible) out += " (hide yes)";
  append(out, " (name ", kicad_quoted(overbar_markup(pin.name, pin.name_overbars)),
         " (effects ", name_shown ? kDefaultFont : kHiddenFont, ")) (number ",
         kicad_quoted(pin.number), " (effects ", number_shown ? kDefaultFont : kHiddenFont,
         ")))\n");
}

// Which sub-symbol an item goes in: (unit, body style), 0 meaning all.
using BodyKey = std::pair<int, int>;

BodyKey body_key(int unit, int style) { return {std::max(unit, 0), std::clamp(style, 0, 2)}; }

// One item of a symbol's drawing, found by kind and index.
struct BodyItem {
  BodyKey key;
  enum Kind { kGraphic, kText, kPin } kind;
  std::size_t index;
};

// The items in sub-symbol order; within one, graphics, texts and pins in
// the model's order.
std::vector<BodyItem> body_items(const Symbol& sym) {
  std::vector<BodyItem> items;
  items.reserve(sym.graphics.size() + sym.texts.size() + sym.pins.size());
  for (std::size_t i = 0; i < sym.graphics.size(); ++i)
    items.push_back({body_key(sym.graphics[i].unit, sym.graphics[i].body_style),
                     BodyItem::kGraphic, i});
  for (std::size_t i = 0; i < sym.texts.size(); ++i)
    items.push_back({body_key(sym.texts[i].unit, sym.texts[i].body_style), BodyItem::kText, i});
  for (std::size_t i = 0; i < sym.pins.size(); ++i)
    items.push_back({body_key(sym.pins[i].unit, sym.pins[i].body_style), BodyItem::kPin, i});
  std::stable_sort(items.begin(), items.end(),
                   [](const BodyItem& a, const BodyItem& b) { return a.key < b.key; });
  return items;
}

void append_item(std::string& out, const Symbol& sym, const BodyItem& item) {
  switch (item.kind) {
    case BodyItem::kGraphic: return append_graphic(out, sym.graphics[item.index].graphic);
    case BodyItem::kText: return append_text(out, sym.texts[item.index].text);
    case BodyItem::kPin: return append_pin(out, sym, sym.pins[item.index]);
  }
}

// The sub-symbols: every unit has one, also a unit with nothing drawn
// (KiCad counts the units by them), and so has every (unit, style) drawn.
void append_bodies(std::string& out, const Symbol& sym) {
  const std::vector<BodyItem> items = body_items(sym);
  std::set<BodyKey> keys;
  const int units = std::clamp(sym.unit_count, 1, kMaxEmptyUnits);
  for (int unit = 1; unit <= units; ++unit) keys.insert({unit, 1});
  for (const BodyItem& item : items) keys.insert(item.key);

  const std::string quoted_prefix = kicad_quoted(sym.name + "_");
  // The name's closing quote moves behind the unit and style.
  const std::string_view prefix = std::string_view(quoted_prefix).substr(0, quoted_prefix.size() - 1);
  auto next = items.begin();
  for (const auto& [unit, style] : keys) {
    append(out, "\t\t(symbol ", prefix, std::to_string(unit), "_", std::to_string(style), "\"");
    const bool named = style == 1 && unit >= 1 &&
                       static_cast<std::size_t>(unit) <= sym.unit_names.size() &&
                       !sym.unit_names[unit - 1].empty();
    if (named) append(out, " (unit_name ", kicad_quoted(sym.unit_names[unit - 1]), ")");
    if (next == items.end() || next->key != BodyKey{unit, style}) {
      out += ")\n";
      continue;
    }
    out += "\n";
    for (; next != items.end() && next->key == BodyKey{unit, style}; ++next)
      append_item(out, sym, *next);
    out += "\t\t)\n";
  }
}

// The footprint filters of a symbol with further footprints: the linked
// one and the others by name, so that the footprint chooser offers them.
// KiCad splits filters at white space, reads a colon as a library prefix
// and matches "*" and "?" as wildcards: those characters of a name match
// any one character instead. Empty when there are no others.
std::string footprint_filters(const Symbol& sym) {
  if (sym.other_footprints.empty()) return {};
  std::vector<std::string> filters;
  auto add = [&](const std::string& name) {
    if (name.empty()) return;
    std::string filter = name;
    for (char& c : filter)
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':' || c == '*') c = '?';
    if (std::find(filters.begin(), filters.end(), filter) == filters.end())
      filters.push_back(std::move(filter));
  };
  add(sym.footprint.name);
  for (const FootprintLink& other : sym.other_footprints) add(other.name);
  if (filters.size() < 2) return {};
  std::string out;
  for (const std::string& f : filters) append(out, out.empty() ? "" : " ", f);
  return out;
}

void append_symbol(std::string& out, const Symbol& sym) {
  const LengthStep step(sym.length_step);
  append(out, "\t(symbol ", kicad_quoted(sym.name), "\n");
  if (sym.power) out += "\t\t(power)\n";
  if (!sym.pin_numbers_visible) out += "\t\t(pin_numbers (hide yes))\n";
  append(out, "\t\t(pin_names (offset ", kicad_number(sym.pin_name_offset), ")",
         sym.pin_names_visible ? ")\n" : " (hide yes))\n");
  out += "\t\t(exclude_from_sim no) (in_bom yes) (on_board yes)\n";
  append_property(out, "Reference", sym.reference.value, sym.reference);
  append_property(out, "Value", sym.value.value.empty() ? sym.name : sym.value.value, sym.value);
  const FootprintLink& link = sym.footprint;
  append_hidden_property(out, "Footprint", footprint_link(link));
  append_hidden_property(out, "Datasheet", sym.datasheet);
  append_hidden_property(out, "Description", sym.description);
  if (!sym.keywords.empty()) append_hidden_property(out, "ki_keywords", sym.keywords);
  if (const std::string filters = footprint_filters(sym); !filters.empty())
    append_hidden_property(out, "ki_fp_filters", filters);
  // KiCad marks units that cannot be swapped for one another as locked.
  if (sym.unit_count > 1 && !sym.units_interchangeable)
    append_hidden_property(out, "ki_locked", "");
  const std::vector<std::string> names =
      kicad_field_names(sym.fields, {"Reference", "Value", "Footprint", "Datasheet",
                                     "Description", "ki_keywords", "ki_locked", "ki_fp_filters",
                                     "ki_description"});
  for (std::size_t i = 0; i < sym.fields.size(); ++i)
    append_property(out, names[i], sym.fields[i].value, sym.fields[i]);

  append_bodies(out, sym);
  out += "\t\t(embedded_fonts no)\n\t)\n";
}

}  // namespace

std::vector<std::string> kicad_symbol_library_pieces(const Library& lib, unsigned workers) {
  // Each symbol's text is made on its own.
  std::vector<std::string> pieces(lib.symbols.size() + 2);
  pieces.front() = "(kicad_symbol_lib\n\t(version 20241209)\n\t(generator \"tarnel-pinmorph\")\n";
  pinmorph::parallel_for(lib.symbols.size(), workers,
                         [&](std::size_t i) { append_symbol(pieces[i + 1], lib.symbols[i]); });
  pieces.back() = ")\n";
  return pieces;
}

std::string kicad_symbol_library(const Library& lib, unsigned workers) {
  std::vector<std::string> pieces = kicad_symbol_library_pieces(lib, workers);
  std::size_t size = 0;
  for (const std::string& p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string& p : pieces) {
    out += p;
    std::string().swap(p);
  }
  return out;
}

}  // namespace pinmorph::parts
