// KiCad footprint writer: a fixed header, one line per pad of the document
// and the closing parenthesis. Missing or mistyped values take defaults, so
// any JSON value gives a well-formed footprint.
#include <string>

#include "altium_pcblib.h"
#include "pinmorph/kicad.h"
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

void append_pad(std::string& out, const json& pad) {
  const json* number = json_member(pad, "number");
  const std::string designator =
      number && number->is_string() ? pinmorph::kicad_escape(number->get_ref<const std::string&>())
                                    : std::string();
  const json* shape_value = json_member(pad, "shape");
  // The shape is a bare token, not a quoted string; the reader only puts
  // its fixed words there.
  const std::string shape = shape_value && shape_value->is_string()
                                ? shape_value->get<std::string>()
                                : std::string("rect");
  const json* type = json_member(pad, "type");
  const bool thru_hole = type && type->is_string() && *type == "thru_hole";

  const double x = number_at(pad, "at", 0), y = number_at(pad, "at", 1);
  const double rotation = number_at(pad, "at", 2);
  const double w = number_at(pad, "size", 0), h = number_at(pad, "size", 1);

  std::string at = pinmorph::fixed(x, 4) + " " + pinmorph::fixed(y, 4);
  if (rotation != 0) pinmorph::append(at, " ", pinmorph::shortest(rotation));

  pinmorph::append(out, "  (pad \"", designator, thru_hole ? "\" thru_hole " : "\" smd ", shape,
                   " (at ", at, ") (size ", pinmorph::fixed(w, 4), " ", pinmorph::fixed(h, 4), ")");
  if (thru_hole) {
    double drill = 0.6;
    if (const json* d = json_member(pad, "drill"))
      if (const json* diameter = json_member(*d, "diameter"); diameter && diameter->is_number())
        drill = diameter->get<double>();
    pinmorph::append(out, " (drill ", pinmorph::fixed(drill, 4), ")");
  }
  pinmorph::append(out, " (layers ", layer_text(pad), "))\n");
}

}  // namespace

std::string to_kicad_mod(const json& doc, std::string_view name) {
  std::string out = pinmorph::kicad_footprint_header(name, "altium-pcblib");
  if (const json* pads = json_member(doc, "pads"); pads && pads->is_array())
    for (const json& pad : *pads) append_pad(out, pad);
  out += ")\n";
  return out;
}

}  // namespace altium_pcblib
