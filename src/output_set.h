// A library's outputs in one folder, replaced all together or not at all.
//
//   auto set = OutputSet::begin("out", "lib", {.files = {"lib.kicad_sym", "lib.report.json"},
//                                              .folders = {"lib.pretty"}}, inputs);
//   set->write("", "lib.kicad_sym", text);
//   set->write("lib.pretty", "R0805.kicad_mod", footprint);
//   std::vector<std::string> kept = set->kept();  // files a person put in lib.pretty
//   set->commit();
//
// Everything is first written into a hidden staging folder inside the
// output folder, then swapped into place by renames (folders exchanged
// whole where the system can) that are undone when one fails. Until
// commit() succeeds the previous outputs stay as they were; whatever
// happens, the staging folder is gone when the OutputSet is; those of runs
// that were killed go at the next run for the library.
//
// Nothing is ever written through a symbolic link: names are opened
// relative to the output folder without following links, a link where an
// output file goes is replaced itself, and an output folder that is a link
// (or not a folder) is refused.
//
// A hidden manifest, ".<library>.outputs", lists what the last run wrote.
// Files of the previous run that this one does not write are removed;
// anything else found in the output folders was put there by a person and
// is kept (see kept()). Only names starting with "<library>." are taken
// from the manifest, so a doctored one cannot remove other files.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <set>
#include <span>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pinmorph/error.h"
#include "pinmorph/fileio.h"

namespace output_set {

// Files no output may replace: device and inode of each.
using FileIds = std::set<std::pair<std::uint64_t, std::uint64_t>>;

// The names, inside the output folder, of a library's outputs.
struct Outputs {
  std::vector<std::string> files;    // files directly in the output folder
  std::vector<std::string> folders;  // folders of files
};

class OutputSet {
 public:
  // Opens the output folder `dir` (which the user named: a link to it is
  // followed) and prepares the staging folder for the outputs `outputs` of
  // the library `library`. Fails, changing nothing, when an output's name
  // is taken by something it must not replace: one of `inputs`, a folder
  // where a file goes, a link or a file where a folder goes.
  static pinmorph::Result<OutputSet> begin(const std::string& dir, const std::string& library,
                                           Outputs outputs,
                                           std::shared_ptr<const FileIds> inputs);

  OutputSet(OutputSet&& other) noexcept;
  OutputSet& operator=(OutputSet&&) = delete;
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;
  ~OutputSet();

  // Stages the file `name` in the output folder (`folder` empty) or in one
  // of the output folders. Each name is written once. Several threads may
  // write at once.
  std::optional<pinmorph::Error> write(std::string_view folder, std::string_view name,
                                       std::string_view content);
  // The same for content in pieces, written one after another.
  std::optional<pinmorph::Error> write(std::string_view folder, std::string_view name,
                                       std::span<const std::string_view> pieces);

  // The files in the output folders that neither the previous run nor
  // this one wrote ("<folder>/<name>", sorted): they stay where they are.
  // Meaningful once every file is staged.
  std::vector<std::string> kept() const;

  // Puts the staged outputs in place of the previous ones and removes the
  // previous run's files that were not written again. On failure the
  // previous outputs are as they were.
  std::optional<pinmorph::Error> commit();

 private:
  OutputSet() = default;
  void close_all();
  bool is_input(const struct stat& st) const;

  std::string dir_;                 // as given, for messages
  std::string library_;
  int dir_fd_ = -1;                 // the output folder
  std::string staging_;             // name of the staging folder in it
  int staging_fd_ = -1;
  Outputs outputs_;
  std::vector<std::string> stale_folders_;  // folders of the last run not written now
  std::vector<std::string> stale_files_;    // files of the last run not written now
  std::set<std::string> previous_;          // the last run's manifest entries
  std::set<std::string> staged_;            // "<folder>/<name>" or "<name>"
  std::unique_ptr<std::mutex> staged_lock_ = std::make_unique<std::mutex>();
  std::shared_ptr<const FileIds> inputs_;
  bool committed_ = false;
};

}  // namespace output_set
