// The drawing elements EAGLE packages and symbols share (wire, circle,
// rectangle, polygon, frame) as model graphics (and a frame's labels), and
// the outlines of closed shapes for keepout areas. The callers set the layer or unit.
#pragma once

#include <optional>
#include <vector>

#include "attributes.h"
#include "pinmorph/parts/model.h"

namespace eagle::library {

// A straight wire is a Line, a curved one an Arc. Dashed styles and flat
// arc ends are noted as approximated.
std::optional<pinmorph::parts::Graphic> read_wire(const Element& e);
// Width 0 means a filled disc.
std::optional<pinmorph::parts::Graphic> read_circle(const Element& e);
// A filled rectangle: a Rect, or a Polygon when turned by other than a
// multiple of 90 degrees about its centre.
std::optional<pinmorph::parts::Graphic> read_rectangle(const Element& e);
// A filled polygon; its width is the pen drawing the outline.
std::optional<pinmorph::parts::Graphic> read_polygon(const Element& e);
// A drawing frame: its outer border and, when it has columns or rows, the
// bands along its bordered sides with the fields' numbers and letters.
struct FrameDrawing {
  std::vector<pinmorph::parts::Graphic> graphics;
  std::vector<pinmorph::parts::Text> texts;
};
std::optional<FrameDrawing> read_frame(const Element& e);

// The area a graphic covers, as a closed outline: the shape itself for
// filled ones, the band its stroke covers for lines and arcs (with round
// ends), a disc for a circle. Nothing for a line or arc of zero width.
std::optional<pinmorph::parts::Polygon> covered_area(const pinmorph::parts::Graphic& g);

// The centre of the arc from `start` to `end` turning `sweep` degrees.
pinmorph::parts::Point arc_center(pinmorph::parts::Point start, pinmorph::parts::Point end,
                                  double sweep);

}  // namespace eagle::library
