// Reading one EAGLE element. Its attributes are gathered once; every
// problem (an unknown attribute, a number that cannot be read or is out of
// range) becomes a note of the element's part, naming the element the way
// a person finds it in the file. The name is only made when a note needs it.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "notes.h"

namespace eagle::library {

class Element {
 public:
  // `index` counts the elements of this kind in the parent, from 1; a
  // parent (a polygon for its vertex) prefixes the name.
  Element(pugi::xml_node node, NoteLog* notes, std::size_t index = 0,
          const Element* parent = nullptr);
  // An element with a name of its own making.
  Element(pugi::xml_node node, NoteLog* notes, std::string item);

  pugi::xml_node node() const { return node_; }
  NoteLog& notes() const { return *notes_; }
  // "wire 3 at (1.27, 0)", "smd \"1\" at (0, 0)", "gate \"A\"".
  std::string item() const;

  // The attribute's text; empty when absent.
  std::string_view get(std::string_view name) const;
  bool has(std::string_view name) const;

  void left_out(std::string reason) const { notes_->left_out(item(), std::move(reason)); }
  void approximated(std::string reason) const { notes_->approximated(item(), std::move(reason)); }
  void left_out(pinmorph::parts::Gap gap, pinmorph::parts::GapFigures figures = {}) const {
    notes_->left_out(item(), gap, std::move(figures));
  }
  void approximated(pinmorph::parts::Gap gap, pinmorph::parts::GapFigures figures = {}) const {
    notes_->approximated(item(), gap, std::move(figures));
  }

 private:
  void gather();

  static constexpr std::size_t kCached = 16;
  pugi::xml_node node_;
  NoteLog* notes_;
  std::size_t index_ = 0;
  const Element* parent_ = nullptr;
  std::string fixed_item_;
  std::array<std::pair<std::string_view, std::string_view>, kCached> attrs_;
  std::size_t count_ = 0;
  bool overflow_ = false;  // more attributes than cached: look the rest up in the node
};

// The attribute's text of a plain node; empty when absent.
std::string_view attr(pugi::xml_node node, const char* name);
bool has_attr(pugi::xml_node node, const char* name);

// The text as valid UTF-8: invalid bytes become U+FFFD.
std::string utf8(std::string_view text);
// An attribute's text as valid UTF-8.
std::string attr_utf8(pugi::xml_node node, const char* name);
std::string attr_utf8(const Element& e, std::string_view name);

// A coordinate or length in millimetres, required: absent, unreadable or
// beyond 10 m gives a note that the element is left out, and nothing.
std::optional<double> required_mm(const Element& e, std::string_view name);
// The same, but absent gives `fallback` silently and a bad value gives
// `fallback` with a note.
double optional_mm(const Element& e, std::string_view name, double fallback);
// A plain number (percentages, angles) with the same rules as optional_mm.
double optional_number(const Element& e, std::string_view name, double fallback);
// "yes" / "no"; absent gives `fallback`, anything else a note and `fallback`.
bool optional_bool(const Element& e, std::string_view name, bool fallback);
// An EAGLE layer number; absent or unreadable gives a note and nothing.
std::optional<int> required_layer(const Element& e);

// Notes every attribute of the element that is not in `known`, and the
// managed-library attributes (urn, library_version...) that are.
void note_unknown_attributes(const Element& e, std::initializer_list<std::string_view> known);

// Notes every child element of `e` whose name is not in `known`.
void note_unknown_children(const Element& e, std::initializer_list<std::string_view> known);

}  // namespace eagle::library
