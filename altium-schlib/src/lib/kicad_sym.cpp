// KiCad symbol library (format 20211014) with one generated box symbol:
// left pins on the box's left edge, all others on its right edge, each side
// top to bottom by the Altium y, the box sized by the longer side.
#include <algorithm>
#include <string>

#include "altium_schlib.h"
#include "pin_sides.h"
#include "pinmorph/kicad_text.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace altium_schlib {

namespace {

constexpr double kPitch = 2.54;       // pin pitch and top margin
constexpr double kHalfWidth = 19.05;  // the box spans -19.05 .. 19.05
constexpr double kPinLength = 5.08;
constexpr double kTextOffset = 1.27;  // Reference/Value distance beyond the box

std::string mm(double v) { return pinmorph::fixed(v, 2); }

// Altium marks an overbar with backslashes (R\S\T\); KiCad wraps the
// overlined text in ~{...}.
std::string pin_name(std::string name) {
  if (name.find('\\') != std::string::npos) {
    name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
    name = "~{" + name + "}";
  }
  return name;
}

void append_pins(std::string& out, const std::vector<detail::SidePin>& side, double half_height,
                 bool left) {
  const std::string x = mm(left ? -kHalfWidth - kPinLength : kHalfWidth + kPinLength);
  const char* angle = left ? "0" : "180";
  for (std::size_t i = 0; i < side.size(); ++i) {
    const nlohmann::json& pin = *side[i].entry;
    double y = (half_height - kPitch) - static_cast<double>(i) * kPitch;
    pinmorph::append_kicad_pin(out, x + " " + mm(y) + " " + angle, mm(kPinLength),
                               pin_name(detail::pin_text(pin, "name")),
                               detail::pin_text(pin, "number"));
  }
}

}  // namespace

std::string to_kicad_sym(const nlohmann::json& doc, std::string_view name) {
  const detail::PinSides sides = detail::split_pins(doc);
  const std::size_t rows = std::max<std::size_t>({sides.left.size(), sides.right.size(), 1});
  const double h = (static_cast<double>(rows) * kPitch) * 0.5 + kPitch;
  std::string pins;
  append_pins(pins, sides.left, h, true);
  append_pins(pins, sides.right, h, false);
  const pinmorph::KicadSymbolFrame frame{.reference_y = mm(kTextOffset + h),
                                         .value_y = mm(-kTextOffset - h),
                                         .start_x = mm(-kHalfWidth),
                                         .start_y = mm(h),
                                         .end_x = mm(kHalfWidth),
                                         .end_y = mm(-h)};
  return pinmorph::one_symbol_library(name, "altium-schlib", frame, pins);
}

}  // namespace altium_schlib
