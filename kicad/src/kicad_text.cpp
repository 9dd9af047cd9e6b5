/*
 * Writes KiCad s-expression text for a single footprint and for a single-symbol library, escaping
 * quoted names along the way. A caller first builds the pin text with append_kicad_pin and then
 * passes it to one_symbol_library, which splices it into the symbol's only sub-symbol. The frame's
 * coordinates and the generator are already-formatted text and are inserted verbatim.
 */
#include "pinmorph/kicad_text.h"

#include "pinmorph/text.h"

namespace pinmorph {

// Only backslash and double quote get a leading backslash, so a"b becomes a\"b and the text stays
// inside one quoted token.
std::string kicad_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// The footprint is always marked SMD on F.Cu. The reference placeholder sits 3 above the origin
// and the value, which is the name, sits 3 below it.
std::string kicad_footprint_header(std::string_view name, std::string_view generator) {
  const std::string quoted = kicad_escape(name);
  std::string out;
  append(out, "(footprint \"", quoted, "\" (version 20221018) (generator ", generator,
         ") (layer \"F.Cu\")\n");
  out += "  (attr smd)\n";
  out +=
      "  (fp_text reference \"REF**\" (at 0 -3) (layer \"F.SilkS\") (effects (font (size 1 1) "
      "(thickness 0.15))))\n";
  append(out, "  (fp_text value \"", quoted,
         "\" (at 0 3) (layer \"F.Fab\") (effects (font (size 1 1) (thickness 0.15))))\n");
  return out;
}

void append_kicad_pin(std::string& out, std::string_view at, std::string_view length,
                      std::string_view name, std::string_view number) {
  // Double quotes in the name and number become apostrophes before escaping, so 5"V is written as
  // 5'V. Escaping then only has backslashes left to double.
  append(out, "      (pin bidirectional line (at ", at, ") (length ", length, ")\n",
         "        (name \"", kicad_escape(replace_all(name, "\"", "'")),
         "\" (effects (font (size 1.27 1.27)))) (number \"",
         kicad_escape(replace_all(number, "\"", "'")),
         "\" (effects (font (size 1.27 1.27)))))\n");
}

std::string one_symbol_library(std::string_view name, std::string_view generator,
                                 const KicadSymbolFrame& frame, std::string_view pins) {
  const std::string quoted = kicad_escape(name);
  std::string out;
  append(out, "(kicad_symbol_lib (version 20211014) (generator ", generator, ")\n");
  append(out, "  (symbol \"", quoted, "\" (in_bom yes) (on_board yes)\n");
  append(out, "    (property \"Reference\" \"U\" (at 0 ", frame.reference_y,
         " 0) (effects (font (size 1.27 1.27))))\n");
  append(out, "    (property \"Value\" \"", quoted, "\" (at 0 ", frame.value_y,
         " 0) (effects (font (size 1.27 1.27))))\n");
  // The one sub-symbol, unit 1 and body style 1, holds the body rectangle and every pin that is
  // passed in.
  append(out, "    (symbol \"", quoted, "_1_1\"\n");
  append(out, "      (rectangle (start ", frame.start_x, " ", frame.start_y, ") (end ",
         frame.end_x, " ", frame.end_y,
         ") (stroke (width 0.254) (type default)) (fill (type background)))\n");
  append(out, pins, "    )\n", "  )\n", ")\n");
  return out;
}

}  // namespace pinmorph
