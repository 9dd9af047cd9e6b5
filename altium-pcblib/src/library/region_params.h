// The exact outline of a region drawn with arcs, from its parameters.
#pragma once

#include <optional>

#include "pinmorph/parts/model.h"
#include "records.h"

namespace altium_pcblib::library {

// Regions with ISSHAPEBASED=TRUE list their outline in their parameters:
// MAINCONTOURVERTEXCOUNT=n, then per vertex i VXi/VYi (a length), KINDi
// (1 when an arc about CXi/CYi of radius Ri between the angles SAi and EAi
// joins it to the next vertex). Nothing when any of it is missing or does
// not read, or the count is absurd.
std::optional<pinmorph::parts::Polygon> shape_based_outline(const Params& params);

}  // namespace altium_pcblib::library
