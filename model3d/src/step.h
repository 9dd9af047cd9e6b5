// STEP files of extruded bodies, made with OpenCASCADE (in the STEP maker
// program and the tests only).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pinmorph/error.h"
#include "pinmorph/model3d.h"
#include "pinmorph/parts/model.h"

namespace pinmorph::model3d {

// An AP214 STEP text holding one solid per prism, each in its colour, in
// millimetres. `name` names the product. The text is the same for the
// same prisms: the header carries no time, author or system. Fails when
// no prism makes a valid solid; prisms that do not are skipped and counted
// in `skipped`.
Result<std::string> prisms_step(std::span<const Prism> prisms, std::string_view name,
                                std::size_t& skipped);

}  // namespace pinmorph::model3d
