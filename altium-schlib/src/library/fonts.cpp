/*
 * Builds the font table from the library header's FONTIDCOUNT, SIZEn, BOLDn and ITALICn
 * properties, and looks fonts up by their 1-based FONTID.
 */
#include "fonts.h"

#include <algorithm>

namespace altium_schlib::detail {

Fonts read_fonts(const Properties& header, std::vector<std::string>& problems) {
  Fields f{header, {}};
  std::int64_t count = integer(f, "FONTIDCOUNT");
  // Each font takes at least one property; a larger count cannot be real.
  count = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(header.items.size()));
  Fonts out;
  for (std::int64_t id = 1; id <= count; ++id) {
    const std::string n = std::to_string(id);
    Font font;
    const double size = real(f, "SIZE" + n, 10);
    // A size of zero or less keeps the default height of size 10.
    if (size > 0) font.height = size * kTextHeightPerFontSize;
    font.bold = flag(f, "BOLD" + n);
    font.italic = flag(f, "ITALIC" + n);
    out.by_id.push_back(font);
  }
  for (std::string& p : f.problems) problems.push_back("font table: " + std::move(p));
  return out;
}

// Id 1 is by_id[0]; ids of 0 or less, or past the table, give a default Font.
Font font(const Fonts& fonts, std::int64_t id) {
  if (id >= 1 && static_cast<std::uint64_t>(id) <= fonts.by_id.size())
    return fonts.by_id[static_cast<std::size_t>(id - 1)];
  return {};
}

}  // namespace altium_schlib::detail
