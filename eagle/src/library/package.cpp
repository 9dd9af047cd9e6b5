// Packages into footprints.
#include <optional>

#include "pads.h"
#include "reader.h"
#include "shapes.h"
#include "pinmorph/numbers.h"
#include "pinmorph/parts/model.h"
#include "pinmorph/text.h"

namespace eagle::library {

namespace parts = pinmorph::parts;

namespace {

// Must list exactly the kinds read_drawing handles: read_drawing sends every kind it does not name
// to read_frame.
bool is_drawing(std::string_view kind) {
  return kind == "wire" || kind == "circle" || kind == "rectangle" || kind == "polygon" ||
         kind == "frame";
}

// A drawing's graphics, and texts when it has some (a frame's labels).
std::optional<FrameDrawing> read_drawing(std::string_view kind, const Element& e) {
  // Frames return their own graphics and texts directly; each other kind yields a single graphic.
  std::optional<parts::Graphic> g;
  if (kind == "wire")
    g = read_wire(e);
  else if (kind == "circle")
    g = read_circle(e);
  else if (kind == "rectangle")
    g = read_rectangle(e);
  else if (kind == "polygon")
    g = read_polygon(e);
  else
    return read_frame(e);
  if (!g) return std::nullopt;
  return FrameDrawing{.graphics = {std::move(*g)}, .texts = {}};
}

// The text that places a field: the first with the placeholder on one of
// the preferred layers, else the first anywhere.
struct FieldText {
  ReadText text;
  int eagle_layer;
  parts::Layer layer;
};

// Returns the index of the first candidate on either preferred layer, else 0, else nullopt when
// there are none. For candidates on layers 21 and 25 with preferences 25 and 26, the result is 1.
std::optional<std::size_t> pick(const std::vector<FieldText>& candidates, int preferred_top,
                                int preferred_bottom) {
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (candidates[i].eagle_layer == preferred_top || candidates[i].eagle_layer == preferred_bottom)
      return i;
  if (!candidates.empty()) return 0;
  return std::nullopt;
}

// Converts the drawings and texts of one package into `fp`. NAME and VALUE texts are only gathered
// in `names` and `values`; place_field must be called for them once all children are read.
struct PackageReader {
  const LayerMap& layers;
  VerticalText vertical;
  parts::Footprint& fp;
  NoteLog& notes;
  std::vector<FieldText> names, values;

  void keepout(const parts::Graphic& g, const LayerTarget& target, const Element& e) {
    std::optional<parts::Polygon> area = covered_area(g);
    if (!area) {
      e.left_out("a line of width 0 on a restrict layer covers no area");
      return;
    }
    // covered_area gives a ringed circle its full disc, hence the note.
    if (std::holds_alternative<parts::Circle>(g.shape) && g.width > 0)
      e.approximated("a circle's ring on a restrict layer: the whole disc is kept free");
    parts::Keepout k;
    k.outline = std::move(*area);
    // Bottom-only and top-only restricts cover one side; every other restrict covers both.
    k.top = target.restrict != Restrict::Bottom;
    k.bottom = target.restrict != Restrict::Top;
    // A via restrict clears the track and pour restrictions so that only the via restriction
    // remains.
    if (target.restrict == Restrict::Vias) {
      k.no_tracks = false;
      k.no_pour = false;
    }
    fp.keepouts.push_back(std::move(k));
  }

  void drawing(std::string_view kind, const Element& e) {
    std::optional<int> layer = required_layer(e);
    if (!layer) return;
    const LayerTarget target = layers.target(*layer);
    if (target.use == LayerUse::LeftOut) {
      e.left_out("on layer " + layers.describe(*layer) + ", which EAGLE fills by itself");
      return;
    }
    std::optional<FrameDrawing> drawn = read_drawing(kind, e);
    if (!drawn) return;
    // Every drawing's first graphic is its outline.
    parts::Graphic* g = &drawn->graphics.front();
    if (target.use == LayerUse::Restrict) {
      keepout(*g, target, e);
      return;
    }
    // A cut-out polygon on copper keeps the board's copper pours away.
    if (kind == "polygon" && e.get("pour") == "cutout") {
      // Only on layers 1 and 16 does a cutout become a keepout. That keepout leaves tracks and
      // vias allowed and restricts only pours. On any other layer the polygon is noted and drawn
      // as an ordinary filled polygon.
      if (*layer == 1 || *layer == 16) {
        parts::Keepout k;
        // Safe to get: a "polygon" kind is read by read_polygon, which always gives a Polygon
        // shape.
        k.outline = std::get<parts::Polygon>(g->shape);
        k.top = *layer == 1;
        k.bottom = *layer == 16;
        k.no_tracks = k.no_vias = false;
        fp.keepouts.push_back(std::move(k));
        return;
      }
      e.approximated("pour=\"cutout\" off the outer copper: drawn filled");
    }
    for (parts::Graphic& graphic : drawn->graphics) {
      graphic.layer = target.layer;
      fp.graphics.push_back(std::move(graphic));
    }
    for (parts::Text& text : drawn->texts) {
      text.layer = target.layer;
      fp.texts.push_back(std::move(text));
    }
  }

  void text(const Element& e) {
    std::optional<int> layer = required_layer(e);
    if (!layer) return;
    const LayerTarget target = layers.target(*layer);
    // Texts land only on drawing layers. The note names why: the layer is either one EAGLE fills
    // by itself or a restrict layer.
    if (target.use != LayerUse::Drawing) {
      e.left_out("a text on layer " + layers.describe(*layer) +
                 (target.use == LayerUse::LeftOut ? ", which EAGLE fills by itself"
                                                  : ", a restrict layer, covers no area"));
      return;
    }
    std::optional<ReadText> t = read_text(e, TextPlace::Board, vertical);
    if (!t) return;
    const std::string placeholder = placeholder_name(t->raw);
    if (placeholder == "NAME") {
      names.push_back({std::move(*t), *layer, target.layer});
    } else if (placeholder == "VALUE") {
      values.push_back({std::move(*t), *layer, target.layer});
    } else {
      t->text.fill = placeholder_fill(placeholder, TextPlace::Board);
      // A placeholder the board cannot fill keeps its raw text and gets a note.
      if (!placeholder.empty() && t->text.fill == parts::TextFill::None)
        e.approximated(parts::Gap::BoardPlaceholder, {.value = shortened(t->raw)});
      t->text.layer = target.layer;
      fp.texts.push_back(std::move(t->text));
    }
  }

  // The chosen text places the field; the others show the field's value
  // where they are, filled in like it.
  void place_field(parts::Field& field, parts::TextFill fill, std::vector<FieldText>& candidates,
                   std::optional<std::size_t> chosen) {
    // Without a chosen text the field is hidden. Every candidate then stays as a plain text filled
    // like the field.
    field.visible = chosen.has_value();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      FieldText& c = candidates[i];
      if (chosen && i == *chosen) {
        field.at = c.text.text.at;
        field.layer = c.layer;
        field.style = c.text.text.style;
        continue;
      }
      c.text.text.fill = fill;
      c.text.text.layer = c.layer;
      fp.texts.push_back(std::move(c.text.text));
    }
  }
};

}  // namespace

// Collects the numeric layers 1 to 255 used by any package child. SMD pads are skipped because
// read_smd places them itself on layer 1 or 16. Absent or non-numeric layers are skipped.
std::set<int> package_layers(pugi::xml_node packages) {
  std::set<int> used;
  for (pugi::xml_node package : packages.children("package"))
    for (pugi::xml_node child : package.children()) {
      std::optional<std::int64_t> n = pinmorph::parse_i64(attr(child, "layer"));
      if (n && *n >= 1 && *n <= 255 && child.name() != std::string_view("smd"))
        used.insert(static_cast<int>(*n));
    }
  return used;
}

ConvertedPackage convert_package(pugi::xml_node package, const LayerMap& layers,
                                 VerticalText vertical) {
  ConvertedPackage out;
  parts::Footprint& fp = out.footprint;
  fp.source_name = attr_utf8(package, "name");
  NoteLog notes;
  note_unknown_attributes(Element(package, &notes, std::string("package")), {"name"});
  PackageReader reader{layers, vertical, fp, notes, {}, {}};
  // A running count per element kind, so each child gets its 1-based place among siblings of its
  // kind: the third <wire> is 3.
  std::map<std::string, std::size_t, std::less<>> index;
  for (pugi::xml_node child : package.children()) {
    if (child.type() != pugi::node_element) continue;
    // Shortened so that an oversized tag name cannot blow up the counts and notes it keys.
    const std::string kind = shortened(child.name());
    const std::size_t n = ++index[kind];
    ++fp.log.source_items[kind];
    const Element e(child, &notes, n);
    if (kind == "description") {
      fp.description = plain_text(utf8(child.text().get()));
    } else if (kind == "smd" || kind == "pad" || kind == "hole") {
      std::optional<parts::Pad> pad = kind == "smd"   ? read_smd(e)
                                      : kind == "pad" ? read_pad(e)
                                                      : read_hole(e);
      if (!pad) continue;
      // A zero-size SMD pad is not added, but its number is kept so connects can still name it.
      if (pad->type == parts::PadType::Smd && (pad->width == 0 || pad->height == 0)) {
        // Libraries connect "not connected" pins to such pads.
        e.left_out(parts::Gap::PadOfNoSize,
                   {.value = shortened(e.get("dx")), .second = shortened(e.get("dy"))});
        out.copperless_pads.insert(pad->number);
        continue;
      }
      fp.pads.push_back(std::move(*pad));
    } else if (is_drawing(kind)) {
      reader.drawing(kind, e);
    } else if (kind == "text") {
      reader.text(e);
    } else if (kind == "dimension") {
      e.left_out("dimensions are not converted");
    } else {
      // Unknown tags are still counted in source_items above before being noted.
      e.left_out("unknown element: not converted");
    }
  }
  // The name goes on tNames or bNames, the value on tValues or bValues.
  reader.place_field(fp.reference, parts::TextFill::Reference, reader.names,
                     pick(reader.names, 25, 26));
  reader.place_field(fp.value, parts::TextFill::Value, reader.values, pick(reader.values, 27, 28));
  // take() consumes the log, so every note must have been added before this line.
  fp.log.notes = std::move(notes).take();
  return out;
}

}  // namespace eagle::library
