// Texts and the frame of a picture: alignment, turning, overbars, the
// caption and the view box.
#include <algorithm>
#include <cmath>

#include "pinmorph/numbers.h"
#include "pinmorph/parts/geometry.h"
#include "pinmorph/text.h"
#include "render_svg.h"

namespace pinmorph::parts::render {

namespace {

// A monospace font's capital letters are about 0.73 em tall; a text's
// size is the height of its capitals.
constexpr double kEmPerSize = 1.37;
constexpr double kLinePitch = 1.6;   // line distance of multi-line texts, in sizes
constexpr double kDescent = 0.3;     // below the baseline, in sizes
constexpr double kPixels = 480;      // the longer side of a picture, in pixels
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Byte offset moved forward to the start of a UTF-8 character.
std::size_t char_boundary(std::string_view s, std::size_t i) {
  i = std::min(i, s.size());
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// The overbars of a text in order and apart, as the readers make them; a
// list out of order is sorted, and an empty span or one that overlaps an
// earlier one is dropped. `storage` holds the list when it is not `bars` itself.
const std::vector<Overbar>& ordered(const std::vector<Overbar>& bars,
                                    std::vector<Overbar>& storage) {
  bool in_order = true;
  for (std::size_t i = 0; i < bars.size() && in_order; ++i)
    in_order = bars[i].begin < bars[i].end && (i == 0 || bars[i].begin >= bars[i - 1].end);
  if (in_order) return bars;
  std::vector<Overbar> sorted = bars;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Overbar& a, const Overbar& b) { return a.begin < b.begin; });
  storage.clear();
  for (const Overbar& bar : sorted)
    if (bar.begin < bar.end && (storage.empty() || bar.begin >= storage.back().end))
      storage.push_back(bar);
  return storage;
}

// One line's content, with the overbar spans that fall into [begin, end)
// drawn as overlined tspans. `next` is the first span that may reach into
// the line; it is left at the first that may reach into a later one, so
// that the lines of a text go through its spans once.
std::string line_content(std::string_view text, std::size_t begin, std::size_t end,
                         const std::vector<Overbar>& overbars, std::size_t& next) {
  std::string out;
  std::size_t at = begin;
  while (next < overbars.size() && overbars[next].end <= begin) ++next;
  for (std::size_t i = next; i < overbars.size() && overbars[i].begin < end; ++i) {
    const Overbar& bar = overbars[i];
    std::size_t b = char_boundary(text, std::max(bar.begin, at));
    std::size_t e = char_boundary(text, std::min(bar.end, end));
    if (b >= e || b < at) continue;
    out += xml_escape(text.substr(at, b - at));
    append(out, "<tspan text-decoration=\"overline\">", xml_escape(text.substr(b, e - b)),
           "</tspan>");
    at = e;
  }
  out += xml_escape(text.substr(at, end - at));
  return out;
}

// Where a line is cut so that it holds at most kMaxLineCharacters
// characters.
std::size_t shown_end(std::string_view text, std::size_t begin, std::size_t end) {
  std::size_t i = begin;
  for (std::size_t n = 0; i < end && n < kMaxLineCharacters; ++n) {
    ++i;
    while (i < end && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// The font-family of a text in a named face, as KiCad draws it: the face,
// else a sans-serif one (KiCad falls back to its system's default face).
// Quotes and backslashes would end the CSS name: they are left out.
std::string face_family(std::string_view face) {
  std::string name;
  for (char c : face)
    if (c != '\'' && c != '"' && c != '\\') name += c;
  return "'" + name + "', sans-serif";
}

}  // namespace

double font_size(double size) { return size * kEmPerSize; }

std::size_t drawn_text_bytes(std::string_view text, std::size_t overbars) {
  constexpr std::size_t kLineMarkup = 48, kOverbarMarkup = 48, kElement = 160;
  constexpr std::size_t kLineBytes = kMaxLineCharacters * 4;  // four bytes at most a character
  std::size_t shown = 0, lines = 0;
  for (std::size_t b = 0; lines < kMaxTextLines && b <= text.size(); ++lines) {
    const std::size_t e = std::min(text.find('\n', b), text.size());
    shown += std::min(e - b, kLineBytes);
    b = e + 1;
  }
  return kElement + shown + kLineMarkup * lines + kOverbarMarkup * std::min(overbars, shown);
}

bool draw_text(Elements& out, const TextRun& run) {
  const TextStyle& st = run.style;
  if (run.text.empty() || !drawable(run.at) || !drawable(st.size) || !(st.size > 0) ||
      !drawable(st.rotation))
    return false;
  // The lines shown, each [begin, end) and whether it was cut; a last
  // line of its own marks the lines left out.
  struct Line {
    std::size_t begin, end;
    bool cut;
  };
  std::vector<Line> lines;
  bool more_lines = false;
  for (std::size_t b = 0;;) {
    if (lines.size() == kMaxTextLines - 1 && b <= run.text.size() &&
        run.text.find('\n', b) != std::string_view::npos) {
      more_lines = true;
      break;
    }
    std::size_t e = std::min(run.text.find('\n', b), run.text.size());
    const std::size_t shown = shown_end(run.text, b, e);
    lines.push_back({b, shown, shown < e});
    if (e == run.text.size()) break;
    b = e + 1;
  }
  if (more_lines) lines.push_back({0, 0, true});
  std::vector<Overbar> no_bars, sorted_bars;
  const std::vector<Overbar>& bars =
      run.overbars ? ordered(*run.overbars, sorted_bars) : no_bars;
  std::size_t next_bar = 0;
  auto content = [&](const Line& line) {
    std::string shown = line_content(run.text, line.begin, line.end, bars, next_bar);
    if (line.cut) shown += kEllipsis;
    return shown;
  };
  auto ems = [&](const Line& line) {
    return text_ems(run.text.substr(line.begin, line.end - line.begin)) + (line.cut ? 0.6 : 0);
  };
  const double size = st.size, fs = font_size(size);
  const double total = size + static_cast<double>(lines.size() - 1) * kLinePitch * size;
  const double top = st.v_align == VAlign::Top ? 0 : st.v_align == VAlign::Center ? -total / 2
                                                                                 : -total;
  double width = 0;
  for (const Line& line : lines) width = std::max(width, ems(line) * fs);
  const double left = st.h_align == HAlign::Left ? 0 : st.h_align == HAlign::Center ? -width / 2
                                                                                   : -width;
  const char* anchor = st.h_align == HAlign::Left     ? "start"
                       : st.h_align == HAlign::Center ? "middle"
                                                      : "end";

  Point at = to_svg(run.at);
  std::string transform;
  append(transform, "translate(", num(at.x), " ", num(at.y), ")");
  if (num(st.rotation) != "0") append(transform, " rotate(", num(-st.rotation), ")");
  if (st.mirrored) transform += " scale(-1 1)";

  std::string el;
  append(el, "<text transform=\"", transform, "\" font-size=\"", num(fs), "\"");
  if (!st.font.empty()) append(el, " font-family=\"", xml_escape(face_family(st.font)), "\"");
  if (std::string_view(anchor) != "start") append(el, " text-anchor=\"", anchor, "\"");
  if (st.bold) el += " font-weight=\"bold\"";
  if (st.italic) el += " font-style=\"italic\"";
  if (run.fill) append(el, " fill=\"", run.fill, "\"");
  if (run.opacity < 1) append(el, " fill-opacity=\"", num(run.opacity), "\"");
  if (lines.size() == 1) {
    // One line: the baseline on the text element itself.
    append(el, " y=\"", num(top + size), "\">", content(lines[0]));
  } else {
    el += ">";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      double baseline = top + size + static_cast<double>(i) * kLinePitch * size;
      append(el, "<tspan x=\"0\" y=\"", num(baseline), "\">", content(lines[i]), "</tspan>");
    }
  }
  el += "</text>";

  // The extent: the text's box in its own frame, turned and moved.
  Box box;
  const double corners[4][2] = {{left, top},
                                {left + width, top},
                                {left, top + total + kDescent * size},
                                {left + width, top + total + kDescent * size}};
  for (const auto& c : corners) {
    double x = st.mirrored ? -c[0] : c[0];
    // The picture's y points down, so a counter-clockwise turn is negative.
    Point r = rotate({x, -c[1]}, {}, st.rotation);
    box.add(Point{at.x + r.x, at.y - r.y});
  }
  out.svg += el;
  out.box.add(box);
  return true;
}

void draw_fitted_text(Elements& out, std::string_view text, Point at, double size, double width,
                      const char* extra_attributes) {
  double ems = text_ems(text);
  if (!(ems > 0) || !(size > 0) || !(width > 0)) return;
  double fs = std::min(size, width / ems);
  double length = ems * fs;
  append(out.svg, "<text x=\"", num(at.x), "\" y=\"", num(at.y), "\" font-size=\"", num(fs),
         "\" text-anchor=\"middle\" textLength=\"", num(length),
         "\" lengthAdjust=\"spacingAndGlyphs\"", extra_attributes, ">", xml_escape(text),
         "</text>");
  out.box.add(Point{at.x - length / 2, at.y - 0.8 * fs});
  out.box.add(Point{at.x + length / 2, at.y + 0.25 * fs});
}

std::string picture(const Frame& frame, const std::vector<Group>& groups) {
  Box drawing;
  for (const Group& g : groups)
    if (g.elements) drawing.add(g.elements->box);
  if (drawing.empty()) {
    drawing.add(Point{-1, -1});
    drawing.add(Point{1, 1});
  }
  double longest = std::max({drawing.width(), drawing.height(), 1e-3});
  double margin = std::max(0.06 * longest, frame.min_margin);
  Box view = drawing;
  view.grow(margin);

  // The caption, when there is one: a band below the drawing, as wide as
  // the view; a long caption widens the view a little and otherwise
  // shrinks to fit.
  double ems = text_ems(frame.caption);
  double size = 0.045 * std::max(view.width(), view.height());
  if (ems > 0 && ems * size > view.width()) {
    double wanted = std::min(ems * size, 1.25 * std::max(view.width(), view.height()));
    double extra = (wanted - view.width()) / 2;
    view.min_x -= extra;
    view.max_x += extra;
  }
  size = ems > 0 ? std::min(size, 0.96 * view.width() / ems) : size;
  double baseline = view.max_y + size;
  if (ems > 0) view.max_y += size * 1.5;

  double scale = kPixels / std::max(view.width(), view.height());
  std::string svg;
  append(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"", num(view.min_x), " ",
         num(view.min_y), " ", num(view.width()), " ", num(view.height()), "\" width=\"",
         fixed(std::max(1.0, std::round(view.width() * scale)), 0), "\" height=\"",
         fixed(std::max(1.0, std::round(view.height() * scale)), 0),
         "\" font-family=\"DejaVu Sans Mono, monospace\">\n");
  append(svg, "<title>", xml_escape(frame.title), "</title>\n");
  append(svg, "<rect class=\"background\" x=\"", num(view.min_x), "\" y=\"", num(view.min_y),
         "\" width=\"", num(view.width()), "\" height=\"", num(view.height()), "\" fill=\"",
         frame.background, "\"/>\n");
  for (const Group& g : groups) {
    if (!g.elements || g.elements->svg.empty()) continue;
    append(svg, "<g class=\"", g.css_class, "\" fill=\"", g.colour, "\" stroke=\"", g.colour,
           "\" stroke-width=\"0\" stroke-linecap=\"round\" stroke-linejoin=\"round\"");
    if (g.opacity < 1) append(svg, " opacity=\"", num(g.opacity), "\"");
    append(svg, ">", g.elements->svg, "</g>\n");
  }
  if (ems > 0) {
    Elements caption;
    draw_fitted_text(caption, frame.caption, {(view.min_x + view.max_x) / 2, baseline}, size,
                     0.96 * view.width(), "");
    append(svg, "<g class=\"caption\" fill=\"", frame.caption_colour, "\">", caption.svg,
           "</g>\n");
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace pinmorph::parts::render
