/*
 * Collects notes for a library, merging those that give the same reason. The first note for a
 * given reason, approximation flag, gap and figures keeps its place in order, and later items for
 * that key are appended to its item list. The helpers below cut names to a bounded, valid UTF-8
 * form for messages.
 */
#include "notes.h"

#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace eagle::library {

void NoteLog::add(std::string_view item, pinmorph::parts::Note note) {
  // The index stored is the position the note would take if it is new.
  auto [it, fresh] = by_reason_.try_emplace(
      Key{note.reason, note.approximated, note.gap, note.figures}, notes_.size());
  if (fresh) {
    note.item = std::string(item);
    notes_.push_back(std::move(note));
    return;
  }
  // Example: "package A" and then "package B" with the same reason give one note with item
  // "package A, package B".
  std::string& items = notes_[it->second].item;
  // The same item noted twice for the same reason is one note.
  if (items == item) return;
  pinmorph::append(items, ", ", item);
}

// Also clears the index, whose positions would refer to the vector just moved out.
std::vector<pinmorph::parts::Note> NoteLog::take() && {
  by_reason_.clear();
  return std::move(notes_);
}

std::size_t note_weight(const pinmorph::parts::Note& note) {
  // A gap is worded when shown: allow for the sentence.
  constexpr std::size_t kNote = 64, kGapWording = 64;
  // An estimate in bytes: fixed overhead plus the text fields.
  return kNote + note.item.size() + note.reason.size() + note.figures.value.size() +
         note.figures.second.size() + (note.gap == pinmorph::parts::Gap::None ? 0 : kGapWording);
}

std::string shortened(std::string_view name) {
  constexpr std::size_t kShown = 60;
  std::string_view shown = name;
  if (name.size() > kShown) {
    std::size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    shown = name.substr(0, end);
  }
  // An invalid sequence is decoded lossily, so every result is valid UTF-8.
  std::string out =
      pinmorph::is_valid_utf8(shown) ? std::string(shown) : pinmorph::decode_utf8_lossy(shown);
  if (shown.size() < name.size()) out += "...";
  return out;
}

std::string quoted(std::string_view name) {
  std::string out = "\"";
  pinmorph::append(out, shortened(name), "\"");
  return out;
}

std::string point_text(double x, double y) {
  std::string out = "(";
  pinmorph::append(out, pinmorph::shortest(x), ", ", pinmorph::shortest(y), ")");
  return out;
}

}  // namespace eagle::library
