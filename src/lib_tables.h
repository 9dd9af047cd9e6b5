// KiCad's library tables (sym-lib-table, fp-lib-table): the converted
// libraries made visible to KiCad without hand work.
//
// When the output folder is a KiCad project folder (it holds a .kicad_pro
// file), the libraries are added to the project's own tables with paths
// relative to the project (${KIPRJMOD}). A table that exists is merged
// with: the new entries go before its closing parenthesis and every byte
// the user wrote stays as it was. A nickname is what symbols use to name
// their footprints ("mylib:SOT23"), so it is never changed to make room:
// a library whose nickname the table already gives to another path is not
// added, and the run says so. A table that does not read as a library
// table, or that is a symbolic link, is left alone. Elsewhere, the lines
// to paste into a table are shown instead.
//
//   std::vector<lib_tables::Library> libs{{Kind::Footprints, "mylib", "mylib.pretty"}};
//   std::string text = lib_tables::register_libraries("out", libs);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/error.h"

namespace lib_tables {

enum class Kind : std::uint8_t { Symbols, Footprints };

// One converted library: its nickname (the library name) and its file or
// folder name inside the output folder.
struct Library {
  Kind kind;
  std::string nickname;
  std::string file;
};

// What a merge did with each library.
enum class Outcome : std::uint8_t {
  Added,
  Present,  // the table already names this path under this nickname
  Taken,    // the nickname is the table's name for another path
  Invalid,  // the nickname cannot be a KiCad nickname (empty, or holds ':')
};

struct Merged {
  std::string text;              // the table to write; unchanged when nothing was added
  std::vector<Outcome> outcomes;  // one per library, in order
  bool changed = false;
};

// "sym-lib-table" or "fp-lib-table".
std::string_view table_file(Kind kind);

// One table entry: (lib (name "nick")(type "KiCad")(uri "uri")(options "")(descr "")).
std::string entry(std::string_view nickname, std::string_view uri);

// Merges the libraries of the table's kind into the table text `existing`
// (empty when there is no table yet), each at the URI "<uri_prefix>/<file>".
// Fails when `existing` is not a library table of that kind.
pinmorph::Result<Merged> merge(std::string_view existing, Kind kind,
                               const std::vector<Library>& libs, std::string_view uri_prefix);

// For the output folder `dir`: adds the libraries to the project's tables
// when `dir` holds a .kicad_pro, otherwise composes the lines to paste.
// Returns what to show (empty when there is nothing to say); problems with
// a table go to `errors`, one line each.
std::string register_libraries(const std::string& dir, const std::vector<Library>& libs,
                               std::string& errors);

}  // namespace lib_tables
