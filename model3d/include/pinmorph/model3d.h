// The 3D models of a library's footprints, as files to write beside the
// footprint library and the model entries of each footprint.
//
//   LibraryModels m = library_models(lib, "mylib");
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
// At most kMaxGeneratedBodies extruded bodies of a library are made into
// solids; the others are left out with a note. The output is the same for
// the same library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/model.h"

namespace pinmorph::model3d {

constexpr double kBoardThickness = 1.6;
constexpr std::size_t kMaxGeneratedBodies = 20000;

struct OutputFile {
  std::string path;  // relative to the output folder, '/'-separated
  std::string bytes;
};

struct LibraryModels {
  std::vector<OutputFile> files;
  // Per footprint of the library, in order: the models it shows.
  std::vector<std::vector<parts::KicadModel>> footprint_models;
  // Per footprint: what could not be made (a note each), to add to its log.
  std::vector<std::vector<parts::Note>> notes;
};

// The folder the files go to, relative to the output folder.
std::string models_folder(std::string_view library_name);

LibraryModels library_models(const parts::Library& lib, std::string_view library_name);

}  // namespace pinmorph::model3d
