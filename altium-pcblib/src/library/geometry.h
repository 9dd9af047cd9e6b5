// Plane geometry for footprint items: rotations, pad outlines as polygons,
// and the areas swept by stroked lines and arcs (for keep-outs).
#pragma once

#include <string>

#include "pinmorph/parts/model.h"

namespace altium_pcblib::library {

// `p` turned `degrees` counter-clockwise about the origin.
pinmorph::parts::Point rotated(pinmorph::parts::Point p, double degrees);

// An angle in [0, 360).
double normalized_angle(double degrees);

// True when `degrees` is a multiple of 90 (within a millionth of a degree).
bool is_right_angle(double degrees);

// The outline of a pad's copper shape centred on the origin, before
// rotation: rectangles and octagons as straight edges, rounded corners and
// round ends as arcs (Vertex::curve).
pinmorph::parts::Polygon pad_outline(const pinmorph::parts::Pad& pad);

// The polygon turned by `degrees` about the origin, then moved by `offset`.
pinmorph::parts::Polygon placed(pinmorph::parts::Polygon polygon, double degrees,
                                pinmorph::parts::Point offset);

// The area a line of `width` from `a` to `b` covers: a rectangle with round
// ends (a circle when a == b).
pinmorph::parts::Polygon stroked_line(pinmorph::parts::Point a, pinmorph::parts::Point b,
                                      double width);

// The area an arc of `width` covers: a band between two concentric arcs
// with round ends.
pinmorph::parts::Polygon stroked_arc(pinmorph::parts::Point center, double radius,
                                     double start_angle, double sweep, double width);

// "(1.27, -2.54)": millimetres to 4 decimals without trailing zeros.
std::string point_text(pinmorph::parts::Point p);

}  // namespace altium_pcblib::library
