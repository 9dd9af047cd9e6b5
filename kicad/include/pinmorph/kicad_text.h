// Pieces of KiCad's text formats shared by the writers. Numbers arrive
// already formatted; names arrive raw and are escaped here.
#pragma once

#include <string>
#include <string_view>

namespace pinmorph {

// Escapes a text for the inside of a double-quoted KiCad string: a backslash
// becomes two backslashes and a double quote becomes \". Names holding
// either would otherwise end the string early and corrupt the file.
std::string kicad_escape(std::string_view text);

// The four header lines of a footprint file (format 20221018) named `name`.
std::string kicad_footprint_header(std::string_view name, std::string_view generator);

// The two lines of a bidirectional line pin at `at` ("x y angle"). A double
// quote in the name or number becomes an apostrophe; backslashes are then
// escaped.
void append_kicad_pin(std::string& out, std::string_view at, std::string_view length,
                      std::string_view name, std::string_view number);

// Where a symbol's texts and body rectangle go, each number formatted.
struct KicadSymbolFrame {
  std::string reference_y, value_y;
  std::string start_x, start_y, end_x, end_y;  // body rectangle corners
};

// A symbol library file (format 20211014) holding one symbol `name` with its
// body rectangle and the given pin lines.
std::string one_symbol_library(std::string_view name, std::string_view generator,
                                 const KicadSymbolFrame& frame, std::string_view pins);

}  // namespace pinmorph
