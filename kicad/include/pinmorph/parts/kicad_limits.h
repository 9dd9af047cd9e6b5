// What KiCad can hold of a part, decided once for the KiCad writers and for
// the previews, which show what KiCad shows.
#pragma once

#include <optional>
#include <string>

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

// A symbol's text as KiCad keeps it readable: horizontal or vertical (read
// from bottom to top) only. A text turned upside down is shown unturned
// with its alignment reversed, angles between quarter turns go to the
// nearest one (0 for a rotation that is not finite), and nothing is
// mirrored. The rotation comes out as 0 or 90.
TextStyle upright_symbol_text(TextStyle style);

// A note's reason as the report and the gallery show it: the note's own
// words, or for a gap (a feature of the source KiCad cannot hold), the
// sentence that says so, with the note's figures.
std::string shown_reason(const Note& note);

}  // namespace pinmorph::parts
