// The 3D models of a library's footprints, as files to write beside the
// footprint library and the model entries of each footprint.
//
//   LibraryModels m = library_models(lib, "mylib",
//                                    program_step_maker(step_maker_next_to_program()));
//   for (const OutputFile& f : m.files) write(out_dir / f.path, f.bytes);
//   kicad_footprint(lib.footprints[i], m.footprint_models[i]);
//
// Files go to "<name>.3dshapes/" and the footprints name them as
// "../<name>.3dshapes/<file>", which KiCad resolves from the footprint
// library's folder: whoever adds "<name>.pretty" to KiCad sees the models
// without setting up a path, in any project.
// - A model file the library holds is written once, under its own name
//   (made a safe file name, unique without regard to letter case), and
//   shared by every footprint that uses it.
// - Each extruded body becomes a STEP file of one solid in its colour,
//   "<footprint>.step" ("<footprint>_2.step"... for its further bodies);
//   bodies that make the same file share it.
// - A model the library does not hold is referred to all the same, so that
//   the file the report names can be put there.
// - Bodies below the board are placed for a board of kBoardThickness.
// The STEP files of extruded bodies come from a StepMaker: in the program,
// the STEP maker program tarnel-pinmorph-step beside it, which links
// OpenCASCADE (shared libraries only) so that the program itself need not.
// At most kMaxGeneratedBodies extruded bodies of a library are made into
// solids; the others are left out with a note. The output is the same for
// the same library.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/error.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/model.h"

namespace pinmorph::model3d {

constexpr double kBoardThickness = 1.6;
constexpr std::size_t kMaxGeneratedBodies = 20000;

// One extrusion as it goes into a STEP file: its outline and the heights of
// its two faces (z up from the board's top surface), in millimetres.
struct Prism {
  const parts::Polygon* outline = nullptr;
  double z_low = 0;
  double z_high = 0;
  parts::Colour colour;
};

// Makes one STEP file of one solid per prism given, or says why not, in
// the prisms' order.
using StepMaker = std::function<std::vector<Result<std::string>>(std::span<const Prism>)>;

// The STEP maker program beside the running program.
std::string step_maker_next_to_program();

// A StepMaker that runs `program`, once per core at most, each run making
// a share of the prisms it is given.
StepMaker program_step_maker(std::string program);

struct OutputFile {
  std::string path;  // relative to the output folder, '/'-separated
  std::string bytes;
};

struct LibraryModels {
  std::vector<OutputFile> files;
  // Per footprint of the library, in order: the models it shows.
  std::vector<std::vector<parts::KicadModel>> footprint_models;
  // Per footprint: what could not be made (a note each), to add to its log,
  // and the indexes in Footprint::bodies of the bodies left out.
  std::vector<std::vector<parts::Note>> notes;
  std::vector<std::vector<std::size_t>> bodies_left_out;
};

// The folder the files go to, relative to the output folder.
std::string models_folder(std::string_view library_name);

LibraryModels library_models(const parts::Library& lib, std::string_view library_name,
                             const StepMaker& make_step);

}  // namespace pinmorph::model3d
