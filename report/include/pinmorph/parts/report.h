// The JSON report of a whole-library conversion: where the outputs went,
// and for the library and each part what the source held, what was
// converted, and what was left out or approximated and why, so that a
// reader can account for every element of the source.
//
//   ReportPaths paths{.input = "lib.lbr", .symbol_library = "out/lib.kicad_sym",
//                     .footprint_library = "out/lib.pretty"};
//   std::string text = report_text(library_report(lib, assign_names(lib, "lib"), paths));
//
// Shape (keys in this order):
//   input, format,
//   outputs {symbol_library, footprint_library}       null when not written
//   totals {footprints, symbols, failed, left_out, approximated}
//   3d_bodies {bodies, models, generated, left_out, files_to_supply}
//                                                     only when the source has 3D bodies
//   source_items {kind: count}                        library-wide, from the reader
//   notes [{item, reason, approximated}]              library-wide
//   name_mappings [{kind, source, output}]            parts written under another name
//   failures [{kind, source_name, reason}]            parts not converted at all
//   footprints [{source_name, name, file, source_items, converted, notes}]
//   symbols [{source_name, name, units, footprint, source_items, converted, notes}]
//   kept_files [path]                                 added by convert-library when
//                                                     its output folders hold files a
//                                                     person put there
//   design {libraries, parts, placed_parts}           only for a library out of a design:
//     parts [{kind, library, source_name, from, name}]  every part of every embedded library
//     placed_parts [{from, name, library, <what the design names>..., value,
//                    position {x, y, rotation, side} (board only), symbol, footprint}]
// "left_out" and "approximated" count the notes of the library and of all
// parts. "converted" counts the part's items by kind ("pads", "pins",
// "lines", "arcs", "circles", "rectangles", "polygons", "polylines",
// "beziers", "ellipses", "texts", "keepouts", "fields" for the fields
// beyond reference and value, "3d models" for bodies showing a model file
// the library holds, "generated 3d bodies" for bodies made into models
// from their outlines); kinds with none are left out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pinmorph/parts/model.h"
#include "pinmorph/parts/names.h"

namespace pinmorph::parts {

// The paths as shown to the user; an empty string means that output was not
// written. A footprint's file is footprint_library + "/" + name + ".kicad_mod".
struct ReportPaths {
  std::string input;
  std::string symbol_library;
  std::string footprint_library;
};

// The report of `lib` after naming (`names` as returned by assign_names).
// Keys keep the order above; every string is valid UTF-8.
nlohmann::ordered_json library_report(const Library& lib, const std::vector<NameMapping>& names,
                                      const ReportPaths& paths);

// The report as text: 2-space indentation and a final line feed.
std::string report_text(const nlohmann::ordered_json& report);

}  // namespace pinmorph::parts
