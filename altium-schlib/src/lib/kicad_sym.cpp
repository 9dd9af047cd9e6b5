// KiCad symbol library (format 20211014) with one generated box symbol:
// left pins on the box's left edge, all others on its right edge, each side
// top to bottom by the Altium y, the box sized by the longer side.
#include <algorithm>
#include <string>

#include "altium_schlib.h"
#include "pin_sides.h"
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
// overlined text in ~{...}. A double quote cannot stand in a KiCad string as
// such and becomes an apostrophe.
std::string pin_name(std::string name) {
  if (name.find('\\') != std::string::npos) {
    name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
    name = "~{" + name + "}";
  }
  std::replace(name.begin(), name.end(), '"', '\'');
  return pinmorph::kicad_escape(name);
}

std::string pin_number(std::string number) {
  std::replace(number.begin(), number.end(), '"', '\'');
  return pinmorph::kicad_escape(number);
}

void append_pins(std::string& out, const std::vector<detail::SidePin>& side, double half_height,
                 bool left) {
  const std::string x = mm(left ? -kHalfWidth - kPinLength : kHalfWidth + kPinLength);
  const char* angle = left ? "0" : "180";
  for (std::size_t i = 0; i < side.size(); ++i) {
    const nlohmann::json& pin = *side[i].entry;
    double y = (half_height - kPitch) - static_cast<double>(i) * kPitch;
    pinmorph::append(out, "      (pin bidirectional line (at ", x, " ", mm(y), " ", angle,
                     ") (length ", mm(kPinLength), ")\n");
    pinmorph::append(out, "        (name \"", pin_name(detail::pin_text(pin, "name")),
                     "\" (effects (font (size 1.27 1.27)))) (number \"",
                     pin_number(detail::pin_text(pin, "number")),
                     "\" (effects (font (size 1.27 1.27)))))\n");
  }
}

}  // namespace

std::string to_kicad_sym(const nlohmann::json& doc, std::string_view name) {
  const detail::PinSides sides = detail::split_pins(doc);
  const std::size_t rows = std::max<std::size_t>({sides.left.size(), sides.right.size(), 1});
  const double h = (static_cast<double>(rows) * kPitch) * 0.5 + kPitch;
  const std::string sym = pinmorph::kicad_escape(name);

  std::string out;
  out += "(kicad_symbol_lib (version 20211014) (generator altium-schlib)\n";
  pinmorph::append(out, "  (symbol \"", sym, "\" (in_bom yes) (on_board yes)\n");
  pinmorph::append(out, "    (property \"Reference\" \"U\" (at 0 ", mm(kTextOffset + h),
                   " 0) (effects (font (size 1.27 1.27))))\n");
  pinmorph::append(out, "    (property \"Value\" \"", sym, "\" (at 0 ", mm(-kTextOffset - h),
                   " 0) (effects (font (size 1.27 1.27))))\n");
  pinmorph::append(out, "    (symbol \"", sym, "_1_1\"\n");
  pinmorph::append(out, "      (rectangle (start ", mm(-kHalfWidth), " ", mm(h), ") (end ",
                   mm(kHalfWidth), " ", mm(-h),
                   ") (stroke (width 0.254) (type default)) (fill (type background)))\n");
  append_pins(out, sides.left, h, true);
  append_pins(out, sides.right, h, false);
  out += "    )\n  )\n)\n";
  return out;
}

}  // namespace altium_schlib
