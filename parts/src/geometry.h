// Plane geometry on the part model's terms (y up, degrees counter-clockwise),
// shared by the KiCad writers and the preview renderer: arcs given by their
// ends and sweep, and the polylines that stand in for curves a target cannot
// draw.
#pragma once

#include <optional>
#include <vector>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

// The smallest pad KiCad holds: it pins a pad of no size to 1 um, with a
// warning; the writers do it quietly.
inline constexpr double kMinPadSize = 0.001;

// A pad's hole as KiCad holds it: a square hole becomes round (KiCad
// drills none), a slot keeps its two sizes, and a mechanical hole without a
// size is as large as its pad. None for an SMD pad or a plated pad without
// a hole.
std::optional<Drill> pad_hole(const Pad& pad);

// A pad's corner rounding (RoundRect) and corner cut (Octagon) as KiCad
// holds them: a part of the pad's smaller side, at most half of it. An
// octagon without a cut of its own is regular: each corner is cut by
// 1 - 1/sqrt(2) of the side.
double pad_corner_ratio(const Pad& pad);
double pad_chamfer_ratio(const Pad& pad);

// The nearest whole number of quarter turns in `degrees`, 0 to 3 (0 for a
// value that is not finite).
int quarter_turns(double degrees);

// A symbol's text as KiCad keeps it readable: horizontal or vertical (read
// from bottom to top) only. A text turned upside down is shown unturned
// with its alignment reversed, angles between quarter turns go to the
// nearest one (0 for a rotation that is not finite), and nothing is
// mirrored. The rotation comes out as 0 or 90.
TextStyle upright_symbol_text(TextStyle style);

// `p` turned `degrees` counter-clockwise about `center`.
Point rotate(Point p, Point center, double degrees);

double distance(Point a, Point b);

// The circle an arc lies on, and the point halfway along it.
struct ArcGeometry {
  Point center;
  double radius = 0;
  Point mid;
};

// The circle and mid point of the arc from `start` to `end` turning `sweep`
// degrees (positive counter-clockwise). None when the arc has no single
// circle: coincident ends, a sweep of 0 or of a whole turn or more, or
// values that are not finite.
std::optional<ArcGeometry> arc_geometry(Point start, Point end, double sweep);

// Points along an arc, both ends included, no step wider than
// `max_step_degrees`; the straight chord when the arc has no single circle.
std::vector<Point> arc_points(Point start, Point end, double sweep, double max_step_degrees);

// Points along an ellipse or its arc, both ends included (the first point
// repeated at the end for a whole ellipse), no step wider than
// `max_step_degrees` of the parametric angle.
std::vector<Point> ellipse_points(const Ellipse& ellipse, double max_step_degrees);

// The vertices of a polygon with every curved edge replaced by points along
// its arc. The closing edge of a closed polygon is followed too, but its
// end (the first vertex) is not repeated.
std::vector<Point> flatten(const Polygon& polygon, double max_step_degrees);

// The outline of a rectangle, counter-clockwise from its lower left corner;
// with rounded corners, each corner is a 90 degree curve (Vertex::curve)
// whose radius is cut to half the shorter side.
Polygon rect_outline(const Rect& rect);

}  // namespace pinmorph::parts
