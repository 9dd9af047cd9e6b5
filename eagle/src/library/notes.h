// Notes of one part or of the library: every source item that was left out
// or converted only approximately, with the reason. Notes giving the same
// reason merge into one note naming all their items, so that a footprint
// with forty pads sized the same way reads as one line, not forty.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pinmorph/parts/model.h"

namespace eagle::library {

class NoteLog {
 public:
  void left_out(std::string_view item, std::string reason) { add(item, std::move(reason), false); }
  void approximated(std::string_view item, std::string reason) {
    add(item, std::move(reason), true);
  }
  // Adds a note as it is, merging it like the others.
  void add(const pinmorph::parts::Note& note) { add(note.item, note.reason, note.approximated); }
  bool empty() const { return notes_.empty(); }
  std::vector<pinmorph::parts::Note> take() &&;

 private:
  void add(std::string_view item, std::string reason, bool approximated);

  std::vector<pinmorph::parts::Note> notes_;
  std::map<std::pair<std::string, bool>, std::size_t> by_reason_;
};

// A name as notes show it: cut after 60 bytes (on a character boundary)
// with "..." so that huge names cannot flood a report, invalid UTF-8
// replaced; `quoted` adds double quotes.
std::string shortened(std::string_view name);
std::string quoted(std::string_view name);

// A point as notes show it: "(1.27, -0.5)".
std::string point_text(double x, double y);

}  // namespace eagle::library
