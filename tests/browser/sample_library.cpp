// Writes the gallery of a synthetic library for the browser test: 3,000
// parts of every pad shape, symbols of several units, parts that failed,
// names with markup characters, quotes and non-ASCII text, descriptions and
// values to filter by, symbols linked to their footprints.
//
//   gallery_sample OUT_DIR
//
// writes OUT_DIR/sample.html, OUT_DIR/sample.previews/ and
// OUT_DIR/sample.parts.json: the names of the parts in page order with the
// further text the filter searches, for the test to work out what the
// filter must show.
#include <cstdio>
#include <string>

#include "pinmorph/fileio.h"
#include "pinmorph/parts/gallery.h"
#include "pinmorph/parts/names.h"
#include "pinmorph/text.h"

namespace {

using namespace pinmorph::parts;

// Used as source names for footprints and symbols 0 to 5, to test markup escaping, quotes,
// non-ASCII text and characters that are awkward in file names.
const char* const kOddNames[] = {
    "<script>alert(1)</script>", "R&D \"quoted\" 'single'", "Widerstand \xCE\xA9 \xC2\xB5",
    "\xE9\x9B\xBB\xE9\x98\xBB 0603",  "a/b:c*d?e#f%g",         "</figure><b>bold</b>",
};

std::string fp_source_name(int i) { return i < 6 ? kOddNames[i] : "FP-" + std::to_string(i); }

// Gives 1 to 12 pads. The shape index (i + k) % 6 puts every shape into the library, every third
// pad is through-hole with a drill, and rotation and width vary with i.
Footprint footprint(int i) {
  Footprint fp;
  fp.source_name = fp_source_name(i);
  const PadShape shapes[] = {PadShape::Circle, PadShape::Oval, PadShape::Rect,
                             PadShape::RoundRect, PadShape::Octagon, PadShape::Custom};
  int pads = 1 + i % 12;
  for (int k = 0; k < pads; ++k) {
    Pad p;
    p.number = std::to_string(k + 1);
    p.shape = shapes[(i + k) % 6];
    p.type = k % 3 == 0 ? PadType::ThroughHole : PadType::Smd;
    p.at = {2.54 * (k % 6), -2.54 * (k / 6)};
    p.rotation = 15.0 * (i % 7);
    p.width = 1.2 + 0.1 * (i % 5);
    p.height = 1.8;
    p.corner_ratio = 0.25;
    if (p.type == PadType::ThroughHole) p.drill = Drill{0.8, 0.8, false};
    if (p.shape == PadShape::Custom)
      p.outline.vertices = {{{-0.6, -0.9}, 0}, {{0.6, -0.9}, 90}, {{0.6, 0.9}, 0}, {{-0.6, 0.9}, 0}};
    fp.pads.push_back(p);
  }
  fp.graphics.push_back({Rect{{-1.5, 1.5}, {14.2, -7}, 0}, 0.12, Fill::None, Layer::SilkTop});
  fp.graphics.push_back({Arc{{-1, -6}, {1, -6}, 180}, 0.1, Fill::None, Layer::FabTop});
  // Worked: i = 1 gets the Ω text and i = 5 the through-hole text. Notes go on i % 10 == 3 and 4.
  if (i % 4 == 1) fp.description = i % 8 == 1 ? "chip package \xCE\xA9 reel" : "through-hole package";
  fp.reference.at = {6, 2.5};
  fp.value.at = {6, -8};
  if (i % 10 == 3) fp.log.notes.push_back({"<frame> at (1, 2)", "frames have no KiCad footprint item", false});
  if (i % 10 == 4) fp.log.notes.push_back({"text \"&amp;\"", "vector font replaced", true});
  return fp;
}

// Symbols with i % 9 == 0 have three units, and each unit adds a body rectangle and four pins. Pin
// numbers continue across units: unit 2 holds 5 to 8.
Symbol symbol(int i) {
  Symbol s;
  s.source_name = i < 6 ? kOddNames[i] : "SYM-" + std::to_string(i);
  s.reference.value = i % 2 ? "U" : "R";
  if (i % 3 == 0) s.description = "amplifier <fast> & \"low-noise\"";
  if (i % 5 == 0) s.value.value = "VAL-" + std::to_string(i);
  // Most symbols use a footprint of the library, some share one.
  if (i % 4 != 3) s.footprint = {fp_source_name(i % 7 == 0 ? 6 : i), "", true};
  s.reference.at = {0, 6};
  s.value.at = {0, -6};
  s.unit_count = i % 9 == 0 ? 3 : 1;
  s.has_alternate_body_style = i % 25 == 0;
  for (int u = 1; u <= s.unit_count; ++u) {
    s.graphics.push_back({{Rect{{-5, 5}, {5, -5}, 0}, 0.254, Fill::Background, Layer::FabTop}, u, 0});
    for (int k = 0; k < 4; ++k) {
      Pin p;
      p.name = k == 0 ? "RESET" : "IO" + std::to_string(k);
      // Covers all five characters of "RESET".
      if (k == 0) p.name_overbars = {{0, 5}};
      p.number = std::to_string((u - 1) * 4 + k + 1);
      p.at = {k < 2 ? -7.62 : 7.62, 2.54 - 2.54 * (k % 2)};
      p.angle = k < 2 ? 0 : 180;
      p.unit = u;
      p.shape = k == 1 ? PinShape::Clock : PinShape::Line;
      s.pins.push_back(p);
    }
  }
  if (i % 10 == 5) s.log.notes.push_back({"attribute <PART>", "no KiCad field", false});
  return s;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: gallery_sample OUT_DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  Library lib;
  lib.format = "synthetic";
  // 1800 footprints, 1120 symbols and 80 failures make the 3,000 parts.
  for (int i = 0; i < 1800; ++i) lib.footprints.push_back(footprint(i));
  for (int i = 0; i < 1120; ++i) lib.symbols.push_back(symbol(i));
  for (int i = 0; i < 80; ++i)
    lib.failures.push_back({i % 2 ? "symbol" : "footprint", "BROKEN-" + std::to_string(i) + " <&>",
                            "no pads and no graphics"});
  lib.notes.push_back({"layer 200", "no KiCad layer", false});
  // The name fields written to parts.json are read from here on; footprint() and symbol() leave
  // them unset.
  assign_names(lib, "sample");

  Gallery g = make_gallery(lib, {"sample <&> \xE2\x80\x94 test", "sample.previews", ""});
  // The directory must exist before the preview files are written into it.
  pinmorph::create_directories(pinmorph::join_path(dir, "sample.previews"));
  for (const PreviewFile& f : g.previews) {
    if (auto e = pinmorph::write_file(pinmorph::join_path(dir, "sample.previews/" + f.name), f.svg)) {
      std::fprintf(stderr, "%s\n", e->alternate().c_str());
      return 1;
    }
  }
  std::string names = "[";
  auto add = [&](std::string_view a, std::string_view b, std::string_view description = "",
                 std::string_view value = "") {
    // Puts a separator before every entry after the first; "[" alone has size 1.
    if (names.size() > 1) names += ",\n";
    std::string text(description);
    // The filter text is the description and the value joined by a space, or whichever of the two
    // is present.
    if (!value.empty()) pinmorph::append(text, text.empty() ? "" : " ", value);
    pinmorph::append(names, "[", json_string(a), ",", json_string(b), ",", json_string(text), "]");
  };
  for (const Footprint& fp : lib.footprints) add(fp.name, fp.source_name, fp.description);
  for (const Symbol& s : lib.symbols) add(s.name, s.source_name, s.description, s.value.value);
  // Failures have no separate name, so the source name fills both slots, and they have no filter
  // text.
  for (const Failure& f : lib.failures) add(f.source_name, f.source_name);
  names += "]\n";
  // These two writes fail with status 1 and no message, unlike the preview writes.
  if (auto e = pinmorph::write_file(pinmorph::join_path(dir, "sample.html"), g.html)) return 1;
  if (auto e = pinmorph::write_file(pinmorph::join_path(dir, "sample.parts.json"), names)) return 1;
  return 0;
}
