// Symbol pictures: body graphics, pins with their shapes, names and numbers
// placed as KiCad places them, fields and texts kept upright.
#include <algorithm>
#include <cmath>
#include <set>
#include <variant>

#include "pinmorph/parts/render.h"
#include "pinmorph/parts/geometry.h"
#include "pinmorph/parts/kicad_limits.h"
#include "pinmorph/parts/kicad_format.h"
#include "pinmorph/text.h"
#include "render_palette.h"
#include "render_svg.h"

namespace pinmorph::parts {

namespace {

using render::drawable;
using render::Elements;
using render::Paint;

constexpr double kLineWidth = 0.1524;   // KiCad's default symbol line
constexpr double kPinTextSize = 1.27;   // KiCad's default pin name and number size
constexpr double kPinTextMargin = 0.254;
constexpr double kDecoration = 0.635;   // half the size of clock and low-level marks
constexpr double kBubble = 0.635;       // radius of an inversion bubble

// A unit or style of 0 marks an item that every unit or every body style shares.
bool in_view(int unit, int style, SymbolView v) {
  return (unit == 0 || unit == v.unit) && (style == 0 || style == v.body_style);
}

// At least one unit is always drawn, and never more than kMaxDrawnUnits.
int drawn_units(const Symbol& sym) { return std::clamp(sym.unit_count, 1, kMaxDrawnUnits); }
int drawn_styles(const Symbol& sym) { return sym.has_alternate_body_style ? 2 : 1; }

// The first view that holds an item of `unit` and `style` (0: every one).
SymbolView first_view(int unit, int style) {
  return {unit == 0 ? 1 : unit, style == 0 ? 1 : style};
}

// How many of the symbol's views hold an item of `unit` and `style`.
std::size_t views_holding(const Symbol& sym, int unit, int style) {
  const int units = drawn_units(sym), styles = drawn_styles(sym);
  // A shared unit is held by all drawn units. A specific unit is held by one if it is in range and
  // by none otherwise, through the bool-to-size conversion. For example, unit 0 with style 0 in a
  // three-unit symbol with an alternate style gives 3 × 2 = 6 views; unit 5 gives 0.
  const std::size_t u = unit == 0 ? static_cast<std::size_t>(units) : unit >= 1 && unit <= units;
  const std::size_t s = style == 0 ? static_cast<std::size_t>(styles) : style >= 1 && style <= styles;
  return u * s;
}

// What one item adds to a picture, in about bytes.
constexpr std::size_t kItemCost = 64;
// Each vertex of a polygon adds this much on top of kItemCost.
constexpr std::size_t kVertexCost = 40;
constexpr std::size_t kFrameCost = 1024;  // the document, background, groups and caption

std::size_t graphic_cost(const Graphic& g) {
  const auto* polygon = std::get_if<Polygon>(&g.shape);
  return kItemCost + (polygon ? kVertexCost * polygon->vertices.size() : 0);
}

std::size_t text_cost(std::string_view text, std::size_t overbars) {
  return render::drawn_text_bytes(text, overbars);
}

// Calls `visit(unit, style, cost)` for every item of the symbol's views.
template <typename Visit>
void each_item(const Symbol& sym, Visit visit) {
  // Each pin costs two items for its line and marks, plus its name text and the bytes of its
  // number.
  for (const SymbolGraphic& sg : sym.graphics) visit(sg.unit, sg.body_style, graphic_cost(sg.graphic));
  for (const Pin& pin : sym.pins)
    visit(pin.unit, pin.body_style,
          2 * kItemCost + text_cost(pin.name, pin.name_overbars.size()) + pin.number.size());
  for (const SymbolText& st : sym.texts)
    visit(st.unit, st.body_style, text_cost(st.text.text, st.text.overbars.size()));
  const std::string& name = sym.name.empty() ? sym.source_name : sym.name;
  // The reference, the value and the name belong to every view, so they are visited with unit and
  // style 0.
  visit(0, 0, text_cost(sym.reference.value, 0) + text_cost(sym.value.value, 0) + name.size());
  for (const Field& f : sym.fields) visit(0, 0, text_cost(f.value, 0));
}

void line(Elements& out, Point a, Point b) {
  // Every line drawn through `line` has the default symbol line width and no fill.
  Graphic g{Line{a, b}, kLineWidth, Fill::None, Layer::FabTop};
  render::draw_shape(out, g, Paint{kLineWidth, nullptr, ""});
}

void polyline(Elements& out, std::initializer_list<Point> points) {
  Polygon p;
  p.closed = false;
  for (Point q : points) p.vertices.push_back({q, 0});
  // The outline is open, so it is never filled.
  render::draw_outline(out, p, Paint{kLineWidth, nullptr, ""}, {});
}

// A pin's own frame: `u` along the pin from its connection point towards
// the body, `v` to the side KiCad calls above: up beside a horizontal pin,
// left of a vertical one.
struct PinFrame {
  Point at, d, n;
  // Maps (u, v) to model coordinates as at + u·d + v·n.
  Point operator()(double u, double v) const {
    return {at.x + u * d.x + v * n.x, at.y + u * d.y + v * n.y};
  }
};

void draw_pin_line(Elements& out, const Pin& pin, const PinFrame& f, double len) {
  const double c = kDecoration;
  bool bubble = pin.shape == PinShape::Inverted || pin.shape == PinShape::InvertedClock;
  // An inverted pin's line stops one bubble diameter short of `len`, so that the bubble, centred
  // at len - kBubble, ends at the body.
  line(out, f(0, 0), f(bubble ? len - 2 * kBubble : len, 0));
  if (bubble) {
    Graphic g{Circle{f(len - kBubble, 0), kBubble}, kLineWidth, Fill::None, Layer::FabTop};
    render::draw_shape(out, g, Paint{kLineWidth, nullptr, ""});
  }
  switch (pin.shape) {
    case PinShape::Clock:
    case PinShape::InvertedClock:
      // Clock marks are drawn just beyond `len`, into the body. Low-level marks are drawn before
      // `len`, on the pin's outer side.
      polyline(out, {f(len, c), f(len + 2 * c, 0), f(len, -c)});
      break;
    case PinShape::ClockLow:
      polyline(out, {f(len, c), f(len + 2 * c, 0), f(len, -c)});
      polyline(out, {f(len, 0), f(len - 2 * c, 2 * c), f(len - 2 * c, 0)});
      break;
    case PinShape::InputLow:
      polyline(out, {f(len, 0), f(len - 2 * c, 2 * c), f(len - 2 * c, 0)});
      break;
    case PinShape::OutputLow:
      line(out, f(len, 2 * c), f(len - 2 * c, 0));
      break;
    case PinShape::FallingEdgeClock:
      polyline(out, {f(len, c), f(len - 2 * c, 0), f(len, -c)});
      break;
    case PinShape::NonLogic:
      line(out, f(len - c / 2, -c / 2), f(len + c / 2, c / 2));
      line(out, f(len - c / 2, c / 2), f(len + c / 2, -c / 2));
      break;
    default:
      break;
  }
  // A no-connect pin gets a cross at its connection point, whatever its shape.
  if (pin.type == PinType::NoConnect) {
    double x = c / 2;
    line(out, f(-x, -x), f(x, x));
    line(out, f(-x, x), f(x, -x));
  }
}

struct PinTargets {
  Elements& lines;
  Elements& names;
  Elements& numbers;
};

void draw_pin(const Symbol& sym, const Pin& pin, const PinTargets& to) {
  if (!drawable(pin.at) || !drawable(pin.length) || !drawable(pin.angle)) return;
  // Pins point one of four ways; the written file rounds to the nearest.
  double angle = 90 * std::round(pin.angle / 90);
  // `d` is rounded after the rotation to remove floating-point noise, so the test `d.x == 0` is
  // exact. For example, 93° becomes 90°, and d becomes (0, 1).
  Point d = rotate({1, 0}, {}, angle);
  d = {std::round(d.x), std::round(d.y)};
  bool vertical = d.x == 0;
  // The normal points up beside a horizontal pin and left of a vertical one, matching PinFrame's v
  // side.
  PinFrame f{pin.at, d, vertical ? Point{-1, 0} : Point{0, 1}};
  // A negative length is drawn as zero.
  double len = std::max(pin.length, 0.0);
  draw_pin_line(to.lines, pin, f, len);

  TextStyle style;
  style.size = kPinTextSize;
  style.rotation = vertical ? 90 : 0;
  // Above the pin line as its texts read (vertical ones read upwards), or
  // below it.
  auto beside = [&](double side) { return f(len / 2, side * kPinTextMargin); };
  // A positive name offset puts the name inside the body, past the pin's end; otherwise the name
  // goes above the pin line.
  bool inside = sym.pin_name_offset > 0;
  // A name of "~" means no name and is not drawn.
  bool show_name =
      sym.pin_names_visible && pin.name_visible && !pin.name.empty() && pin.name != "~";
  bool show_number = sym.pin_numbers_visible && pin.number_visible && !pin.number.empty();

  if (show_name) {
    render::TextRun run{pin.name, &pin.name_overbars, {}, style, nullptr};
    if (inside) {
      run.at = f(len + sym.pin_name_offset, 0);
      // The name is aligned so that it runs away from the pin: a pin pointing towards +x or +y
      // gets left alignment.
      bool forward = vertical ? d.y > 0 : d.x > 0;
      run.style.h_align = forward ? HAlign::Left : HAlign::Right;
    } else {
      run.at = beside(1);
      run.style.v_align = VAlign::Bottom;
    }
    render::draw_text(to.names, run);
  }
  if (show_number) {
    render::TextRun run{pin.number, nullptr, {}, style, nullptr};
    // The number goes below the line only when an outside name takes the side above; otherwise it
    // sits above.
    bool below = !inside && show_name;
    run.at = beside(below ? -1 : 1);
    run.style.v_align = below ? VAlign::Top : VAlign::Bottom;
    render::draw_text(to.numbers, run);
  }
}

// A text as KiCad's symbol editor shows it: the reference prefix and the
// value filled in, the sheet's facts (known only in a schematic) as their
// variables.
std::string shown_text(const Symbol& sym, const Text& text, std::string_view value) {
  switch (text.fill) {
    case TextFill::None: return text.text;
    case TextFill::Reference: return sym.reference.value;
    case TextFill::Value: return std::string(value);
    // Fills other than reference and value show as their variable, through `kicad_text_variable`.
    default: return std::string(kicad_text_variable(text.fill));
  }
}

void draw_field(Elements& out, const Field& field, std::string_view shown) {
  // Invisible fields, and fields whose shown text is empty, are not drawn.
  if (!field.visible || shown.empty()) return;
  render::TextRun run{shown, nullptr, field.at, upright_symbol_text(field.style), nullptr};
  render::draw_text(out, run);
}

}  // namespace

// Numbers units with letters: 1 is "A", 26 is "Z", and 27 is "AA" (27 gives 'A', then n = 26 / 26
// = 1 gives another 'A'). Units below 1 are treated as 1.
std::string unit_letter(int unit) {
  std::string letters;
  for (long n = std::max(unit, 1); n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

std::vector<SymbolView> symbol_views(const Symbol& symbol, SharedItems shared) {
  std::vector<SymbolView> views;
  if (shared == SharedItems::FirstViewOnly) {
    // View {1, 1} is always kept. The set sorts the views and drops duplicates, so each view that
    // is the first of some item appears once.
    std::set<SymbolView> own{{1, 1}};
    each_item(symbol, [&](int unit, int style, std::size_t) {
      if (views_holding(symbol, unit, style) > 0) own.insert(first_view(unit, style));
    });
    return {own.begin(), own.end()};
  }
  // With every view showing its items, each drawn unit gets style 1 and, when the symbol has one,
  // its alternate style, in the order u1s1, u1s2, u2s1, and so on.
  int units = drawn_units(symbol);
  for (int u = 1; u <= units; ++u) {
    views.push_back({u, 1});
    if (symbol.has_alternate_body_style) views.push_back({u, 2});
  }
  return views;
}

DrawingCost symbol_drawing_cost(const Symbol& symbol) {
  DrawingCost cost;
  auto add = [&](std::size_t views, std::size_t each) {
    if (views == 0) return;
    // An item is counted once for the first view that holds it and repeated for each of the
    // others.
    cost.once += each;
    cost.repeated += each * (views - 1);
  };
  each_item(symbol, [&](int unit, int style, std::size_t each) {
    add(views_holding(symbol, unit, style), each);
  });
  const std::string& name = symbol.name.empty() ? symbol.source_name : symbol.name;
  // Every view has its own frame, and the name is counted twice.
  add(views_holding(symbol, 0, 0), kFrameCost + 2 * name.size());
  return cost;
}

std::string symbol_svg(const Symbol& sym, int unit, int body_style, SharedItems shared) {
  const SymbolView view{unit, body_style};
  const bool first_only = shared == SharedItems::FirstViewOnly;
  // When shared items are shown only in their first view, an item appears only in that view, even
  // though other views hold it.
  auto shows = [&](int item_unit, int item_style) {
    return in_view(item_unit, item_style, view) &&
           (!first_only || first_view(item_unit, item_style) == view);
  };
  Elements backgrounds, body, pins, hidden, names, numbers, hidden_texts, texts, fields;

  for (const SymbolGraphic& sg : sym.graphics) {
    if (!shows(sg.unit, sg.body_style)) continue;
    const Graphic& g = sg.graphic;
    double width = drawable(g.width) && g.width > 0 ? g.width : kLineWidth;
    // A solid fill writes "", so it takes the body group's colour; a background fill uses the body
    // fill colour.
    const char* fill = g.fill == Fill::None    ? nullptr
                       : g.fill == Fill::Solid ? ""
                                               : render::kBodyFill.data();
    // Background-filled graphics go to their own group, which is painted under the body outlines.
    render::draw_shape(g.fill == Fill::Background ? backgrounds : body, g, Paint{width, fill, ""});
  }
  std::size_t pin_count = 0;
  for (const Pin& pin : sym.pins) {
    if (!shows(pin.unit, pin.body_style)) continue;
    // Hidden pins are counted too. They are drawn in the hidden groups, with their names and
    // numbers sharing one group.
    ++pin_count;
    if (pin.visible)
      draw_pin(sym, pin, {pins, names, numbers});
    else
      draw_pin(sym, pin, {hidden, hidden_texts, hidden_texts});
  }
  const std::string& name = sym.name.empty() ? sym.source_name : sym.name;
  // An empty value falls back to the symbol's name.
  const std::string& value = sym.value.value.empty() ? name : sym.value.value;
  for (const SymbolText& st : sym.texts) {
    if (!shows(st.unit, st.body_style)) continue;
    const bool filled = st.text.fill != TextFill::None;
    const std::string shown = shown_text(sym, st.text, value);
    // Overbars belong to the literal text, so texts filled from the reference, the value or a
    // variable are drawn without them.
    render::TextRun run{shown, filled ? nullptr : &st.text.overbars, st.text.at,
                        upright_symbol_text(st.text.style), nullptr};
    render::draw_text(texts, run);
  }
  std::string letter = sym.unit_count > 1 ? unit_letter(unit) : "";
  // Symbol-wide fields count as unit and style 0; when only first views show shared items, they
  // appear only in view {1, 1}.
  if (shows(0, 0)) {
    // The reference is shown as its prefix, "?" and the unit letter, for example "U?B".
    draw_field(fields, sym.reference, sym.reference.value + "?" + letter);
    draw_field(fields, sym.value, value);
    for (const Field& f : sym.fields) draw_field(fields, f, f.value);
  }

  // What the picture shows goes into its title, not under the drawing: the
  // page that shows the picture has its own caption.
  std::string title = name;
  // The title joins its parts with a middle dot (U+00B7) and ends with the pin count, counting
  // hidden pins.
  if (sym.unit_count > 1) title += " \xC2\xB7 unit " + letter;
  if (body_style == 2) title += " (alternate)";
  if (first_only && !(view == SymbolView{1, 1})) title += " (shared items: first view)";
  append(title, " \xC2\xB7 ", std::to_string(pin_count), pin_count == 1 ? " pin" : " pins");

  // The groups are painted in this order: backgrounds, body, hidden pins, visible pins, then texts
  // and fields on top.
  const std::vector<render::Group> groups = {
      {"body-background", render::kBody, 1, &backgrounds},
      {"body", render::kBody, 1, &body},
      {"hidden-pins", render::kHidden, 1, &hidden},
      {"hidden-pin-texts", render::kHidden, 1, &hidden_texts},
      {"pins", render::kPin, 1, &pins},
      {"pin-names", render::kPinName, 1, &names},
      {"pin-numbers", render::kPinNumber, 1, &numbers},
      {"texts", render::kSymbolText, 1, &texts},
      {"fields", render::kField, 1, &fields},
  };
  render::Frame frame{title, "", render::kSheetBackground, render::kSheetCaption, 0.635};
  return render::picture(frame, groups);
}

}  // namespace pinmorph::parts
