// EAGLE symbols into drafts, read once for all the gates that show them.
#include <cmath>

#include "reader.h"
#include "shapes.h"
#include "pinmorph/text.h"

namespace eagle::library {

namespace parts = pinmorph::parts;

namespace {

// Pin lengths: point, short (0.1 inch), middle (0.2 inch), long (0.3 inch).
std::optional<double> pin_length(std::string_view name) {
  // Values are millimetres, at 25.4 mm per inch. An unknown name gives nothing, so that
  // read_choice can note it and fall back.
  if (name == "point") return 0.0;
  if (name == "short") return 2.54;
  if (name == "middle") return 5.08;
  if (name == "long") return 7.62;
  return std::nullopt;
}

// Unknown directions give nothing, and read_choice then falls back to "io". "sup" maps to the same
// type as "pwr"; read_pin keeps the difference in its own supply flag.
std::optional<parts::PinType> pin_type(std::string_view direction) {
  using parts::PinType;
  if (direction == "nc") return PinType::NoConnect;
  if (direction == "in") return PinType::Input;
  if (direction == "out") return PinType::Output;
  if (direction == "io") return PinType::Bidirectional;
  if (direction == "oc") return PinType::OpenCollector;
  if (direction == "pwr") return PinType::PowerIn;
  if (direction == "pas") return PinType::Passive;
  if (direction == "hiz") return PinType::TriState;
  // A supply pin makes its symbol a supply symbol: it names a power net.
  if (direction == "sup") return PinType::PowerIn;
  return std::nullopt;
}

// Only these four function names are known; any other gives nothing, and read_choice falls back to
// "none".
std::optional<parts::PinShape> pin_shape(std::string_view function) {
  using parts::PinShape;
  if (function == "none") return PinShape::Line;
  if (function == "dot") return PinShape::Inverted;
  if (function == "clk") return PinShape::Clock;
  if (function == "dotclk") return PinShape::InvertedClock;
  return std::nullopt;
}

// An absent attribute takes the fallback silently. A value `choose` rejects is noted as
// approximated and the fallback is used: direction="xyz" gives a note naming "io" and returns
// Bidirectional. `fallback` must be a value `choose` accepts, because its result is dereferenced
// unchecked.
template <class T>
T read_choice(const Element& e, const char* name, std::string_view fallback,
              std::optional<T> (*choose)(std::string_view)) {
  if (e.has(name)) {
    if (std::optional<T> v = choose(e.get(name))) return *v;
    e.approximated(std::string(name) + "=" + quoted(e.get(name)) + " is unknown; \"" +
                   std::string(fallback) + "\" used");
  }
  return *choose(fallback);
}

// A pin without a readable x or y is dropped. eagle_name keeps the name as written, which is the
// key connects look up in pin_index. The shown name goes through shown_pin_name and display_text,
// which split it into text and overbars.
std::optional<DraftPin> read_pin(const Element& e) {
  note_unknown_attributes(e, {"name", "x", "y", "visible", "length", "direction", "function",
                              "swaplevel", "rot", "grouprefs"});
  std::optional<double> x = required_mm(e, "x"), y = required_mm(e, "y");
  if (!x || !y) return std::nullopt;
  DraftPin p;
  p.eagle_name = attr_utf8(e, "name");
  DisplayText shown = display_text(shown_pin_name(p.eagle_name));
  p.pin.name = std::move(shown.text);
  p.pin.name_overbars = std::move(shown.overbars);
  p.pin.at = {*x, *y};
  // The pin runs from its connection point towards the body: R0 to the
  // right, as the model's angle 0.
  const double angle = read_rotation(e).angle;
  // The angle is rounded to the nearest quarter turn. 135 becomes 1.5 quarters, rounded to 2,
  // giving 180. 350 becomes 3.89, rounded to 4, which wraps to 0. Any angle that changes is noted.
  const double quarter = std::round(angle / 90);
  p.pin.angle = quarter >= 4 ? 0 : quarter * 90;
  if (p.pin.angle != angle)
    e.approximated("rot=" + quoted(e.get("rot")) +
                   ": pins point in steps of 90 degrees; turned to the nearest");
  p.pin.length = read_choice<double>(e, "length", "long", pin_length);
  p.pin.type = read_choice<parts::PinType>(e, "direction", "io", pin_type);
  // The flag compares the raw attribute, so only a literal "sup" sets it, even though the type
  // equals that of "pwr".
  p.supply = e.get("direction") == "sup";
  p.pin.shape = read_choice<parts::PinShape>(e, "function", "none", pin_shape);
  // A missing visible counts as "both". "pad" shows only the number, "pin" only the name, and
  // "off" neither. An unknown value is noted and leaves both flags as DraftPin initialises them.
  const std::string_view visible = e.has("visible") ? e.get("visible") : "both";
  if (visible == "off" || visible == "pad" || visible == "pin" || visible == "both") {
    p.shows_name = visible == "pin" || visible == "both";
    p.shows_number = visible == "pad" || visible == "both";
  } else {
    e.approximated("visible=" + quoted(visible) + " is unknown; \"both\" used");
  }
  // An empty or "0" swaplevel is accepted as is; any other value is recorded as the PinSwapLevel
  // gap.
  const std::string_view swaplevel = e.get("swaplevel");
  if (!swaplevel.empty() && swaplevel != "0")
    e.left_out(parts::Gap::PinSwapLevel);
  return p;
}

// Anything not a wire, circle or rectangle is read as a polygon. Only the caller's filter keeps
// other kinds out of this function.
std::optional<parts::Graphic> read_symbol_drawing(std::string_view kind, const Element& e) {
  if (kind == "wire") return read_wire(e);
  if (kind == "circle") return read_circle(e);
  if (kind == "rectangle") return read_rectangle(e);
  return read_polygon(e);
}

// A rough size estimate: 64 per graphic plus 24 per polygon vertex, so a four-vertex polygon
// weighs 64 + 96 = 160.
std::size_t weight_of(const parts::Graphic& g) {
  if (const auto* poly = std::get_if<parts::Polygon>(&g.shape))
    return 64 + 24 * poly->vertices.size();
  return 64;
}

}  // namespace

// Children are read in document order, and every kind counts in source_items. Pins, drawings,
// frame parts and texts add to d.weight. Texts whose raw string is a placeholder go to
// placeholders instead of texts. Notes gather in one NoteLog, then move into d.notes, where each
// also adds weight.
SymbolDraft read_symbol(pugi::xml_node symbol, VerticalText vertical) {
  SymbolDraft d;
  d.name = attr_utf8(symbol, "name");
  NoteLog notes;
  note_unknown_attributes(Element(symbol, &notes, std::string("symbol")), {"name"});
  std::map<std::string, std::size_t, std::less<>> index;
  for (pugi::xml_node child : symbol.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string kind = shortened(child.name());
    // Each kind keeps its own 1-based counter, so the third <wire> gets n = 3 whatever other kinds
    // lie between.
    const std::size_t n = ++index[kind];
    const Element e(child, &notes, n);
    // A description is counted under its own key and skips the generic count below, so it is
    // counted once.
    if (kind == "description") {
      ++d.source_items["symbol description"];
      notes.left_out("description",
                     "the symbol's own description: the part takes the device "
                     "set's description");
      continue;
    }
    ++d.source_items[kind];
    if (kind == "pin") {
      if (std::optional<DraftPin> p = read_pin(e)) {
        d.weight += 96 + p->eagle_name.size();
        // emplace keeps the first index for a repeated name. The later pin is still stored, but no
        // name lookup reaches it.
        if (!d.pin_index.emplace(p->eagle_name, d.pins.size()).second)
          e.approximated("a second pin of this name: connects reach the first");
        d.pins.push_back(std::move(*p));
      }
    } else if (kind == "frame") {
      if (std::optional<FrameDrawing> frame = read_frame(e)) {
        for (parts::Graphic& g : frame->graphics) {
          d.weight += weight_of(g);
          d.graphics.push_back(std::move(g));
        }
        for (parts::Text& t : frame->texts) {
          d.weight += 96 + t.text.size();
          d.texts.push_back(std::move(t));
        }
      }
    } else if (kind == "wire" || kind == "circle" || kind == "rectangle" || kind == "polygon") {
      if (std::optional<parts::Graphic> g = read_symbol_drawing(kind, e)) {
        d.weight += weight_of(*g);
        d.graphics.push_back(std::move(*g));
      }
    } else if (kind == "text") {
      std::optional<ReadText> t = read_text(e, TextPlace::Schematic, vertical);
      // A text that cannot be read adds no weight.
      if (!t) continue;
      d.weight += 96 + t->raw.size();
      // Weight is added before the split, so placeholder and ordinary texts weigh the same. A
      // placeholder keeps its whole ReadText and the element's item().
      std::string placeholder = placeholder_name(t->raw);
      if (placeholder.empty())
        d.texts.push_back(std::move(t->text));
      else
        d.placeholders.push_back({std::move(placeholder), std::move(*t), e.item()});
    } else if (kind == "dimension") {
      e.left_out("dimensions are not converted");
    } else {
      e.left_out("unknown element: not converted");
    }
  }
  // The NoteLog is consumed here; its notes also count towards the weight.
  d.notes = std::move(notes).take();
  for (const parts::Note& note : d.notes) d.weight += note_weight(note);
  return d;
}

}  // namespace eagle::library
