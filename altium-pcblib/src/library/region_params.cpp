/*
 * Reads a shape-based region's exact outline from its parameter map in two passes. The first reads
 * every vertex as a length; the second gives each vertex whose KIND is 1 a signed sweep for the
 * arc to the next vertex. The arc's direction comes from matching the points at its start and end
 * angles against those two vertices. Any missing or unreadable key fails the whole outline.
 */
#include "region_params.h"

#include <cmath>
#include <numbers>
#include <string>

#include "geometry.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace altium_pcblib::library {

namespace {

using pinmorph::parts::Point;
using pinmorph::parts::Polygon;

std::optional<double> length_of(const Params& params, const std::string& key) {
  return parse_length(param(params, key));
}

std::optional<double> number_of(const Params& params, const std::string& key) {
  // Unlike length_of, this reads a bare number with no unit; the SA and EA angles are in degrees.
  std::optional<double> v = pinmorph::parse_float(pinmorph::trim_white_space(param(params, key)));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point point_at_angle(Point c, double r, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

}  // namespace

std::optional<Polygon> shape_based_outline(const Params& params) {
  if (pinmorph::ascii_lower(param(params, "ISSHAPEBASED")) != "true") return std::nullopt;
  const std::optional<std::int64_t> count =
      pinmorph::parse_i64(param(params, "MAINCONTOURVERTEXCOUNT"));
  // Every vertex takes at least its two coordinates' keys.
  if (!count || *count < 3 || static_cast<std::size_t>(*count) > params.size() / 2)
    return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(*count);
  Polygon out;
  out.vertices.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    const std::optional<double> x = length_of(params, "VX" + k), y = length_of(params, "VY" + k);
    if (!x || !y) return std::nullopt;
    out.vertices[i].at = {*x, *y};
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    if (param(params, "KIND" + k) != "1") continue;
    const std::optional<double> cx = length_of(params, "CX" + k), cy = length_of(params, "CY" + k);
    const std::optional<double> r = length_of(params, "R" + k);
    const std::optional<double> sa = number_of(params, "SA" + k), ea = number_of(params, "EA" + k);
    if (!cx || !cy || !r || !sa || !ea || *r <= 0) return std::nullopt;
    const Point c{*cx, *cy};
    // The last vertex's arc wraps around to vertex 0.
    const Point from = out.vertices[i].at, to = out.vertices[(i + 1) % n].at;
    double sweep = normalized_angle(*ea - *sa);
    // Equal angles mean a full circle.
    if (sweep == 0) sweep = 360;
    // The arc runs from the start angle to the end angle; the outline may
    // walk it either way.
    const double tolerance = std::max(1e-4, *r * 1e-3);
    // The tolerance is 0.1% of the radius, at least 1e-4 mm: r = 0.5 gives 5e-4 mm.
    const bool forward = distance(point_at_angle(c, *r, *sa), from) <= tolerance &&
                         distance(point_at_angle(c, *r, *ea), to) <= tolerance;
    const bool backward = distance(point_at_angle(c, *r, *ea), from) <= tolerance &&
                          distance(point_at_angle(c, *r, *sa), to) <= tolerance;
    // A full circle passes even when both or neither direction matches, since its end points
    // coincide.
    if (forward == backward && sweep != 360) return std::nullopt;
    // A forward walk keeps the sweep positive and a backward one negates it: with SA 0 and EA 90,
    // going from the 90° point to the 0° point stores -90.
    out.vertices[i].curve = forward ? sweep : -sweep;
  }
  return out;
}

}  // namespace altium_pcblib::library
