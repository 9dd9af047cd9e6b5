// STEP files of extruded bodies, made with OpenCASCADE (in the STEP maker
// program and the tests only).
#pragma once

#include <string>
#include <string_view>

#include "pinmorph/error.h"
#include "pinmorph/model3d.h"
#include "pinmorph/parts/model.h"

namespace pinmorph::model3d {

// An AP214 STEP text of one solid, the prism, in its colour, in
// millimetres; `name` names the product. The text is the same for the same
// prism: the header carries no time, author or system. (With several
// solids, OpenCASCADE would write their colours in an order that changes
// from run to run: one file a solid.) Fails when the outline makes no
// valid solid.
Result<std::string> prism_step(const Prism& prism, std::string_view name);

}  // namespace pinmorph::model3d
