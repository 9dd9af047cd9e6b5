// Compiled patterns shared by the scanners, the converter and the previews
// (internal to the module). A caller compiles the few patterns it needs once
// and reuses them for every element it visits, instead of compiling an
// attribute pattern per lookup.
#pragma once

#include <re2/re2.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace eagle::pattern {

// The attribute pattern `{name}="([^"]*)"`, the name inserted as a regular
// expression. When the name is letters, digits and underscores (every name
// the module uses) the pattern is a literal, and its leftmost match is the
// first `{name}="` that a closing quote follows: a plain search finds it,
// several times faster than the regular-expression engine. Other names are
// compiled; one that does not compile finds nothing.
struct Attr {
  explicit Attr(std::string_view name);
  std::string literal;      // `{name}="`, or empty when `re` is used
  std::unique_ptr<RE2> re;  // the compiled pattern for other names
};

// The element pattern `<{tag}\b[^>]*/?>` with a Unicode word boundary: from
// "<" and the tag name to the first ">" after it.
// Every match starts with the literal "<" and tag name, so the search finds
// those candidates by plain search and decides each where it stands. For a
// tag of ASCII letters, digits and underscores (every tag the module reads)
// the character after the name decides, and valid UTF-8 up to the ">" does
// the rest: the pattern, whose Unicode word class costs about a millisecond
// to compile (more than scanning a large library), is compiled only for a
// character after the name outside ASCII or bytes that are not UTF-8.
// Other tags always use the pattern.
struct Element {
  explicit Element(std::string_view tag);
  std::string opening;  // "<" and the tag name
  bool plain = false;   // the tag is ASCII letters, digits and underscores
  std::string source;   // the pattern
  // The compiled pattern, made on first use and shared by every caller.
  const RE2& re() const;

 private:
  mutable std::once_flag compiled_;
  mutable std::unique_ptr<RE2> re_;
};

// The elements the module reads, shared by every caller.
const Element& smd_element();
const Element& pad_element();
const Element& wire_element();
const Element& pin_element();
const Element& connect_element();

// The first capture of the leftmost match in `text`, as a view into it.
std::optional<std::string_view> attr(std::string_view text, const Attr& a);

// attr, trimmed of Unicode white space and read as a decimal number.
std::optional<double> fattr(std::string_view text, const Attr& a);

// The rotation in degrees written in the "rot" attribute; 0 when absent or
// unreadable. `rot` must be the pattern for "rot".
double rot_deg(std::string_view tag, const Attr& rot);

// The next match at or after `pos`, or absent.
std::optional<std::string_view> next_element(std::string_view text, std::size_t pos,
                                             const Element& e);

// Calls fn(match) for each successive match, each search starting where the
// previous match ended.
template <class Fn>
void for_each_element(std::string_view text, const Element& e, Fn&& fn) {
  std::size_t pos = 0;
  while (std::optional<std::string_view> m = next_element(text, pos, e)) {
    fn(*m);
    std::size_t end = static_cast<std::size_t>(m->data() - text.data()) + m->size();
    // An element match is never empty, so the scan always advances.
    pos = end > pos ? end : pos + 1;
    if (pos > text.size()) break;
  }
}

// A pin's length in millimetres from its "length" attribute, compared
// exactly: "middle", an absent value or any other text give 5.08.
inline double pin_length(std::optional<std::string_view> length) {
  if (length == "point") return 0;
  if (length == "short") return 2.54;
  if (length == "long") return 7.62;
  return 5.08;
}

// How many bytes of pad text the pins of one symbol may repeat from the
// pin-to-pad map. Each pin shows the pad text of its name; a real library
// names each pin of a symbol once, so these texts add up to less than the
// document. An input that repeats one long pad text over many pins would
// blow the output up far beyond its own size: past this budget no symbol
// text or preview is made.
inline std::size_t repeated_pad_budget(std::string_view document) {
  return document.size() + (std::size_t{1} << 20);
}

}  // namespace eagle::pattern
