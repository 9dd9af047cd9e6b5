#include "pin_sides.h"

#include <algorithm>
#include <limits>

#include "pinmorph/json_member.h"

namespace altium_schlib::detail {

namespace {

using nlohmann::json;

using pinmorph::json_member;

// Left pins are exactly those whose x is an integer below 0; a missing,
// floating-point or non-negative x puts the pin on the right.
bool is_left(const json& pin) {
  const json* x = json_member(pin, "x");
  return x && x->is_number_integer() && !x->is_number_unsigned() &&
         x->get<std::int64_t>() < 0;
}

// y as a signed 64-bit integer; anything else (missing, floating point, an
// unsigned value beyond the signed range) counts as 0.
std::int64_t sort_y(const json& pin) {
  const json* y = json_member(pin, "y");
  if (!y || !y->is_number_integer()) return 0;
  if (y->is_number_unsigned()) {
    auto u = y->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? 0
               : static_cast<std::int64_t>(u);
  }
  return y->get<std::int64_t>();
}

}  // namespace

PinSides split_pins(const json& doc) {
  PinSides sides;
  const json* pins = json_member(doc, "pins");
  if (!pins || !pins->is_array()) return sides;
  for (const json& pin : *pins)
    (is_left(pin) ? sides.left : sides.right).push_back({&pin, sort_y(pin)});
  auto higher_first = [](const SidePin& a, const SidePin& b) { return a.y > b.y; };
  std::stable_sort(sides.left.begin(), sides.left.end(), higher_first);
  std::stable_sort(sides.right.begin(), sides.right.end(), higher_first);
  return sides;
}

std::string pin_text(const json& pin, const char* key) {
  const json* v = json_member(pin, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::size_t pin_entry_count(const json& doc) {
  const json* pins = json_member(doc, "pins");
  return pins && pins->is_array() ? pins->size() : 0;
}

}  // namespace altium_schlib::detail
