// The "convert-library" command: every part of each library given, as a
// KiCad symbol library, a footprint library and a report.
//
//   tarnel-pinmorph convert-library <library-file>... [--out-dir <dir>] [--name <name>]
//                                   [--previews]
//
// For each input it writes <name>.kicad_sym (libraries with symbols),
// <name>.pretty/<footprint>.kicad_mod (libraries with footprints) and
// <name>.report.json, and <name>.3dshapes/ for the footprints' 3D models; with --previews also <name>.previews/ (a picture of
// every footprint and symbol view) and <name>.html (the page of them all).
// An EAGLE schematic or board counts as a library (the libraries it embeds),
// a schematic with its board as one; a folder as every library and design
// under it (input_walk.h). Inputs are converted in parallel, each independent of
// the others; one result line per library goes to standard output, in the
// order given, and errors to standard error, naming the input.
// Then the libraries written are made known to KiCad (lib_tables.h): added
// to the library tables of an output folder that is a KiCad project, or
// shown as lines to paste.
#pragma once

#include <string>
#include <vector>

namespace library_command {

// Exit statuses: every part of every library converted; usage shown;
// a library could not be read or written; every library was read but some
// parts could not be converted (the report says which and why).
constexpr int kConverted = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kPartial = 3;

// Runs the command on `args` (the arguments after "convert-library"),
// appending what goes to standard output and standard error to `out` and
// `err`. Returns the exit status.
int run(const std::vector<std::string>& args, std::string& out, std::string& err);

}  // namespace library_command
