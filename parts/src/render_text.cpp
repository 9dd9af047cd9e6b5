// Texts and the frame of a picture: alignment, turning, overbars, the
// caption and the view box.
#include <algorithm>
#include <cmath>

#include "pinmorph/numbers.h"
#include "geometry.h"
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

// Byte offset moved forward to the start of a UTF-8 character.
std::size_t char_boundary(std::string_view s, std::size_t i) {
  i = std::min(i, s.size());
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// One line's content, with the overbar spans of the whole text that fall
// into [begin, end) drawn as overlined tspans.
std::string line_content(std::string_view text, std::size_t begin, std::size_t end,
                         const std::vector<Overbar>* overbars) {
  std::string out;
  std::size_t at = begin;
  if (overbars) {
    for (const Overbar& bar : *overbars) {
      std::size_t b = char_boundary(text, std::max(bar.begin, at));
      std::size_t e = char_boundary(text, std::min(bar.end, end));
      if (b >= e || b < at) continue;
      out += xml_escape(text.substr(at, b - at));
      append(out, "<tspan text-decoration=\"overline\">", xml_escape(text.substr(b, e - b)),
             "</tspan>");
      at = e;
    }
  }
  out += xml_escape(text.substr(at, end - at));
  return out;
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

bool draw_text(Elements& out, const TextRun& run) {
  const TextStyle& st = run.style;
  if (run.text.empty() || !drawable(run.at) || !drawable(st.size) || !(st.size > 0) ||
      !drawable(st.rotation))
    return false;
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  for (std::size_t b = 0;;) {
    std::size_t e = run.text.find('\n', b);
    if (e == std::string_view::npos) {
      lines.emplace_back(b, run.text.size());
      break;
    }
    lines.emplace_back(b, e);
    b = e + 1;
  }
  const double size = st.size, fs = font_size(size);
  const double total = size + static_cast<double>(lines.size() - 1) * kLinePitch * size;
  const double top = st.v_align == VAlign::Top ? 0 : st.v_align == VAlign::Center ? -total / 2
                                                                                 : -total;
  double width = 0;
  for (auto [b, e] : lines) width = std::max(width, text_ems(run.text.substr(b, e - b)) * fs);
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
    append(el, " y=\"", num(top + size), "\">",
           line_content(run.text, lines[0].first, lines[0].second, run.overbars));
  } else {
    el += ">";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      double baseline = top + size + static_cast<double>(i) * kLinePitch * size;
      append(el, "<tspan x=\"0\" y=\"", num(baseline), "\">",
             line_content(run.text, lines[i].first, lines[i].second, run.overbars), "</tspan>");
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

  // The caption: a band below the drawing, as wide as the view; a long
  // caption widens the view a little and otherwise shrinks to fit.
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
  view.max_y += size * 1.5;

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
