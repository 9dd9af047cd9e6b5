// The fixed parts of the gallery page: its style sheet, its script and the
// colour legend.
#pragma once

#include <string>
#include <string_view>

namespace pinmorph::parts::gallery {

// CSS, wrapped so that the page also reads as XML.
std::string_view style_sheet();

// The filter and the larger view, wrapped as the style sheet is.
std::string_view script();

// Colour swatches of the footprint layers and symbol items, as HTML.
std::string legend();

}  // namespace pinmorph::parts::gallery
