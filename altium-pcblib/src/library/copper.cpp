// Copper drawn beside the pads: fills, regions, tracks and arcs on a copper
// layer belong to no net on a board unless they are part of a pad. Each one
// that touches pads of one number becomes a copper-only pad of that number
// (its outline as the pad's shape); one that touches none, or pads of
// several numbers, stays a drawing and is noted.
//
// "Touches" is decided on the shapes themselves, curves followed in steps:
// the two outlines cross or meet, or one lies inside the other.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "geometry.h"
#include "primitives.h"

namespace altium_pcblib::library {

namespace {

using pinmorph::parts::Graphic;
using pinmorph::parts::Layer;
using pinmorph::parts::Pad;
using pinmorph::parts::PadShape;
using pinmorph::parts::PadType;
using pinmorph::parts::Point;
using pinmorph::parts::Polygon;

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
// Curves are followed in steps of at most this many degrees.
constexpr double kStepDegrees = 10;
// Outlines this close (mm) meet: below a step of the source's coordinates.
constexpr double kMeet = 1e-6;
// Comparisons allowed per pad, copper item and outline point: the test is
// quadratic, and a hostile footprint must not make it so.
constexpr std::size_t kWorkPerItem = 2048;
// A note names at most this many of the pads a drawing touches.
constexpr std::size_t kNamedPads = 4;

struct Box {
  Point lo, hi;
  bool overlaps(const Box& o) const {
    return lo.x <= o.hi.x + kMeet && o.lo.x <= hi.x + kMeet && lo.y <= o.hi.y + kMeet &&
           o.lo.y <= hi.y + kMeet;
  }
};

// A shape's outline as points, and the box around them.
struct Flat {
  std::vector<Point> points;
  Box box;
};

// The points of the arc from `a` to `b` turning `sweep` degrees between
// its ends; none when the arc has no single circle.
void arc_points(Point a, Point b, double sweep, std::vector<Point>& out) {
  const double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
  const double s = std::clamp(sweep, -360.0, 360.0) * kRadiansPerDegree;
  if (chord == 0 || !std::isfinite(s) || std::fabs(std::sin(s / 2)) < 1e-12) return;
  // The centre lies off the chord's middle along its left normal.
  const double k = 1 / (2 * std::tan(s / 2));
  const Point c{(a.x + b.x) / 2 - dy * k, (a.y + b.y) / 2 + dx * k};
  const double r = std::hypot(a.x - c.x, a.y - c.y);
  const double start = std::atan2(a.y - c.y, a.x - c.x);
  const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / kStepDegrees)));
  for (int i = 1; i < steps; ++i) {
    const double t = start + s * i / steps;
    out.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
}

Flat flatten(const Polygon& polygon) {
  Flat f;
  const auto& v = polygon.vertices;
  for (std::size_t i = 0; i < v.size(); ++i) {
    f.points.push_back(v[i].at);
    if (v[i].curve != 0) arc_points(v[i].at, v[(i + 1) % v.size()].at, v[i].curve, f.points);
  }
  if (f.points.empty()) return f;
  f.box = {f.points.front(), f.points.front()};
  for (Point p : f.points) {
    f.box.lo = {std::min(f.box.lo.x, p.x), std::min(f.box.lo.y, p.y)};
    f.box.hi = {std::max(f.box.hi.x, p.x), std::max(f.box.hi.y, p.y)};
  }
  return f;
}

double cross(Point o, Point a, Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double point_segment_distance(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool segments_meet(Point a, Point b, Point c, Point d) {
  const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  return point_segment_distance(c, a, b) <= kMeet || point_segment_distance(d, a, b) <= kMeet ||
         point_segment_distance(a, c, d) <= kMeet || point_segment_distance(b, c, d) <= kMeet;
}

// Even-odd rule.
bool inside(Point p, const std::vector<Point>& poly) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      in = !in;
  }
  return in;
}

// Whether the areas inside `a` and `b` share a point; `work` counts the
// comparisons made. Nothing when they would take it beyond `budget`.
std::optional<bool> touches(const Flat& a, const Flat& b, std::size_t& work,
                            std::size_t budget) {
  ++work;
  if (a.points.empty() || b.points.empty() || !a.box.overlaps(b.box)) return false;
  const std::size_t n = a.points.size(), m = b.points.size();
  work += n * m + n + m;
  if (work > budget) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i) {
    const Point p = a.points[i], q = a.points[(i + 1) % n];
    for (std::size_t j = 0; j < m; ++j)
      if (segments_meet(p, q, b.points[j], b.points[(j + 1) % m])) return true;
  }
  return inside(a.points.front(), b.points) || inside(b.points.front(), a.points);
}

// The copper area of a drawing, or nothing for one that covers none (an
// unfilled outline, a circle, a curve).
std::optional<Polygon> copper_area(const Graphic& g) {
  if (const auto* poly = std::get_if<Polygon>(&g.shape)) {
    if (!poly->closed || poly->vertices.size() < 3) return std::nullopt;
    if (g.fill == pinmorph::parts::Fill::None) return std::nullopt;
    return *poly;
  }
  if (const auto* r = std::get_if<pinmorph::parts::Rect>(&g.shape)) {
    if (g.fill == pinmorph::parts::Fill::None) return std::nullopt;
    Pad box;
    box.width = std::fabs(r->b.x - r->a.x);
    box.height = std::fabs(r->b.y - r->a.y);
    return placed(pad_outline(box), 0, {(r->a.x + r->b.x) / 2, (r->a.y + r->b.y) / 2});
  }
  if (g.width <= 0) return std::nullopt;
  if (const auto* l = std::get_if<pinmorph::parts::Line>(&g.shape))
    return stroked_line(l->start, l->end, g.width);
  if (const auto* arc = std::get_if<pinmorph::parts::Arc>(&g.shape)) {
    std::vector<Point> points;
    arc_points(arc->start, arc->end, arc->sweep, points);
    if (points.empty()) return stroked_line(arc->start, arc->end, g.width);
    // The circle again, from the start, the end and a point between.
    const Point a = arc->start, b = points[points.size() / 2], c = arc->end;
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-12) return stroked_line(a, c, g.width);
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const Point center{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                       (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    const double radius = std::hypot(a.x - center.x, a.y - center.y);
    const double start = std::atan2(a.y - center.y, a.x - center.x) / kRadiansPerDegree;
    return stroked_arc(center, radius, start, arc->sweep, g.width);
  }
  return std::nullopt;
}

std::string kind_of(const Graphic& g) {
  if (std::holds_alternative<pinmorph::parts::Line>(g.shape)) return "copper track";
  if (std::holds_alternative<pinmorph::parts::Arc>(g.shape)) return "copper arc";
  return "copper area";
}

// Whether the pad has copper on the side of `layer`.
bool on_side(const Pad& pad, Layer layer) {
  if (pad.type == PadType::NonPlatedHole) return false;
  if (pad.type == PadType::ThroughHole) return true;
  return pad.bottom == (layer == Layer::CopperBottom);
}

// The centre of the pad's copper: inside it whatever its shape.
Point copper_centre(const Pad& pad) {
  if (pad.shape == PadShape::Custom) return pad.at;
  const Point offset = rotated(pad.shape_offset, pad.rotation);
  return {pad.at.x + offset.x, pad.at.y + offset.y};
}

// A point inside the outline, as near `near` as a few horizontal cuts find:
// KiCad joins a custom pad's anchor to its outline and takes only a pad
// whose copper is one piece, so the anchor must lie inside. `near` when no
// cut finds one.
Point interior_point(const Flat& f, Point near) {
  const double lo = f.box.lo.y, hi = f.box.hi.y;
  const double cuts[] = {near.y, (lo + hi) / 2, lo + (hi - lo) / 4, hi - (hi - lo) / 4};
  const std::size_t n = f.points.size();
  for (double y : cuts) {
    if (!(y > lo && y < hi)) continue;
    std::vector<double> xs;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const Point a = f.points[i], b = f.points[j];
      if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    std::optional<Point> best;
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      if (!(xs[k + 1] > xs[k])) continue;
      const double x = near.x > xs[k] && near.x < xs[k + 1] ? near.x : (xs[k] + xs[k + 1]) / 2;
      if (!best || std::fabs(x - near.x) < std::fabs(best->x - near.x)) best = Point{x, y};
    }
    if (best) return *best;
  }
  return near;
}

// A copper-only pad of `number` covering `area`, anchored at `anchor`.
Pad copper_pad(const std::string& number, const Polygon& area, const Flat& flat, Point anchor,
               Layer layer) {
  Pad pad;
  pad.number = number;
  pad.type = PadType::Smd;
  pad.shape = PadShape::Custom;
  pad.at = anchor;
  // A shape of two curved edges (a dot, a ring) is not an outline KiCad
  // takes: its points are.
  Polygon outline = area;
  if (outline.vertices.size() < 3) {
    outline.vertices.clear();
    for (Point p : flat.points) outline.vertices.push_back({p, 0});
  }
  pad.outline = placed(std::move(outline), 0, {-anchor.x, -anchor.y});
  pad.width = flat.box.hi.x - flat.box.lo.x;
  pad.height = flat.box.hi.y - flat.box.lo.y;
  pad.bottom = layer == Layer::CopperBottom;
  pad.mask = false;
  pad.paste = false;
  return pad;
}

}  // namespace

void join_copper_to_pads(FootprintContext& ctx) {
  pinmorph::parts::Footprint& fp = ctx.fp;
  std::vector<Flat> pad_shapes;
  pad_shapes.reserve(fp.pads.size());
  std::size_t budget = 0;
  for (const Pad& pad : fp.pads) {
    Polygon outline = pad_outline(pad);
    if (pad.shape != PadShape::Custom) outline = placed(std::move(outline), 0, pad.shape_offset);
    pad_shapes.push_back(flatten(placed(std::move(outline), pad.rotation, pad.at)));
    budget += kWorkPerItem * (1 + pad_shapes.back().points.size());
  }
  std::vector<std::pair<std::size_t, Flat>> copper;  // graphic index, outline
  std::vector<Polygon> areas;
  for (std::size_t i = 0; i < fp.graphics.size(); ++i) {
    const Graphic& g = fp.graphics[i];
    if (g.layer != Layer::CopperTop && g.layer != Layer::CopperBottom) continue;
    std::optional<Polygon> area = copper_area(g);
    if (!area) continue;
    copper.emplace_back(i, flatten(*area));
    budget += kWorkPerItem * (1 + copper.back().second.points.size());
    areas.push_back(std::move(*area));
  }
  if (copper.empty()) return;

  std::size_t work = 0;
  std::vector<bool> joined(fp.graphics.size(), false);
  std::vector<Pad> added;
  for (std::size_t c = 0; c < copper.size(); ++c) {
    const auto& [index, flat] = copper[c];
    const Graphic& g = fp.graphics[index];
    const std::string item = kind_of(g) + " at " +
                             point_text(flat.points.empty() ? Point{} : flat.points.front()) +
                             (g.layer == Layer::CopperBottom ? " on the bottom" : "");
    std::set<std::string> numbers;
    std::optional<std::size_t> first;
    bool checked = true;
    for (std::size_t p = 0; p < fp.pads.size() && checked; ++p) {
      const Pad& pad = fp.pads[p];
      if (pad.number.empty() || !on_side(pad, g.layer)) continue;
      const std::optional<bool> touching = touches(flat, pad_shapes[p], work, budget);
      checked = touching.has_value();
      if (!touching.value_or(false)) continue;
      numbers.insert(pad.number);
      if (!first) first = p;
    }
    if (!checked) {
      ctx.note(item, "not compared with the pads (the footprint has too many items to "
                     "compare): a drawing that belongs to no net",
               true);
      continue;
    }
    if (numbers.empty()) {
      ctx.note(item, "touches no pad: a drawing on the copper layer that belongs to no net", true);
      continue;
    }
    if (numbers.size() > 1) {
      std::string list;
      std::size_t named = 0;
      for (const std::string& n : numbers) {
        if (named++ == kNamedPads) break;
        list += (list.empty() ? "" : ", ") + n;
      }
      if (numbers.size() > kNamedPads)
        list += " and " + std::to_string(numbers.size() - kNamedPads) + " more";
      ctx.note(item, "touches pads " + list +
                         ": a drawing that belongs to no net, as joining it to one pad would "
                         "join their nets",
               true);
      continue;
    }
    added.push_back(copper_pad(*numbers.begin(), areas[c], flat,
                               interior_point(flat, copper_centre(fp.pads[*first])), g.layer));
    joined[index] = true;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < fp.graphics.size(); ++i)
    if (!joined[i]) {
      if (kept != i) fp.graphics[kept] = std::move(fp.graphics[i]);
      ++kept;
    }
  fp.graphics.resize(kept);
  for (Pad& pad : added) fp.pads.push_back(std::move(pad));
}

}  // namespace altium_pcblib::library
