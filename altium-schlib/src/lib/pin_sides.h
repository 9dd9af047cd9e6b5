// How the KiCad writer and the preview read the pins of a component
// document: the split into left and right pins and their top-to-bottom
// order. Both outputs use this so that symbol and preview agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace altium_schlib::detail {

// A pin entry of the document (not a copy) with its y as read for sorting.
struct SidePin {
  const nlohmann::json* entry;
  std::int64_t y;
};

struct PinSides {
  std::vector<SidePin> left;   // integer x below 0
  std::vector<SidePin> right;  // everything else
};

// Splits the document's `pins` array into left and right pins, each sorted
// by y, largest first; pins with equal y keep their document order. A
// document without a `pins` array has no pins.
PinSides split_pins(const nlohmann::json& doc);

// The string value of `key` in a pin entry; empty when missing or not a
// string.
std::string pin_text(const nlohmann::json& pin, const char* key);

// The number of entries of the document's `pins` array, 0 without one.
std::size_t pin_entry_count(const nlohmann::json& doc);

}  // namespace altium_schlib::detail
