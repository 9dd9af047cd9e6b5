// Models as broken readers might leave them: every number drawn from a pool
// of hostile values, every enum from its whole range and past it. Each
// picture must come out finite and well-formed (run under the sanitizers by
// scripts/test).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "pinmorph/parts/gallery.h"
#include "pinmorph/parts/render.h"
#include "render_xml.h"

namespace {

using namespace pinmorph::parts;

// Draws hostile model values from a seeded std::mt19937, so one seed replays the same draws with
// the same standard library.
class Hostile {
 public:
  explicit Hostile(unsigned seed) : rng_(seed) {}

  // The pool holds 20 values: signed zeros, tiny and huge magnitudes, infinities, NaN, a denormal
  // and angles near whole turns. pick runs from 0 to 23 inclusive, so 20 draws in 24 come from the
  // pool and 4 give a uniform value between -50 and 50.
  double number() {
    static const double pool[] = {0, -0.0, 1, -1, 0.5, 2.54, 1e-300, -1e-9, 1e5, 1e6 + 1,
                                  1e300, -1e300,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(), 359.999999, 360,
                                  -720, 45};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) + 3);
    std::size_t i = pick(rng_);
    if (i < std::size(pool)) return pool[i];
    return std::uniform_real_distribution<double>(-50, 50)(rng_);
  }
  Point point() { return {number(), number()}; }
  // Both bounds are inclusive: small(n) returns 0 to n.
  int small(int n) { return std::uniform_int_distribution<int>(0, n)(rng_); }
  // Casts a value from 0 to count + 2 to the enum.
  template <class E>
  E any(int count) {
    return static_cast<E>(small(count + 2));  // past the last value too
  }
  std::string text() {
    static const char* pool[] = {"", "1", "<&>", "\xFF", "\n", "a\nb\nc", "\xE9\x9B\xBB", "~"};
    // small(7) picks one of the eight entries: empty, markup characters, a lone high byte, line
    // breaks and a three-byte sequence.
    return pool[small(7)];
  }
  Polygon polygon() {
    Polygon p;
    // The polygon is closed half the time and gets 0 to 5 vertices. small(2) is nonzero two times
    // in three, so most vertices carry 0 in their second field and the rest carry a hostile
    // number.
    p.closed = small(1) == 0;
    for (int k = small(5); k > 0; --k) p.vertices.push_back({point(), small(2) ? 0 : number()});
    return p;
  }
  TextStyle style() {
    TextStyle s;
    s.size = number();
    s.rotation = number();
    s.mirrored = small(1);
    s.h_align = any<HAlign>(2);
    s.v_align = any<VAlign>(2);
    return s;
  }
  Graphic graphic() {
    Graphic g;
    // small(6) gives 0 to 6, so each of the seven shapes is equally likely, with the ellipse
    // coming from the default branch.
    switch (small(6)) {
      case 0: g.shape = Line{point(), point()}; break;
      case 1: g.shape = Arc{point(), point(), number()}; break;
      case 2: g.shape = Circle{point(), number()}; break;
      case 3: g.shape = Rect{point(), point(), number()}; break;
      case 4: g.shape = polygon(); break;
      case 5: g.shape = Bezier{point(), point(), point(), point()}; break;
      default: g.shape = Ellipse{point(), number(), number(), number(), number()}; break;
    }
    g.width = number();
    g.fill = any<Fill>(2);
    g.layer = any<Layer>(28);
    return g;
  }

 private:
  std::mt19937 rng_;
};

TEST(HostilePictures, AnyModelGivesFiniteWellFormedPictures) {
  Hostile h(20261212);
  Library lib;
  for (int i = 0; i < 60; ++i) {
    Footprint fp;
    fp.source_name = h.text() + std::to_string(i);
    for (int k = h.small(6); k > 0; --k) {
      Pad p;
      p.number = h.text();
      p.type = h.any<PadType>(2);
      p.shape = h.any<PadShape>(5);
      p.at = h.point();
      p.rotation = h.number();
      p.width = h.number();
      p.height = h.number();
      p.corner_ratio = h.number();
      p.chamfer_ratio = h.number();
      p.outline = h.polygon();
      p.shape_offset = h.point();
      // Half the pads get a drill, and the rest have none.
      if (h.small(1)) p.drill = Drill{h.number(), h.number(), h.small(1) == 1};
      p.bottom = h.small(1);
      fp.pads.push_back(p);
    }
    for (int k = h.small(6); k > 0; --k) fp.graphics.push_back(h.graphic());
    for (int k = h.small(3); k > 0; --k)
      fp.texts.push_back({h.text(), {{0, 99}}, h.point(), h.any<Layer>(28), h.style()});
    fp.reference.style = h.style();
    fp.reference.at = h.point();
    fp.keepouts.push_back({h.polygon()});
    lib.footprints.push_back(fp);

    Symbol s;
    s.source_name = h.text() + std::to_string(i);
    // Unit counts run from -1 to 3, so zero and a negative count both occur.
    s.unit_count = h.small(4) - 1;
    s.has_alternate_body_style = h.small(1);
    s.pin_name_offset = h.number();
    for (int k = h.small(6); k > 0; --k) {
      Pin p;
      p.name = h.text();
      // Overbar bounds run from 0 to 9 in either order, so the start may exceed the end or the
      // text's length.
      p.name_overbars = {{static_cast<std::size_t>(h.small(9)), static_cast<std::size_t>(h.small(9))}};
      p.number = h.text();
      p.at = h.point();
      p.angle = h.number();
      p.length = h.number();
      p.type = h.any<PinType>(11);
      p.shape = h.any<PinShape>(8);
      p.visible = h.small(1);
      p.unit = h.small(4) - 1;
      p.body_style = h.small(3) - 1;
      s.pins.push_back(p);
    }
    // Symbol graphics take units 0 to 3 and body styles 0 to 2.
    for (int k = h.small(4); k > 0; --k) s.graphics.push_back({h.graphic(), h.small(3), h.small(2)});
    s.value.style = h.style();
    lib.symbols.push_back(s);
  }

  // make_gallery gives an HTML page and a list of preview SVGs, and each preview is checked below.
  Gallery g = make_gallery(lib, {"hostile", "hostile.previews", ""});
  std::vector<std::string> documents{g.html};
  for (const PreviewFile& f : g.previews) {
    for (const char* bad : {"nan", "NaN", "inf"})
      EXPECT_EQ(f.svg.find(bad), std::string::npos) << f.name << " holds " << bad;
    render_test::ViewBox box = render_test::view_box(f.svg);
    // A view box must come out finite and non-empty even when every item was left out.
    EXPECT_TRUE(std::isfinite(box.width) && box.width > 0 && std::isfinite(box.height) &&
                box.height > 0)
        << f.name;
    documents.push_back(f.svg);
  }
  // The HTML page is checked for well-formedness together with every preview.
  EXPECT_TRUE(render_test::all_well_formed(documents));
}

}  // namespace
