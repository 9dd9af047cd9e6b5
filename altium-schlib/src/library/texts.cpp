// Texts: labels, text frames and notes drawn in the symbol, and the
// designator (the reference).
#include "converters.h"

namespace altium_schlib::detail {

namespace {

// Text frames mark a line break with "~1" and a tilde with "~~".
std::string frame_text(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A tilde followed by anything else, or ending the text, is kept as it is; "a~1b~~c" becomes
    // "a", a line break, then "b~c".
    if (s[i] == '~' && i + 1 < s.size() && (s[i + 1] == '1' || s[i + 1] == '~')) {
      out += s[i + 1] == '1' ? '\n' : '~';
      ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

void label(Build& b, const Item& item, Fields& f) {
  const std::string what = describe("label", item);
  parts::Text t;
  t.text = text(f, "TEXT");
  t.at = {length(f, "LOCATION.X"), length(f, "LOCATION.Y")};
  t.style = text_style(b, f);
  // Problems are checked only after every read, so one note lists all unreadable fields and the
  // label is dropped.
  if (!f.problems.empty()) return left_out(b, what, problems_text(f));
  if (t.text.empty()) return left_out(b, what, "it holds no text");
  if (flag(f, "ISHIDDEN")) return left_out(b, what, "it is hidden");
  std::optional<Placement> at = place(b, f, what);
  if (!at) return;
  note_cosmetic(b, f, what);
  b.symbol.texts.push_back({std::move(t), at->unit, at->body_style});
}

// A text frame (or note) becomes its text, hanging from the frame's top
// edge, and, when the frame shows a border or a fill, a rectangle.
void frame(Build& b, const Item& item, Fields& f, std::string_view kind) {
  const std::string what = describe(kind, item);
  const parts::Point a{length(f, "LOCATION.X"), length(f, "LOCATION.Y")};
  const parts::Point c{length(f, "CORNER.X"), length(f, "CORNER.Y")};
  parts::Text t;
  t.text = frame_text(text(f, "TEXT"));
  t.style = text_style(b, f);
  // The frame's text is always drawn upright and top-aligned, since it is placed at the frame's
  // top edge whatever rotation the style read.
  t.style.rotation = 0;
  t.style.v_align = parts::VAlign::Top;
  const double left = std::min(a.x, c.x), right = std::max(a.x, c.x);
  // ALIGNMENT: 0 centred, 1 left, 2 right.
  switch (integer(f, "ALIGNMENT")) {
    case 1:
      t.style.h_align = parts::HAlign::Left;
      t.at = {left, 0};
      break;
    case 2:
      t.style.h_align = parts::HAlign::Right;
      t.at = {right, 0};
      break;
    default:
      t.style.h_align = parts::HAlign::Center;
      t.at = {(left + right) / 2, 0};
  }
  // The text hangs from the larger y of the two corners; with corner x values 2 and 8 and
  // ALIGNMENT 2, it sits at x 8.
  t.at.y = std::max(a.y, c.y);
  if (!f.problems.empty()) return left_out(b, what, problems_text(f));
  std::optional<Placement> at = place(b, f, what);
  if (!at) return;
  approximated(b, what, "drawn as plain text: lines are not wrapped or clipped to the frame");
  const parts::Fill fl = fill(f);
  // The rectangle is added only when the frame shows a border or has a fill, and even when the
  // text is empty.
  if (flag(f, "SHOWBORDER") || fl != parts::Fill::None)
    b.symbol.graphics.push_back({{.shape = parts::Rect{a, c, 0}, .width = line_width(f), .fill = fl},
                                 at->unit,
                                 at->body_style});
  note_cosmetic(b, f, what);
  if (!t.text.empty()) b.symbol.texts.push_back({std::move(t), at->unit, at->body_style});
}

}  // namespace

void place_field(Build& b, Fields& f, parts::Field& field) {
  field.at = {length(f, "LOCATION.X"), length(f, "LOCATION.Y")};
  field.style = text_style(b, f);
  field.visible = !flag(f, "ISHIDDEN");
}

void convert_text(Build& b, const Item& item) {
  // Each item gets its own Fields, so problems of one item never spill into another's note.
  Fields f{item.props, {}};
  switch (item.kind) {
    case kLabel:
      count(b, "label");
      label(b, item, f);
      break;
    case kTextFrame:
      count(b, "text frame");
      frame(b, item, f, "text frame");
      break;
    case kNote:
      count(b, "note");
      frame(b, item, f, "note");
      break;
    default:
      break;
  }
}

void convert_designator(Build& b, const Item& item) {
  count(b, "designator");
  const std::string what = describe("designator", item);
  // The count is taken first, so a value above 1 means an earlier designator item has already been
  // met.
  if (b.symbol.log.source_items["designator"] > 1)
    return left_out(b, what, "the component has a designator already");
  Fields f{item.props, {}};
  std::string designator = text(f, "TEXT");
  place_field(b, f, b.symbol.reference);
  // Unlike labels, a designator is kept when fields do not read: those reads gave 0 and each
  // becomes a note.
  for (const std::string& p : f.problems) approximated(b, what, p + "; read as 0");
  note_cosmetic(b, f, what);
  // "U?": the prefix, and a question mark (or an asterisk) where the number
  // goes.
  std::string prefix = designator;
  while (!prefix.empty() && (prefix.back() == '?' || prefix.back() == '*')) prefix.pop_back();
  if (prefix.empty()) {
    approximated(b, what, "designator \"" + designator + "\" has no prefix; \"" +
                              b.symbol.reference.value + "\" used");
    return;
  }
  b.symbol.reference.value = prefix;
}

}  // namespace altium_schlib::detail
