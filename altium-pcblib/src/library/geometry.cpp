/*
 * Builds footprint shapes as polygons whose vertices each carry a curve: the arc's sweep in
 * degrees to the next vertex, 0 for a straight edge. cornered_rect is the common builder for every
 * pad shape except custom outlines, and stroked_line and stroked_arc build the areas that stroked
 * lines and arcs cover. placed then turns a shape about the origin and moves it. Angles pass
 * through normalized_angle, and quarter turns take an exact path so that coordinates stay exact.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pinmorph/numbers.h"

namespace altium_pcblib::library {

namespace {

using pinmorph::parts::Point;
using pinmorph::parts::Polygon;
using pinmorph::parts::Vertex;

constexpr double kDegree = std::numbers::pi / 180;

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }

Point polar(Point center, double radius, double degrees) {
  return {center.x + radius * std::cos(degrees * kDegree),
          center.y + radius * std::sin(degrees * kDegree)};
}

std::string number_text(double v) {
  // Rounds to 4 decimals, so 1.23456 becomes 1.2346; -0.00001 becomes -0, which equals 0 and is
  // replaced by a plain 0.
  double r = std::round(v * 1e4) / 1e4;
  if (r == 0) r = 0;  // no "-0"
  return pinmorph::shortest(r);
}

// A rectangle w x h centred on the origin whose corners are cut by `cut`
// (straight) or rounded by `radius` (arcs); counter-clockwise from the
// right edge's lower end.
Polygon cornered_rect(double w, double h, double cut, double radius) {
  const double x = w / 2, y = h / 2;
  Polygon out;
  // Only one of cut and radius is non-zero in the shown callers, so c is the size of that corner;
  // a rounded corner is a quarter arc (90).
  const double c = std::max(cut, radius);
  const double curve = radius > 0 ? 90 : 0;
  if (c <= 0) {
    out.vertices = {{{x, -y}, 0}, {{x, y}, 0}, {{-x, y}, 0}, {{-x, -y}, 0}};
    return out;
  }
  // Each side runs between the corner cuts; each corner joins two sides.
  out.vertices = {
      {{x, -y + c}, 0},     {{x, y - c}, curve},  {{x - c, y}, 0},   {{-x + c, y}, curve},
      {{-x, y - c}, 0},     {{-x, -y + c}, curve}, {{-x + c, -y}, 0}, {{x - c, -y}, curve},
  };
  // Drop the zero-length sides a full rounding leaves.
  std::vector<Vertex> kept;
  for (std::size_t i = 0; i < out.vertices.size(); ++i) {
    const Vertex& v = out.vertices[i];
    const Vertex& next = out.vertices[(i + 1) % out.vertices.size()];
    // A full rounding makes a side's two ends meet. For an oval 4 x 2 with radius 1, the right
    // side runs from (2,0) to (2,0) and its start is dropped, while the 2-long top and bottom
    // sides stay. Arc starts are never dropped.
    if (v.curve == 0 && v.at == next.at) continue;
    kept.push_back(v);
  }
  out.vertices = std::move(kept);
  return out;
}

}  // namespace

Point rotated(Point p, double degrees) {
  if (degrees == 0) return p;
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  if (is_right_angle(degrees)) {
    // Exact quarter turns keep coordinates exact.
    const int q = static_cast<int>(std::lround(normalized_angle(degrees) / 90)) % 4;
    switch (q) {
      case 0: return p;
      case 1: return {-p.y, p.x};
      case 2: return {-p.x, -p.y};
      default: return {p.y, -p.x};
    }
  }
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

double normalized_angle(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360;
  // Adding 360 to a tiny negative remainder can round up to exactly 360, so it is taken off again.
  if (a >= 360) a -= 360;
  return a;
}

bool is_right_angle(double degrees) {
  const double a = normalized_angle(degrees);
  const double q = std::round(a / 90) * 90;
  return std::fabs(a - q) < 1e-6;
}

Polygon pad_outline(const pinmorph::parts::Pad& pad) {
  using pinmorph::parts::PadShape;
  const double w = pad.width, h = pad.height, small = std::min(w, h);
  switch (pad.shape) {
    case PadShape::Circle:
      // Uses the smaller side both ways: a square with radius half its side, which gives four
      // 90-degree arcs.
      return cornered_rect(small, small, 0, small / 2);
    case PadShape::Oval:
      return cornered_rect(w, h, 0, small / 2);
    case PadShape::RoundRect:
      return cornered_rect(w, h, 0, std::clamp(pad.corner_ratio, 0.0, 0.5) * small);
    case PadShape::Octagon: {
      // The default cut of 1 - sqrt2/2 (about 0.293 of the smaller side) makes a square pad a
      // regular octagon. Clamping to 0.5 keeps the cuts from crossing.
      const double ratio = pad.chamfer_ratio > 0 ? pad.chamfer_ratio : 1 - std::numbers::sqrt2 / 2;
      return cornered_rect(w, h, std::clamp(ratio, 0.0, 0.5) * small, 0);
    }
    case PadShape::Custom:
      return pad.outline;
    case PadShape::Rect:
      break;
  }
  // Reached for Rect and for any shape value the switch does not list.
  return cornered_rect(w, h, 0, 0);
}

Polygon placed(Polygon polygon, double degrees, Point offset) {
  for (Vertex& v : polygon.vertices) v.at = add(rotated(v.at, degrees), offset);
  return polygon;
}

Polygon stroked_line(Point a, Point b, double width) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  const double r = width / 2;
  Polygon out;
  if (length == 0) {
    out.vertices = {{{a.x + r, a.y}, 180}, {{a.x - r, a.y}, 180}};
    return out;
  }
  // The unit normal to the left of a -> b.
  const Point n{-dy / length * r, dx / length * r};
  // For a=(0,0), b=(2,0) and width 1, n=(0,0.5). The outline runs (0,-0.5) to (2,-0.5), makes a
  // half circle to (2,0.5), then goes back to (0,0.5) and makes a half circle home.
  out.vertices = {{{a.x - n.x, a.y - n.y}, 0},
                  {{b.x - n.x, b.y - n.y}, 180},
                  {{b.x + n.x, b.y + n.y}, 0},
                  {{a.x + n.x, a.y + n.y}, 180}};
  return out;
}

Polygon stroked_arc(Point center, double radius, double start_angle, double sweep,
                    double width) {
  const double r = width / 2;
  const double end_angle = start_angle + sweep;
  Polygon out;
  // When radius <= r the inner radius is zero or less, so no hole is left.
  if (std::fabs(sweep) >= 360 || radius <= r) {
    // A whole ring, or an arc whose inner edge closes up: its outer circle.
    const double outer = radius + r;
    out.vertices = {{polar(center, outer, 0), 180}, {polar(center, outer, 180), 180}};
    return out;
  }
  // Outer arc along the sweep, round end, inner arc back, round end.
  const double turn = sweep > 0 ? 180 : -180;
  out.vertices = {{polar(center, radius + r, start_angle), sweep},
                  {polar(center, radius + r, end_angle), turn},
                  {polar(center, radius - r, end_angle), -sweep},
                  {polar(center, radius - r, start_angle), turn}};
  return out;
}

std::string point_text(Point p) { return "(" + number_text(p.x) + ", " + number_text(p.y) + ")"; }

}  // namespace altium_pcblib::library
