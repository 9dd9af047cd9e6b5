// SVG preview of a component: a dark card with a title, the box, and the
// pins on its left and right edges with their numbers and names, in the
// same split and order as the KiCad symbol.
#include <algorithm>
#include <string>

#include "altium_schlib.h"
#include "pin_sides.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace altium_schlib {

namespace {

constexpr double kCanvasWidth = 97.24;
// 97.24 units at 14 px per unit gives 1361.36 px.
constexpr double kCanvasWidthPx = 1361.36;  // 97.24 units at 14 px per unit
constexpr double kPxPerUnit = 14;
// The box runs from 29.62 to 29.62 + 38 = 67.62, and its centre, (29.62 + 67.62) / 2 = 48.62, is
// kTitleX, so the title sits centred over the box.
constexpr double kBoxLeft = 29.62;
constexpr double kBoxRight = 67.62;
constexpr double kBoxWidth = 38;
constexpr double kBoxTop = 4;
// This pitch matches the KiCad writer's 2.54, so the pin rows line up with the symbol.
constexpr double kPreviewPitch = 2.54;
constexpr double kPreviewPinLength = 7.62;
constexpr double kNameInset = 1.4;
constexpr double kNumberInset = 0.6;
constexpr double kNumberRise = 0.5;
constexpr double kNameDrop = 0.45;
constexpr double kTitleX = 48.62;
constexpr double kTitleY = 2.8;

std::string f0(double v) { return pinmorph::fixed(v, 0); }
std::string f1(double v) { return pinmorph::fixed(v, 1); }
std::string f2(double v) { return pinmorph::fixed(v, 2); }

// The backslashes that mark an Altium overbar are dropped. The preview draws the name without an
// overline.
std::string without_backslashes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
  return text;
}

// Left pins run from the box edge 29.62 outward to 22.00, right pins from 67.62 to 75.24. The
// number sits 0.6 inside the outer end and the name 1.4 inside the box. The "start" and "end"
// anchors make both texts extend toward the box.
void append_pins(std::string& out, const std::vector<detail::SidePin>& side, bool left) {
  const double x1 = left ? kBoxLeft : kBoxRight;
  const double x2 = left ? kBoxLeft - kPreviewPinLength : kPreviewPinLength + kBoxRight;
  const double number_x = left ? x2 + kNumberInset : x2 + -kNumberInset;
  const double name_x = left ? kNameInset + kBoxLeft : kBoxRight - kNameInset;
  const char* anchor = left ? "start" : "end";
  for (std::size_t i = 0; i < side.size(); ++i) {
    const nlohmann::json& pin = *side[i].entry;
    // Row i sits at 6.54 + i * 2.54. SVG y grows downward, so the first pin of each side, the one
    // with the highest Altium y, is drawn at the top.
    const double y = static_cast<double>(i) * kPreviewPitch + (kBoxTop + kPreviewPitch);
    pinmorph::append(out, "<line x1=\"", f2(x1), "\" y1=\"", f2(y), "\" x2=\"", f2(x2),
                     "\" y2=\"", f2(y), "\" stroke=\"#7cb6ff\" stroke-width=\"0.18\"/>");
    pinmorph::append(out, "<text x=\"", f2(number_x), "\" y=\"", f2(y + -kNumberRise),
                     "\" font-size=\"1.0\" fill=\"#8b949e\" text-anchor=\"", anchor, "\">",
                     esc(detail::pin_text(pin, "number")), "</text>");
    pinmorph::append(out, "<text x=\"", f2(name_x), "\" y=\"", f2(y + kNameDrop),
                     "\" font-size=\"1.25\" fill=\"#e6edf3\" text-anchor=\"", anchor, "\">",
                     esc(without_backslashes(detail::pin_text(pin, "name"))), "</text>\n");
  }
}

}  // namespace

// Only "&", "<" and ">" are replaced; quotes are kept, which is enough here because the result is
// only placed in text content.
std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string render_symbol_svg(const nlohmann::json& doc) {
  // The title shows "?" when the document is not an object or its module_name is missing or not a
  // string.
  std::string label = "?";
  if (doc.is_object()) {
    auto it = doc.find("module_name");
    if (it != doc.end() && it->is_string()) label = it->get<std::string>();
  }
  const detail::PinSides sides = detail::split_pins(doc);
  // Rows are at least 1, so a component with no pins still gets a box. For example, 3 left and 5
  // right pins give 5 rows, so the box is 5 * 2.54 + 2.54 = 15.24 tall, the canvas 23.24, and the
  // image 23.24 * 14 = 325.36 px, printed as 325.
  const std::size_t rows = std::max<std::size_t>({sides.left.size(), sides.right.size(), 1});
  const double box_height = static_cast<double>(rows) * kPreviewPitch + kPreviewPitch;
  const double canvas_height = 8 + box_height;

  std::string out;
  pinmorph::append(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ",
                   f1(kCanvasWidth), " ", f1(canvas_height), "\" width=\"", f0(kCanvasWidthPx),
                   "\" height=\"", f0(canvas_height * kPxPerUnit),
                   "\" font-family=\"monospace\">\n");
  pinmorph::append(out, "<rect x=\"0\" y=\"0\" width=\"", f1(kCanvasWidth), "\" height=\"",
                   f1(canvas_height), "\" fill=\"#0d1117\"/>");
  // (box_height + kBoxTop) - kBoxTop works out to box_height.
  pinmorph::append(out, "<rect x=\"", f2(kBoxLeft), "\" y=\"", f2(kBoxTop), "\" width=\"",
                   f2(kBoxWidth), "\" height=\"", f2((box_height + kBoxTop) - kBoxTop),
                   "\" fill=\"#10212a\" stroke=\"#00b8b1\" stroke-width=\"0.25\"/>\n");
  append_pins(out, sides.left, true);
  append_pins(out, sides.right, false);
  pinmorph::append(out, "<text x=\"", f2(kTitleX), "\" y=\"", f2(kTitleY),
                   "\" font-size=\"1.5\" fill=\"#00e6dc\" text-anchor=\"middle\">", esc(label),
                   " (", std::to_string(detail::pin_entry_count(doc)), " pins)</text>\n</svg>\n");
  return out;
}

}  // namespace altium_schlib
