// EAGLE's conventions for rotations, texts, names and descriptions, turned
// into the model's terms.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attributes.h"
#include "pinmorph/parts/model.h"

namespace eagle::library {

// An EAGLE orientation "[S][M]R<angle>": spin (texts stay as rotated,
// even upside down), mirror (about the y axis, after the rotation), and
// the angle in degrees counter-clockwise, normalised to [0, 360).
struct Rotation {
  double angle = 0;
  bool mirror = false;
  bool spin = false;
};
std::optional<Rotation> parse_rotation(std::string_view text);
// The element's "rot" attribute; absent gives R0, unreadable R0 and a note.
Rotation read_rotation(const Element& e);

// `angle` in [0, 360).
double normalized_angle(double angle);

// Which way vertical texts read: from the right (EAGLE's default) or, with
// the library setting verticaltext="down", from the left.
enum class VerticalText { Up, Down };

struct Alignment {
  pinmorph::parts::HAlign h = pinmorph::parts::HAlign::Left;
  pinmorph::parts::VAlign v = pinmorph::parts::VAlign::Bottom;
};
// "bottom-left" ... "top-right", "center".
std::optional<Alignment> parse_alignment(std::string_view text);

// Where a text of the given EAGLE orientation ends up, in model terms.
// EAGLE turns texts that would read upside down by 180 degrees about their
// anchor, swapping the alignment, unless they spin. On a board a mirrored
// text is read from the other side (its glyphs are mirrored, the angle as
// seen from the top runs the other way); in a schematic only its place is
// mirrored, the glyphs stay readable.
enum class TextPlace { Board, Schematic };
void orient_text(pinmorph::parts::TextStyle& style, Rotation rot, Alignment align, TextPlace place,
                 VerticalText vertical);

// A text as EAGLE shows it: "!" starts and ends an overbar (one left open
// runs to the end), "\!" is a literal "!".
struct DisplayText {
  std::string text;
  std::vector<pinmorph::parts::Overbar> overbars;
};
DisplayText display_text(std::string_view eagle_text);

// A pin name as shown: EAGLE drops everything from the first "@", which
// lets several pins share a shown name ("GND@1", "GND@2").
std::string_view shown_pin_name(std::string_view name);

// An EAGLE description (a subset of HTML, or plain text) as plain text:
// tags dropped, line breaks where breaks and list items were, a blank line
// between paragraphs, entities decoded, runs of white space collapsed, no
// two blank lines in a row.
std::string plain_text(std::string_view description);

// A part's name, and the length EAGLE's full name would have: more than
// the text's size when it was shortened.
struct PartName {
  std::string text;
  std::size_t full_size = 0;
  bool shortened() const { return full_size > text.size(); }
};

// The longest part name kept: longer ones are cut to this many bytes, the
// most an output name holds. Real names are a few dozen bytes; several "*"
// and "?" in a device set's and a technology's names multiply each other,
// so a name of a few kilobytes of source could otherwise be gigabytes long.
inline constexpr std::size_t kLongestPartName = 200;

// The names EAGLE gives the parts of one device set: "*" in the device
// set's name replaced by the technology (else the technology appended),
// then "?" replaced by the device (package variant) name (else that
// appended). A name is measured before it is made, and made only up to
// `limit` bytes, so each costs the size of the technology plus `limit`,
// whatever the names multiply to. A longer name is cut on a character
// boundary and ends in "..." and the technology and device (each cut to
// 48 bytes), unless those would take more than half the limit.
class PartNames {
 public:
  explicit PartNames(std::string_view deviceset);
  PartName name(std::string_view device, std::string_view technology,
                std::size_t limit = kLongestPartName);

 private:
  const std::string& pattern(bool drop_stars, bool drop_marks);

  std::string deviceset_;
  std::size_t stars_ = 0;  // "*" in the device set's name
  std::size_t marks_ = 0;  // "?" in it
  // The device set's name without "*", "?" or both, made when first needed.
  std::array<std::optional<std::string>, 4> patterns_;
};

}  // namespace eagle::library
