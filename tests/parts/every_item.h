// Hand-built parts holding every kind of item the model has, for the tests
// that load the writers' output in KiCad and for the report.
#pragma once

#include "pinmorph/parts/model.h"

namespace parts_fixture {

// A footprint with every pad type and shape, every graphic kind, a graphic
// on each layer, texts, further fields and keepouts.
pinmorph::parts::Footprint every_item_footprint();

// A two-unit symbol with an alternate body style, every graphic kind, texts,
// fields, and pins of every electrical type and shape.
pinmorph::parts::Symbol every_item_symbol();

}  // namespace parts_fixture
