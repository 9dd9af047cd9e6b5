// Footprint-side pieces of the KiCad writer shared by its files. KiCad's
// board y axis points down: every point of the model (y up) is flipped on
// the way out; angles keep their sense as seen on screen.
#pragma once

#include <string>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

// "x y" of a model point in board coordinates.
std::string board_xy(Point p);

// The "(pts ...)" of a closed polygon, curved edges as KiCad arcs.
std::string board_pts(const Polygon& polygon);

// One "(pad ...)" line, indented by one tab.
void append_kicad_pad(std::string& out, const Pad& pad);

}  // namespace pinmorph::parts
