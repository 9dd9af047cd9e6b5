// Plane geometry on the part model's terms (y up, degrees counter-clockwise),
// for the writers and the renderers: arcs given by their
// ends and sweep, and the polylines that stand in for curves a target cannot
// draw.
#pragma once

#include <optional>
#include <vector>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

// The nearest whole number of quarter turns in `degrees`, 0 to 3 (0 for a
// value that is not finite).
int quarter_turns(double degrees);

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
