// KiCad footprint writer: a fixed header, one line per pad of the document
// (or of the compact footprint) and the closing parenthesis. Missing or
// mistyped values take defaults, so any JSON value gives a well-formed
// footprint.
#include <string>

#include "altium_pcblib.h"
#include "footprint.h"
#include "pinmorph/kicad_text.h"
#include "pinmorph/json_member.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace altium_pcblib {

namespace {

using json = nlohmann::json;

constexpr std::string_view kDefaultLayers = "\"F.Cu\" \"F.Paste\" \"F.Mask\"";

using pinmorph::json_member;

// Element `i` of an array member as a double; 0 when anything is missing
// or not a number.
double number_at(const json& pad, const char* key, std::size_t i) {
  const json* a = json_member(pad, key);
  if (!a || !a->is_array() || i >= a->size() || !(*a)[i].is_number()) return 0;
  return (*a)[i].get<double>();
}

std::string layer_text(const json& pad) {
  std::string out;
  if (const json* layers = json_member(pad, "layers"); layers && layers->is_array()) {
    for (const json& layer : *layers) {
      if (!layer.is_string()) continue;
      if (!out.empty()) out += ' ';
      pinmorph::append(out, "\"", pinmorph::kicad_escape(layer.get_ref<const std::string&>()),
                       "\"");
    }
  }
  return out.empty() ? std::string(kDefaultLayers) : out;
}

// What one pad line shows, whichever form the pad came in.
struct PadLine {
  std::string designator;  // escaped
  std::string_view shape;  // a bare token
  bool thru_hole = false;
  double x = 0, y = 0, rotation = 0, w = 0, h = 0;
  double drill = 0;  // written for through-hole pads only
  std::string layers;  // the quoted layer names
};

void append_pad(std::string& out, const PadLine& pad) {
  std::string at = pinmorph::fixed(pad.x, 4) + " " + pinmorph::fixed(pad.y, 4);
  if (pad.rotation != 0) pinmorph::append(at, " ", pinmorph::shortest(pad.rotation));

  pinmorph::append(out, "  (pad \"", pad.designator, pad.thru_hole ? "\" thru_hole " : "\" smd ",
                   pad.shape, " (at ", at, ") (size ", pinmorph::fixed(pad.w, 4), " ",
                   pinmorph::fixed(pad.h, 4), ")");
  if (pad.thru_hole) pinmorph::append(out, " (drill ", pinmorph::fixed(pad.drill, 4), ")");
  pinmorph::append(out, " (layers ", pad.layers, "))\n");
}

// A document's pad; missing or mistyped values take defaults.
PadLine line_of(const json& pad) {
  PadLine line;
  const json* number = json_member(pad, "number");
  if (number && number->is_string())
    line.designator = pinmorph::kicad_escape(number->get_ref<const std::string&>());
  // The shape is a bare token, not a quoted string; the reader only puts
  // its fixed words there.
  const json* shape_value = json_member(pad, "shape");
  line.shape = shape_value && shape_value->is_string()
                   ? std::string_view(shape_value->get_ref<const std::string&>())
                   : std::string_view("rect");
  const json* type = json_member(pad, "type");
  line.thru_hole = type && type->is_string() && *type == "thru_hole";
  line.x = number_at(pad, "at", 0);
  line.y = number_at(pad, "at", 1);
  line.rotation = number_at(pad, "at", 2);
  line.w = number_at(pad, "size", 0);
  line.h = number_at(pad, "size", 1);
  line.drill = 0.6;
  if (const json* d = json_member(pad, "drill"))
    if (const json* diameter = json_member(*d, "diameter"); diameter && diameter->is_number())
      line.drill = diameter->get<double>();
  line.layers = layer_text(pad);
  return line;
}

PadLine line_of(const Pad& pad) {
  PadLine line;
  line.designator = pinmorph::kicad_escape(pad.number);
  line.shape = pad_shape_name(pad.shape);
  line.thru_hole = pad.hole != 0;
  line.x = pad.x;
  line.y = pad.y;
  line.rotation = pad.rotation;
  line.w = pad.width;
  line.h = pad.height;
  line.drill = pad.hole;
  for (const std::string& layer :
       altium_layers_for_pad(pad.layer, line.thru_hole ? "thru_hole" : "smd")) {
    if (!line.layers.empty()) line.layers += ' ';
    pinmorph::append(line.layers, "\"", pinmorph::kicad_escape(layer), "\"");
  }
  return line;
}

}  // namespace

std::string to_kicad_mod(const json& doc, std::string_view name) {
  std::string out = pinmorph::kicad_footprint_header(name, "altium-pcblib");
  if (const json* pads = json_member(doc, "pads"); pads && pads->is_array())
    for (const json& pad : *pads) append_pad(out, line_of(pad));
  out += ")\n";
  return out;
}

std::string to_kicad_mod(const Footprint& footprint, std::string_view name) {
  std::string out = pinmorph::kicad_footprint_header(name, "altium-pcblib");
  for (const Pad& pad : footprint.pads) append_pad(out, line_of(pad));
  out += ")\n";
  return out;
}

}  // namespace altium_pcblib
