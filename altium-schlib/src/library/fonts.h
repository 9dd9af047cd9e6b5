// The font table of a schematic library (in its FileHeader stream), which
// texts refer to by FONTID.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "properties.h"

namespace altium_schlib::detail {

// Text height per unit of font size. Altium's size is the line spacing in
// units of 10 mil (size 10: lines 100 mil apart); capitals are about 0.58 of
// that tall, which is what KiCad's text size measures.
constexpr double kTextHeightPerFontSize = kSchMmPerUnit * 0.58;

struct Font {
  double height = 10 * kTextHeightPerFontSize;
  bool bold = false;
  bool italic = false;
};

struct Fonts {
  std::vector<Font> by_id;  // font 1 first
};

// Reads FONTIDCOUNT and SIZEn / BOLDn / ITALICn. Fonts whose size does not
// read keep the default size; their problems are added to `problems`.
Fonts read_fonts(const Properties& header, std::vector<std::string>& problems);

// Font `id`; the default font when the table has none of that id.
Font font(const Fonts& fonts, std::int64_t id);

}  // namespace altium_schlib::detail
