// Models no sane reader makes, which the writers must still turn into text
// KiCad can read: no "nan" or "inf", balanced lists, bounded size.
#include <gtest/gtest.h>

#include <limits>

#include "every_item.h"
#include "pinmorph/parts/kicad.h"

namespace {

using namespace pinmorph::parts;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every list closes, counting outside quoted strings only.
bool balanced(const std::string& text) {
  // Depth counts open lists; a close with none open drives it below zero and fails at once.
  long depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A backslash skips the next character, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth < 0) {
      return false;
    }
  }
  return depth == 0 && !quoted;
}

// The search covers the whole text, quoted names included, so any of these substrings anywhere
// fails the check.
void expect_readable(const std::string& text, const std::string& what) {
  EXPECT_TRUE(balanced(text)) << what;
  for (const char* bad : {"nan", "NaN", "inf"})
    EXPECT_EQ(text.find(bad), std::string::npos) << what << " holds " << bad;
}

// Offsetting the index by two pairs different values in x and y: i = 0 gives (NaN, -inf), i = 1
// gives (inf, 1e300), i = 3 gives (1e300, NaN).
Point bad_point(int i) {
  const double values[] = {kNan, kInf, -kInf, 1e300, -0.0};
  return {values[i % 5], values[(i + 2) % 5]};
}

TEST(KicadExtremes, NonFiniteAndHugeValuesNeverReachTheText) {
  Footprint fp = parts_fixture::every_item_footprint();
  Symbol sym = parts_fixture::every_item_symbol();
  // Every bad_point call below shares this counter, so successive points cycle through the table.
  int i = 0;
  for (Pad& pad : fp.pads) {
    pad.at = bad_point(i++);
    pad.rotation = kNan;
    pad.width = kInf;
    pad.height = kNan;
    pad.corner_ratio = kNan;
    pad.chamfer_ratio = kInf;
    pad.shape_offset = bad_point(i++);
    pad.mask_margin = kNan;
    if (pad.drill) pad.drill->width = kNan;
  }
  // Visits whichever shape the graphic holds and spoils one field of that type, besides the stroke
  // width common to all.
  auto spoil = [&](Graphic& g) {
    g.width = kNan;
    std::visit(
        [&](auto& shape) {
          using T = std::decay_t<decltype(shape)>;
          if constexpr (std::is_same_v<T, Line>) shape.end = bad_point(i++);
          if constexpr (std::is_same_v<T, Arc>) shape.sweep = kNan;
          if constexpr (std::is_same_v<T, Circle>) shape.radius = kInf;
          if constexpr (std::is_same_v<T, Rect>) shape.corner_radius = kInf;
          if constexpr (std::is_same_v<T, Polygon>)
            for (Vertex& v : shape.vertices) v.curve = kNan;
          if constexpr (std::is_same_v<T, Bezier>) shape.p1 = bad_point(i++);
          if constexpr (std::is_same_v<T, Ellipse>) {
            shape.sweep = kInf;
            shape.start_angle = kNan;
          }
        },
        g.shape);
  };
  for (Graphic& g : fp.graphics) spoil(g);
  for (SymbolGraphic& g : sym.graphics) spoil(g.graphic);
  // In order: size NaN, thickness infinity, rotation NaN.
  for (Text& t : fp.texts) t.style = {kNan, kInf, kNan, false, false, false, {}, {}, {}};
  for (SymbolText& t : sym.texts)
    t.text.style = {kInf, kNan, -kInf, false, false, false, {}, {}, {}};
  // Relies on each fixture keepout outline having at least two vertices.
  for (Keepout& k : fp.keepouts) k.outline.vertices[1].curve = kInf;
  for (Pin& pin : sym.pins) {
    pin.angle = kNan;
    pin.length = kInf;
    pin.at = bad_point(i++);
  }
  sym.pin_name_offset = kNan;
  sym.reference.style.rotation = kInf;
  sym.unit_count = -5;

  expect_readable(kicad_footprint(fp), "footprint");
  Library lib;
  lib.symbols.push_back(sym);
  expect_readable(kicad_symbol_library(lib), "symbol library");
}

// A 1e12 degree elliptic sweep and a nearly whole arc whose ends are 1e-300 apart are each
// repeated a hundred times. Keeping 200 items under 2,000,000 bytes leaves about 10 KB each.
TEST(KicadExtremes, OutputGrowsWithTheModelNotWithItsNumbers) {
  // Sweeps, radii and step counts are all bounded per item.
  Footprint fp;
  fp.name = "F";
  for (int i = 0; i < 100; ++i) {
    fp.graphics.push_back({.shape = Ellipse{{0, 0}, 1e6, 1, 0, 1e12}, .width = 0,
                           .fill = Fill::None, .layer = Layer::SilkTop});
    fp.graphics.push_back({.shape = Arc{{0, 0}, {1e-300, 0}, 359.999}, .width = 0,
                           .fill = Fill::None, .layer = Layer::SilkTop});
  }
  const std::string text = kicad_footprint(fp);
  EXPECT_LT(text.size(), 2'000'000u);
  expect_readable(text, "footprint");
}

}  // namespace
