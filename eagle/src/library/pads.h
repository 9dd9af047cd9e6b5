// EAGLE's pads as model pads: <smd> (copper on one side), <pad> (plated
// through-hole) and <hole> (unplated).
#pragma once

#include <optional>

#include "attributes.h"
#include "pinmorph/parts/model.h"

namespace eagle::library {

// An <smd> of no size (dx or dy 0) comes back with that size: it has no
// copper, which the caller decides about.
std::optional<pinmorph::parts::Pad> read_smd(const Element& e);
std::optional<pinmorph::parts::Pad> read_pad(const Element& e);
std::optional<pinmorph::parts::Pad> read_hole(const Element& e);

// The diameter EAGLE gives a pad whose library diameter is 0, under its
// default design rules (a library holds none): the drill plus twice the
// restring, the restring being 25% of the drill but at least 10 mil and at
// most 20 mil.
double automatic_pad_diameter(double drill);

}  // namespace eagle::library
