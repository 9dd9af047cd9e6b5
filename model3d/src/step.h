// STEP files of extruded bodies, made with OpenCASCADE.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pinmorph/error.h"
#include "pinmorph/parts/model.h"

namespace pinmorph::model3d {

// One extrusion as it goes into the file: its outline and the heights of
// its two faces (z up from the board's top surface), in millimetres.
struct Prism {
  const parts::Polygon* outline = nullptr;
  double z_low = 0;
  double z_high = 0;
  parts::Colour colour;
};

// An AP214 STEP text holding one solid per prism, each in its colour, in
// millimetres. `name` names the product. The text is the same for the
// same prisms: the header carries no time, author or system. Fails when
// no prism makes a valid solid; prisms that do not are skipped and counted
// in `skipped`.
Result<std::string> prisms_step(std::span<const Prism> prisms, std::string_view name,
                                std::size_t& skipped);

}  // namespace pinmorph::model3d
