// Notes of one part or of the library: every source item that was left out
// or converted only approximately, with the reason (its own words, or a gap
// and its figures). Notes giving the same reason merge into one note naming all their items, so that a footprint
// with forty pads sized the same way reads as one line, not forty.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "pinmorph/parts/model.h"

namespace eagle::library {

class NoteLog {
 public:
  void left_out(std::string_view item, std::string reason) {
    add(item, {.reason = std::move(reason), .approximated = false});
  }
  void approximated(std::string_view item, std::string reason) {
    add(item, {.reason = std::move(reason), .approximated = true});
  }
  // Notes of what the output cannot hold, given as a gap and its figures.
  void left_out(std::string_view item, pinmorph::parts::Gap gap,
                pinmorph::parts::GapFigures figures = {}) {
    add(item, {.approximated = false, .gap = gap, .figures = std::move(figures)});
  }
  void approximated(std::string_view item, pinmorph::parts::Gap gap,
                    pinmorph::parts::GapFigures figures = {}) {
    add(item, {.approximated = true, .gap = gap, .figures = std::move(figures)});
  }
  // Adds a note as it is, merging it like the others.
  void add(const pinmorph::parts::Note& note) { add(note.item, note); }
  bool empty() const { return notes_.empty(); }
  std::vector<pinmorph::parts::Note> take() &&;

 private:
  // Adds `note` (its item aside) for `item`.
  void add(std::string_view item, pinmorph::parts::Note note);

  // What makes two notes one: all but the item.
  using Key = std::tuple<std::string, bool, pinmorph::parts::Gap, pinmorph::parts::GapFigures>;

  std::vector<pinmorph::parts::Note> notes_;
  std::map<Key, std::size_t> by_reason_;
};

// What a note adds to the model's size, in units of SymbolDraft::weight.
std::size_t note_weight(const pinmorph::parts::Note& note);

// A name as notes show it: cut after 60 bytes (on a character boundary)
// with "..." so that huge names cannot flood a report, invalid UTF-8
// replaced; `quoted` adds double quotes.
std::string shortened(std::string_view name);
std::string quoted(std::string_view name);

// A point as notes show it: "(1.27, -0.5)".
std::string point_text(double x, double y);

}  // namespace eagle::library
