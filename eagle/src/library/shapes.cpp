/*
 * Reads EAGLE's drawing elements (wire, circle, rectangle, polygon, frame) into model graphics,
 * and turns a graphic into the area it covers. Each reader notes unknown attributes and requires
 * its coordinates. It returns nullopt when a required value is missing or the shape is degenerate,
 * and notes what it draws only approximately. Widths and radii go through size_attr, two-corner
 * elements through read_corners. covered_area builds closed polygons from strokes: line_band and
 * arc_band for lines and arcs, disc for circles. read_frame expands a frame into rectangles,
 * divider lines and labels.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "conventions.h"
#include "pinmorph/numbers.h"

namespace eagle::library {

namespace parts = pinmorph::parts;
using parts::Graphic;
using parts::Point;

namespace {

// Multiplying by this turns degrees into radians for std::cos, std::sin and std::tan.
constexpr double kDegree = std::numbers::pi / 180;

// A width or radius: absent gives 0; a negative value gives 0 and a note.
double size_attr(const Element& e, const char* name) {
  double v = optional_mm(e, name, 0);
  if (v >= 0) return v;
  e.approximated(std::string(name) + "=" + quoted(e.get(name)) + " is negative; 0 used");
  return 0;
}

// Turns counter-clockwise for positive degrees: (1, 0) turned 90 degrees about (0, 0) gives (0,
// 1).
Point rotated(Point p, Point about, double degrees) {
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  const double dx = p.x - about.x, dy = p.y - about.y;
  return {about.x + c * dx - s * dy, about.y + s * dx + c * dy};
}

// Two vertices, each with a 180 degree curve to the next: for c = (0, 0) and r = 1, a half circle
// from (1, 0) to (-1, 0) and another back.
parts::Polygon disc(Point c, double r) {
  return {.vertices = {{.at = {c.x + r, c.y}, .curve = 180}, {.at = {c.x - r, c.y}, .curve = 180}},
          .closed = true};
}

// The band a stroke of width `w` along a straight line covers, round ends.
parts::Polygon line_band(Point a, Point b, double w) {
  // A zero-length stroke still covers a dot, so it becomes a disc of half the width instead of
  // dividing by zero.
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (len == 0) return disc(a, w / 2);
  // The normal to the line, scaled to half the width. For a = (0, 0), b = (2, 0), w = 1 it is (0,
  // 0.5), giving corners (0, -0.5), (2, -0.5), (2, 0.5), (0, 0.5), with half circles from the
  // second and fourth vertices as the ends.
  const double nx = -(b.y - a.y) / len * w / 2, ny = (b.x - a.x) / len * w / 2;
  return {.vertices = {{.at = {a.x - nx, a.y - ny}, .curve = 0},
                       {.at = {b.x - nx, b.y - ny}, .curve = 180},
                       {.at = {b.x + nx, b.y + ny}, .curve = 0},
                       {.at = {a.x + nx, a.y + ny}, .curve = 180}},
          .closed = true};
}

// The band along an arc: the outer arc, a round end, the inner arc back,
// the other round end.
parts::Polygon arc_band(const parts::Arc& arc, double w) {
  const Point c = arc_center(arc.start, arc.end, arc.sweep);
  const double r = std::hypot(arc.start.x - c.x, arc.start.y - c.y);
  // When the stroke is at least as wide as the arc's diameter, the inner arc would cross the
  // centre, so the whole disc out to r + w/2 is used.
  if (r <= w / 2) return disc(c, r + w / 2);  // the band covers the whole middle
  // Moves a point along its ray from the centre to distance r + dist: positive reaches the outer
  // edge, negative the inner.
  auto along = [&](Point p, double dist) {
    const double d = std::hypot(p.x - c.x, p.y - c.y);
    return Point{c.x + (p.x - c.x) / d * (r + dist), c.y + (p.y - c.y) / d * (r + dist)};
  };
  // The end caps turn the same way as the arc, so the four edges run around the band in one
  // direction.
  const double turn = arc.sweep > 0 ? 180 : -180;
  return {.vertices = {{.at = along(arc.start, w / 2), .curve = arc.sweep},
                       {.at = along(arc.end, w / 2), .curve = turn},
                       {.at = along(arc.end, -w / 2), .curve = -arc.sweep},
                       {.at = along(arc.start, -w / 2), .curve = turn}},
          .closed = true};
}

// A two-corner element's raw coordinates, in millimetres and in source order, not sorted.
struct Corners {
  double x1, y1, x2, y2;
};

std::optional<Corners> read_corners(const Element& e) {
  std::optional<double> x1 = required_mm(e, "x1"), y1 = required_mm(e, "y1");
  std::optional<double> x2 = required_mm(e, "x2"), y2 = required_mm(e, "y2");
  if (!x1 || !y1 || !x2 || !y2) return std::nullopt;
  return Corners{*x1, *y1, *x2, *y2};
}

}  // namespace

// The distance from the chord's midpoint to the centre is half the chord over tan(sweep / 2).
// Start (1, 0), end (0, 1), sweep 90: midpoint (0.5, 0.5), half chord 0.7071, distance 0.7071,
// centre (0, 0). A 180 degree sweep gives the midpoint; a negative sweep puts the centre on the
// other side. Equal endpoints return the start.
Point arc_center(Point start, Point end, double sweep) {
  const double mx = (start.x + end.x) / 2, my = (start.y + end.y) / 2;
  const double dx = end.x - start.x, dy = end.y - start.y;
  const double half = std::hypot(dx, dy) / 2;
  if (half == 0) return start;
  // The centre lies on the chord's perpendicular, left of start -> end for
  // counter-clockwise sweeps under 180 degrees.
  const double dist = half / std::tan(sweep * kDegree / 2);
  return {mx - dy / (2 * half) * dist, my + dx / (2 * half) * dist};
}

std::optional<Graphic> read_wire(const Element& e) {
  note_unknown_attributes(e, {"x1", "y1", "x2", "y2", "width", "layer", "extent", "style", "curve",
                              "cap", "grouprefs"});
  std::optional<Corners> p = read_corners(e);
  if (!p) return std::nullopt;
  Graphic g;
  g.width = size_attr(e, "width");
  const std::string_view style = e.get("style");
  if (!style.empty() && style != "continuous")
    e.approximated("style=" + quoted(style) + ": drawn as a continuous line");
  // The curve is the arc's sweep in degrees; 0, the default, means a straight wire.
  const double curve = optional_number(e, "curve", 0);
  const Point a{p->x1, p->y1}, b{p->x2, p->y2};
  if (curve == 0) {
    g.shape = parts::Line{a, b};
  } else if (std::fabs(curve) >= 360) {
    e.approximated("curve=" + quoted(e.get("curve")) +
                   " is not between -360 and 360; drawn straight");
    g.shape = parts::Line{a, b};
  } else if (a == b) {
    e.left_out("a curved wire that starts where it ends has no shape");
    return std::nullopt;
  } else {
    g.shape = parts::Arc{a, b, curve};
    // Only arcs note a flat cap; a flat cap on a straight wire is passed over.
    if (e.get("cap") == "flat") e.approximated("cap=\"flat\": the arc is drawn with round ends");
  }
  return g;
}

std::optional<Graphic> read_circle(const Element& e) {
  note_unknown_attributes(e, {"x", "y", "radius", "width", "layer", "grouprefs"});
  std::optional<double> x = required_mm(e, "x"), y = required_mm(e, "y");
  std::optional<double> r = required_mm(e, "radius");
  if (!x || !y || !r) return std::nullopt;
  if (*r <= 0) {
    e.left_out("radius=" + quoted(e.get("radius")) + " is not positive");
    return std::nullopt;
  }
  Graphic g;
  g.shape = parts::Circle{{*x, *y}, *r};
  g.width = size_attr(e, "width");
  // A zero-width circle is drawn as a filled disc; any other width draws only the ring.
  g.fill = g.width == 0 ? parts::Fill::Solid : parts::Fill::None;
  return g;
}

std::optional<Graphic> read_rectangle(const Element& e) {
  note_unknown_attributes(e, {"x1", "y1", "x2", "y2", "layer", "rot", "grouprefs"});
  std::optional<Corners> p = read_corners(e);
  if (!p) return std::nullopt;
  // Turned about its centre; mirroring does not change a rectangle.
  const Rotation rot = read_rotation(e);
  const Point c{(p->x1 + p->x2) / 2, (p->y1 + p->y2) / 2};
  double hx = std::fabs(p->x2 - p->x1) / 2, hy = std::fabs(p->y2 - p->y1) / 2;
  Graphic g;
  g.fill = parts::Fill::Solid;
  const double quarter = rot.angle / 90;
  // Whole quarter turns stay an axis-aligned Rect. At 90 degrees, for instance, a 4 by 2 rectangle
  // becomes 2 by 4 about the same centre. Other angles give a four-corner polygon with its corners
  // turned about the centre.
  if (quarter == std::floor(quarter)) {
    if (static_cast<int>(quarter) % 2 == 1) std::swap(hx, hy);
    g.shape = parts::Rect{{c.x - hx, c.y - hy}, {c.x + hx, c.y + hy}, 0};
    return g;
  }
  parts::Polygon poly;
  for (Point corner : {Point{c.x - hx, c.y - hy}, Point{c.x + hx, c.y - hy},
                       Point{c.x + hx, c.y + hy}, Point{c.x - hx, c.y + hy}})
    poly.vertices.push_back({.at = rotated(corner, c, rot.angle), .curve = 0});
  g.shape = std::move(poly);
  return g;
}

std::optional<Graphic> read_polygon(const Element& e) {
  note_unknown_attributes(e, {"width", "layer", "spacing", "pour", "isolate", "orphans", "thermals",
                              "rank", "grouprefs"});
  note_unknown_children(e, {"vertex"});
  parts::Polygon poly;
  std::size_t index = 0;
  for (pugi::xml_node v : e.node().children("vertex")) {
    ++index;
    // Each vertex gets its own element, numbered from 1 and nested under the polygon, so its notes
    // name the vertex within the polygon.
    const Element ve(v, &e.notes(), index, &e);
    note_unknown_attributes(ve, {"x", "y", "curve"});
    std::optional<double> x = required_mm(ve, "x"), y = required_mm(ve, "y");
    // A vertex missing x or y is skipped; the polygon is built from the vertices that remain.
    if (!x || !y) continue;
    double curve = optional_number(ve, "curve", 0);
    if (std::fabs(curve) >= 360) {
      ve.approximated("curve=" + quoted(attr(v, "curve")) +
                      " is not between -360 and 360; drawn straight");
      curve = 0;
    }
    poly.vertices.push_back({.at = {*x, *y}, .curve = curve});
  }
  // EAGLE ignores a last vertex that repeats the first.
  if (poly.vertices.size() > 1 && poly.vertices.back().at == poly.vertices.front().at)
    poly.vertices.pop_back();
  bool curved = false;
  for (const parts::Vertex& v : poly.vertices) curved = curved || v.curve != 0;
  // Two vertices are kept only when one is curved, since two arcs can enclose an area as in disc;
  // one vertex, or two joined straight, are left out.
  if (poly.vertices.size() < 2 || (poly.vertices.size() == 2 && !curved)) {
    e.left_out("a polygon needs at least three corners, it has " +
               std::to_string(poly.vertices.size()));
    return std::nullopt;
  }
  Graphic g;
  g.shape = std::move(poly);
  g.width = size_attr(e, "width");
  g.fill = parts::Fill::Solid;
  if (e.get("pour") == "hatch") e.approximated("pour=\"hatch\": drawn filled solid");
  return g;
}

namespace {

// EAGLE's frames keep their column and row labels in a band of 150 mil
// along each bordered side (as the doc fields of EAGLE's frame library fit
// inside it); the labels are set a little smaller than the band.
constexpr double kFrameBand = 3.81;
// The labels' text size in millimetres, just under the band.
constexpr double kFrameLabel = 2.032;

// A count of fields: whole, at most `most` either way (EAGLE's own limits);
// the sign says which end counting starts from.
int field_count(const Element& e, const char* name, int most) {
  // Absent and non-finite values count as 0. Then the value is clamped and rounded, with a note if
  // that changed it: 3.4 becomes 3, 200 columns become 127.
  double v = optional_number(e, name, 0);
  if (!std::isfinite(v)) v = 0;
  const double whole = std::round(std::clamp(v, double(-most), double(most)));
  if (whole != v)
    e.approximated(std::string(name) + "=" + quoted(e.get(name)) + " is not a whole number from " +
                   std::to_string(-most) + " to " + std::to_string(most) + "; " +
                   pinmorph::shortest(whole) + " used");
  return static_cast<int>(whole);
}

Graphic frame_line(Point a, Point b) {
  Graphic g;
  g.shape = parts::Line{a, b};
  return g;
}

parts::Text frame_label(std::string label, Point at) {
  parts::Text t;
  t.text = std::move(label);
  t.at = at;
  t.style.size = kFrameLabel;
  t.style.h_align = parts::HAlign::Center;
  t.style.v_align = parts::VAlign::Center;
  return t;
}

// The letter of row `i` (0-based): A to Z.
std::string row_letter(int i) { return std::string(1, static_cast<char>('A' + i % 26)); }

}  // namespace

std::optional<FrameDrawing> read_frame(const Element& e) {
  note_unknown_attributes(e, {"x1", "y1", "x2", "y2", "columns", "rows", "layer", "border-left",
                              "border-top", "border-right", "border-bottom", "grouprefs"});
  std::optional<Corners> p = read_corners(e);
  if (!p) return std::nullopt;
  // The corners may come in either order; they are sorted so the bands are measured inward.
  const double left = std::min(p->x1, p->x2), right = std::max(p->x1, p->x2);
  const double bottom = std::min(p->y1, p->y2), top = std::max(p->y1, p->y2);
  FrameDrawing out;
  Graphic outer;
  outer.shape = parts::Rect{{left, bottom}, {right, top}, 0};
  out.graphics.push_back(outer);

  const int columns = field_count(e, "columns", 127), rows = field_count(e, "rows", 26);
  // The outer rectangle is returned on every successful path; these three early returns leave only
  // the fields out.
  if (columns == 0 && rows == 0) return out;
  const double width = right - left, height = top - bottom;
  // The bands take 7.62 mm of each dimension, so a frame no larger than that cannot hold them.
  if (width <= 2 * kFrameBand || height <= 2 * kFrameBand) {
    e.approximated("a frame too small for its borders: drawn without the column and row fields");
    return out;
  }
  const bool on_left = optional_bool(e, "border-left", true);
  const bool on_right = optional_bool(e, "border-right", true);
  const bool on_top = optional_bool(e, "border-top", true);
  const bool on_bottom = optional_bool(e, "border-bottom", true);
  if (!on_left && !on_right && !on_top && !on_bottom) return out;
  // The inner edge of each band.
  const double in_left = on_left ? left + kFrameBand : left;
  const double in_right = on_right ? right - kFrameBand : right;
  const double in_bottom = on_bottom ? bottom + kFrameBand : bottom;
  const double in_top = on_top ? top - kFrameBand : top;
  Graphic inner;
  inner.shape = parts::Rect{{in_left, in_bottom}, {in_right, in_top}, 0};
  out.graphics.push_back(inner);

  // Columns numbered from the left (from the right when negative), across
  // the top and bottom bands.
  const int n_columns = std::abs(columns);
  for (int i = 0; i < n_columns; ++i) {
    // Columns divide the full outer width, not the inner. With width 100 and 4 columns, dividers
    // fall at 25, 50 and 75 and labels at 12.5, 37.5 and so on. Negative counts label in reverse:
    // -4 gives 4, 3, 2, 1.
    const double x0 = left + width * i / n_columns, x1 = left + width * (i + 1) / n_columns;
    const std::string label = std::to_string(columns > 0 ? i + 1 : n_columns - i);
    for (const auto& [shown, outer_y, inner_y] :
         {std::tuple{on_bottom, bottom, in_bottom}, std::tuple{on_top, top, in_top}}) {
      if (!shown) continue;
      // The first field has no divider: its left edge is the frame's own side.
      if (i > 0) out.graphics.push_back(frame_line({x0, outer_y}, {x0, inner_y}));
      out.texts.push_back(frame_label(label, {(x0 + x1) / 2, (outer_y + inner_y) / 2}));
    }
  }
  // Rows lettered from the top (from the bottom when negative), down the
  // left and right bands.
  const int n_rows = std::abs(rows);
  for (int i = 0; i < n_rows; ++i) {
    const double y0 = top - height * i / n_rows, y1 = top - height * (i + 1) / n_rows;
    // Rows run from the top; -3 rows are lettered C, B, A from the top.
    const std::string label = row_letter(rows > 0 ? i : n_rows - 1 - i);
    for (const auto& [shown, outer_x, inner_x] :
         {std::tuple{on_left, left, in_left}, std::tuple{on_right, right, in_right}}) {
      if (!shown) continue;
      if (i > 0) out.graphics.push_back(frame_line({outer_x, y0}, {inner_x, y0}));
      out.texts.push_back(frame_label(label, {(outer_x + inner_x) / 2, (y0 + y1) / 2}));
    }
  }
  return out;
}

std::optional<parts::Polygon> covered_area(const Graphic& g) {
  if (const auto* line = std::get_if<parts::Line>(&g.shape)) {
    // A zero-width line or arc covers nothing, so there is no polygon.
    if (g.width <= 0) return std::nullopt;
    return line_band(line->start, line->end, g.width);
  }
  if (const auto* arc = std::get_if<parts::Arc>(&g.shape)) {
    if (g.width <= 0) return std::nullopt;
    return arc_band(*arc, g.width);
  }
  if (const auto* circle = std::get_if<parts::Circle>(&g.shape))
    return disc(circle->center, circle->radius + g.width / 2);
  if (const auto* rect = std::get_if<parts::Rect>(&g.shape)) {
    parts::Polygon poly;
    // The rectangle's four corners, taken from its two opposite corners.
    for (Point p : {rect->a, Point{rect->b.x, rect->a.y}, rect->b, Point{rect->a.x, rect->b.y}})
      poly.vertices.push_back({.at = p, .curve = 0});
    return poly;
  }
  if (const auto* poly = std::get_if<parts::Polygon>(&g.shape)) return *poly;
  // Any other shape has no covered area here.
  return std::nullopt;
}

}  // namespace eagle::library
