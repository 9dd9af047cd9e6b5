/*
 * Rotates points, measures distances, and turns the model's arcs, ellipses, polygons and rounded
 * rectangles into points. arc_geometry resolves an arc given by its ends and sweep into a centre
 * and radius. arc_points then rotates the start about that centre in equal steps, and flatten
 * calls arc_points for each curved polygon edge. step_count caps every curve at kMaxSteps pieces.
 * When an arc has no single circle, arc_points falls back to the straight chord, and rect_outline
 * draws sharp corners when the radius is not positive.
 */
#include "pinmorph/parts/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pinmorph::parts {

// fmod keeps the sign, so -90 gives -1 quarter and (-1 % 4 + 4) % 4 yields 3; 359 rounds to 4
// quarters, which wraps to 0.
int quarter_turns(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  const double quarters = std::round(std::fmod(degrees, 360.0) / 90);
  return (static_cast<int>(quarters) % 4 + 4) % 4;
}

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// No curve is cut into more pieces than this, whatever its sweep and step:
// output stays proportional to the input.
constexpr double kMaxSteps = 1024;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// How many equal steps cover `sweep` degrees with none wider than `max_step`.
int step_count(double sweep, double max_step) {
  // Written as a negation so that a NaN step also gives a single step.
  if (!(max_step > 0)) return 1;
  // For example, a sweep of 100 with a step of 30 gives ceil(3.33) = 4 steps of 25 degrees.
  const double n = std::ceil(std::abs(sweep) / max_step);
  return static_cast<int>(std::clamp(n, 1.0, kMaxSteps));
}

}  // namespace

Point rotate(Point p, Point center, double degrees) {
  const double c = std::cos(degrees * kDegree);
  const double s = std::sin(degrees * kDegree);
  const double dx = p.x - center.x;
  const double dy = p.y - center.y;
  return {center.x + dx * c - dy * s, center.y + dx * s + dy * c};
}

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

std::optional<ArcGeometry> arc_geometry(Point start, Point end, double sweep) {
  if (!finite(start) || !finite(end) || !std::isfinite(sweep)) return std::nullopt;
  if (sweep == 0 || std::abs(sweep) >= 360) return std::nullopt;
  const double chord = distance(start, end);
  if (!(chord > 0)) return std::nullopt;
  // The centre lies on the chord's perpendicular bisector, left of the
  // chord (walking from start to end) for a counter-clockwise turn of less
  // than half a circle, right of it for more.
  const Point half{(start.x + end.x) / 2, (start.y + end.y) / 2};
  const Point left{-(end.y - start.y) / chord, (end.x - start.x) / chord};
  // Distance from the chord's midpoint to the centre. A chord of 2 at 90 degrees puts the centre
  // 1/tan(45) = 1 to the left; at 180 it lies on the midpoint. A negative or reflex sweep makes
  // the tangent negative, moving the centre to the right.
  const double along = chord / 2 / std::tan(sweep * kDegree / 2);
  ArcGeometry arc;
  arc.center = {half.x + left.x * along, half.y + left.y * along};
  arc.radius = distance(arc.center, start);
  arc.mid = rotate(start, arc.center, sweep / 2);
  if (!finite(arc.center) || !finite(arc.mid) || !std::isfinite(arc.radius)) return std::nullopt;
  return arc;
}

std::vector<Point> arc_points(Point start, Point end, double sweep, double max_step_degrees) {
  const std::optional<ArcGeometry> arc = arc_geometry(start, end, sweep);
  if (!arc) return {start, end};
  const int n = step_count(sweep, max_step_degrees);
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(n) + 1);
  points.push_back(start);
  // Each point is rotated from `start` rather than from the previous point, so rounding does not
  // build up. `end` is appended as given, so the last point matches exactly.
  for (int i = 1; i < n; ++i) points.push_back(rotate(start, arc->center, sweep * i / n));
  points.push_back(end);
  return points;
}

std::vector<Point> ellipse_points(const Ellipse& e, double max_step_degrees) {
  const double sweep = std::isfinite(e.sweep) ? std::clamp(e.sweep, -360.0, 360.0) : 360.0;
  const double from = std::isfinite(e.start_angle) ? e.start_angle : 0.0;
  const int n = step_count(sweep, max_step_degrees);
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double t = (from + sweep * i / n) * kDegree;
    points.push_back({e.center.x + e.radius_x * std::cos(t), e.center.y + e.radius_y * std::sin(t)});
  }
  // cos and sin of 360 degrees do not exactly reproduce the start, so a whole ellipse is closed by
  // copying the first point.
  if (std::abs(sweep) == 360) points.back() = points.front();
  return points;
}

std::vector<Point> flatten(const Polygon& polygon, double max_step_degrees) {
  const std::vector<Vertex>& v = polygon.vertices;
  std::vector<Point> points;
  points.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    points.push_back(v[i].at);
    // The last vertex of a closed polygon with at least two vertices has an edge back to v[0]; a
    // single vertex has no edge.
    const bool has_next = i + 1 < v.size() || (polygon.closed && v.size() > 1);
    if (v[i].curve == 0 || !has_next) continue;
    const std::vector<Point> arc =
        arc_points(v[i].at, v[(i + 1) % v.size()].at, v[i].curve, max_step_degrees);
    // The arc's first point was just pushed, and its last is the next vertex, which comes in the
    // next iteration or, for the closing edge, is deliberately not repeated.
    points.insert(points.end(), arc.begin() + 1, arc.end() - 1);
  }
  return points;
}

Polygon rect_outline(const Rect& rect) {
  const double x0 = std::min(rect.a.x, rect.b.x), x1 = std::max(rect.a.x, rect.b.x);
  const double y0 = std::min(rect.a.y, rect.b.y), y1 = std::max(rect.a.y, rect.b.y);
  // For example, a 4 by 2 rectangle with radius 3 gets r = 1.
  const double r = std::min(rect.corner_radius, std::min(x1 - x0, y1 - y0) / 2);
  Polygon outline;
  if (!(r > 0)) {
    outline.vertices = {{{x0, y0}, 0}, {{x1, y0}, 0}, {{x1, y1}, 0}, {{x0, y1}, 0}};
    return outline;
  }
  const Vertex corners[] = {
      {{x0 + r, y0}, 0}, {{x1 - r, y0}, 90}, {{x1, y0 + r}, 0}, {{x1, y1 - r}, 90},
      {{x1 - r, y1}, 0}, {{x0 + r, y1}, 90}, {{x0, y1 - r}, 0}, {{x0, y0 + r}, 90},
  };
  // A straight side shrinks to nothing when the radius is half of it.
  for (std::size_t i = 0; i < 8; ++i) {
    const Vertex& next = corners[(i + 1) % 8];
    // In that 4 by 2 case, y0 + 1 equals y1 - 1 on both short sides, so those two straight
    // vertices are dropped, leaving 6.
    if (corners[i].curve == 0 && corners[i].at == next.at) continue;
    outline.vertices.push_back(corners[i]);
  }
  return outline;
}

}  // namespace pinmorph::parts
