// What convert-library reads: the files named on its command line, every
// library and design under a folder named there, and the pairing of an
// EAGLE schematic with its board.
//
//   Result<Inputs> inputs = input_walk::collect({"lib.lbr", "project/", "x.sch", "x.brd"});
//
// A folder is walked recursively in a stable order (sorted by path bytes).
// A symbolic link to a file is read as the file; one to a folder is never
// followed (a link back up would loop), so it is skipped. Files are taken
// by their first bytes: EAGLE XML (an "<eagle" element near the start), an
// Altium compound document with an Altium extension (.SchLib, .PcbLib,
// .IntLib) and an old binary EAGLE file with an EAGLE extension (.lbr,
// .sch, .brd: its reader explains that it cannot be read); everything else
// is skipped and counted. A walk stops with an error at folders nested
// deeper than kMaxDepth levels or more than kMaxEntries entries.
//
// A schematic and a board with the same path but for the extension (.sch
// and .brd, in any letter case) become one input, whether named or found
// in a folder: the library of the design, named after both.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/error.h"

namespace input_walk {

constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxEntries = 1'000'000;

// One conversion's input; `board` is the board read with a schematic.
struct Input {
  std::string path;
  std::string board;
};

// A folder named on the command line: how many inputs it gave (a design
// pair counts once) and how many of its files were skipped.
struct Folder {
  std::string path;
  std::size_t inputs = 0;
  std::size_t skipped = 0;
};

struct Inputs {
  std::vector<Input> inputs;  // in command-line order, each folder's in path order
  std::vector<Folder> folders;
};

pinmorph::Result<Inputs> collect(const std::vector<std::string>& paths);

// The files under `dir` taken as inputs, sorted, and the count of the others.
struct Walk {
  std::vector<std::string> files;
  std::size_t skipped = 0;
};
pinmorph::Result<Walk> walk(const std::string& dir, std::size_t max_depth = kMaxDepth,
                            std::size_t max_entries = kMaxEntries);

// Whether a file whose first bytes are `head` and whose lower-cased
// extension is `ext` is a library or design to convert.
bool is_input(std::string_view head, std::string_view ext);

// Schematics and boards of the same stem, side by side, joined into one
// input at the place of the first of them.
std::vector<Input> pair_designs(const std::vector<std::string>& files);
// The same, also giving for each input the index in `files` of its first file.
std::vector<Input> pair_designs(const std::vector<std::string>& files,
                                std::vector<std::size_t>& first);

}  // namespace input_walk
