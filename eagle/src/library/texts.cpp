/*
 * Reads EAGLE <text> elements into model texts and recognises placeholder texts. read_text checks
 * position and size, splits overbars out of the raw string, derives stroke thickness from ratio,
 * and leaves orientation to orient_text with the rotation, alignment, place and vertical mode.
 * placeholder_name and placeholder_fill let callers decide whether a raw text stands for something
 * the placed part fills in.
 */
#include "texts.h"

#include "pinmorph/text.h"

namespace eagle::library {

namespace parts = pinmorph::parts;

std::optional<ReadText> read_text(const Element& e, TextPlace place, VerticalText vertical) {
  note_unknown_attributes(e, {"x", "y", "size", "layer", "font", "ratio", "rot", "align",
                              "distance", "grouprefs", "locked"});
  std::optional<double> x = required_mm(e, "x"), y = required_mm(e, "y");
  std::optional<double> size = required_mm(e, "size");
  if (!x || !y || !size) return std::nullopt;
  if (*size <= 0) {
    e.left_out("size=" + quoted(e.get("size")) + " is not positive");
    return std::nullopt;
  }
  ReadText out;
  out.raw = utf8(e.node().text().get());
  DisplayText shown = display_text(out.raw);
  out.text.text = std::move(shown.text);
  out.text.overbars = std::move(shown.overbars);
  out.text.at = {*x, *y};

  parts::TextStyle& style = out.text.style;
  style.size = *size;
  double ratio = optional_number(e, "ratio", 8);
  if (ratio < 0 || ratio > 100) {
    e.approximated("ratio=" + quoted(e.get("ratio")) + " is not a percentage; 8 used");
    ratio = 8;
  }
  // Ratio is a percentage of the size: size 1.778 with the default 8 gives a thickness of 0.14224.
  style.thickness = *size * ratio / 100;

  Alignment align;
  // Without align, the default Alignment is kept; an unknown value also keeps it, with a note.
  if (e.has("align")) {
    if (std::optional<Alignment> a = parse_alignment(e.get("align")))
      align = *a;
    else
      e.approximated("align=" + quoted(e.get("align")) + " is unknown; bottom-left used");
  }
  orient_text(style, read_rotation(e), align, place, vertical);

  // Line spacing only matters for texts with more than one line. There, a distance other than the
  // default 50 is noted, since spacing is not changed.
  if (out.raw.find('\n') != std::string::npos && e.has("distance") &&
      optional_number(e, "distance", 50) != 50)
    e.approximated("distance=" + quoted(e.get("distance")) + ": the lines are spaced as usual");
  return out;
}

std::string placeholder_name(std::string_view raw) {
  // Returns empty unless the text is '>' followed by at least one character without white space.
  // ">value" gives "VALUE", while ">" and "> NAME" give empty. Only ASCII letters are upper-cased.
  if (raw.size() < 2 || raw[0] != '>') return {};
  for (char c : raw.substr(1))
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return {};
  std::string name(raw.substr(1));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

parts::TextFill placeholder_fill(std::string_view name, TextPlace place) {
  using parts::TextFill;
  struct Known {
    std::string_view name;
    TextFill fill;
    bool on_board;  // a board knows it too
  };
  // Entries with on_board false give None on a board: GATE is Unit in a schematic but None on a
  // board. Names match exactly, so callers pass the upper-cased name placeholder_name returns.
  static constexpr Known kKnown[] = {
      {"NAME", TextFill::Reference, true},
      {"PART", TextFill::Reference, true},
      {"VALUE", TextFill::Value, true},
      {"GATE", TextFill::Unit, false},
      {"SHEET", TextFill::SheetOfCount, false},
      {"SHEETNR", TextFill::SheetNumber, false},
      {"SHEETS", TextFill::SheetCount, false},
      {"SHEET_TOTAL", TextFill::SheetCount, false},
      {"SHEET_HEADLINE", TextFill::SheetTitle, true},
      {"DRAWING_NAME", TextFill::FileName, true},
      {"PROJECT_NAME", TextFill::ProjectName, true},
      {"LAST_DATE_TIME", TextFill::Date, true},
      {"PLOT_DATE_TIME", TextFill::PlotDate, true},
  };
  for (const Known& k : kKnown)
    if (k.name == name) return place == TextPlace::Board && !k.on_board ? TextFill::None : k.fill;
  return TextFill::None;
}

}  // namespace eagle::library
