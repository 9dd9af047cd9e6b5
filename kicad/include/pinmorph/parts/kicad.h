// KiCad 9 text of the part model: a symbol library (.kicad_sym) holding
// every symbol of a library, and one footprint file (.kicad_mod) per
// footprint. The output is deterministic: no timestamps, no random ids.
//
// Lengths are written rounded to 1e-6 mm in their shortest form; what KiCad
// cannot hold is written as its nearest equivalent:
// - footprints: ellipses and keepout outlines with arcs become polylines
//   (5 degree steps), rounded rectangles polygons with arc corners, open
//   polylines one line or arc an edge, octagonal pads chamfered rectangles,
//   square holes round ones, custom pads an outline around a 0.01 mm anchor;
// - symbols: texts and fields turn horizontal or vertical (alignment kept),
//   pins point along the nearest axis, curved polygon edges, rounded
//   rectangles and ellipses become polylines (5 degree steps), mirrored
//   texts are not mirrored, and a pin hiding its own name or number has a
//   font of size 0 for it, which KiCad does not draw;
// - both: texts filled in where the part is placed (reference, value, sheet
//   facts) are KiCad's text variables ("${REFERENCE}", "${#}/${##}"), arcs
//   too flat to see or with a radius over 1 m become their chords, field
//   names KiCad reserves or already used get "_2", "_3"..., and items with
//   nothing to draw (a polygon of one point, a keepout without a side or an
//   area) are left out.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

// The .kicad_sym text of all of the library's symbols, in order, by their
// output names, made on up to `workers` threads (the same text however
// many).
std::string kicad_symbol_library(const Library& lib, unsigned workers = 1);
// The same text in pieces that follow one another (the head, each
// symbol's text, the end), for writing without joining them.
std::vector<std::string> kicad_symbol_library_pieces(const Library& lib, unsigned workers = 1);

// A 3D model a footprint shows, in KiCad's terms: the file's path as KiCad
// resolves it (relative paths from the footprint library's folder), the
// offset of the model's origin (mm, y up, z up from the board's top) and
// its turns about X, Y and Z in degrees as KiCad counts them (clockwise).
struct KicadModel {
  std::string path;
  double offset[3] = {0, 0, 0};
  double rotate[3] = {0, 0, 0};
};

// The .kicad_mod text of one footprint, by its output name, showing
// `models` (in order) in the 3D view.
std::string kicad_footprint(const Footprint& footprint, std::span<const KicadModel> models = {});

}  // namespace pinmorph::parts
