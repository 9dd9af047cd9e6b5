/*
 * Turns model shapes into SVG path, circle, rect and ellipse elements, and tracks each element's
 * extent in picture coordinates. Every point is checked with `drawable`, flipped by `to_svg` and
 * written through `num`. Lines and arcs become path commands; arcs are split into pieces of at
 * most a half turn, and the points where an arc reaches furthest along x or y are added to the
 * box. The drawing functions append to an `Elements`, whose box is widened by half the stroke
 * width. Text goes through `xml_escape`, and its width is estimated with `text_ems`.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "pinmorph/parts/geometry.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"
#include "render_svg.h"

namespace pinmorph::parts::render {

namespace {

constexpr double kPi = std::numbers::pi;

// Angles in the model are in degrees; the trigonometry of <cmath> needs radians.
double radians(double degrees) { return degrees * kPi / 180; }

// Decodes one code point of valid UTF-8 at `i`, advancing `i`.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  // Each byte is read as unsigned so that lead bytes of 0x80 and above compare correctly.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // A lead byte of 0xF0 or more starts a four-byte sequence, 0xE0 or more a three-byte one, and
  // any other a two-byte one. Its payload bits are those below the mask 0x3F >> extra, for example
  // 0x0F for a three-byte lead.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t cp = b & (0x3F >> extra);
  for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
  i += extra + 1;
  return cp;
}

// Below U+0020, XML allows only tab, newline and carriage return; U+FFFE and U+FFFF are also
// refused. Every other code point passes.
bool allowed_in_xml(char32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  return cp != 0xFFFE && cp != 0xFFFF;
}

// These ranges (Hangul Jamo, CJK, Hangul syllables, fullwidth forms, emoji, supplementary
// ideographs) are counted as two columns by `text_ems`.
bool is_wide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

// These are combining marks, the zero-width space and joiner, and variation selectors, all counted
// as zero width.
bool is_combining(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F) || cp == 0x200B ||
         cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F);
}

// Adds the points of an axis-parallel ellipse's arc where it reaches
// furthest along x or y, in model coordinates.
void add_arc_extremes(Box& box, Point c, double rx, double ry, double start, double sweep) {
  // Visits every multiple of 90° inside the swept range. For example, start 30 and sweep 100 give
  // lo 30 and hi 130, so only k = 90 is taken, the top of the arc. The ends themselves are added
  // by the callers.
  double lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
  for (double k = std::ceil(lo / 90) * 90; k <= hi; k += 90) {
    double a = radians(k);
    box.add(to_svg({c.x + rx * std::cos(a), c.y + ry * std::sin(a)}));
  }
}

// Path commands of an arc from `s` to `e` about `c` (model coordinates);
// the current point is `s`. Arcs beyond a half turn are split in two so
// that no segment's ends coincide.
void arc_commands(std::string& d, Point c, double rx, double ry, double start, double sweep,
                  Box& box) {
  add_arc_extremes(box, c, rx, ry, start, sweep);
  // A sweep of up to 180° fits in one piece. Because each piece is at most a half turn, the
  // large-arc flag can always be written as 0.
  int pieces = std::abs(sweep) > 180 ? 2 : 1;
  for (int k = 1; k <= pieces; ++k) {
    double a = radians(start + sweep * k / pieces);
    Point e = to_svg({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    // The y flip reverses the turning direction, so a positive (counter-clockwise) model sweep is
    // written with sweep-flag 0.
    append(d, " A", num(rx), " ", num(ry), " 0 0 ", sweep > 0 ? "0 " : "1 ", num(e.x), " ",
           num(e.y));
    box.add(e);
  }
}

std::string paint_attributes(const Paint& paint) {
  std::string a;
  // A null fill writes fill="none"; an empty string writes nothing, so the group's colour is
  // inherited; any other string is written as the colour.
  if (!paint.fill)
    a += " fill=\"none\"";
  else if (*paint.fill)
    append(a, " fill=\"", paint.fill, "\"");
  // A stroke width of zero writes no attribute at all, so the group's own stroke setting applies.
  if (paint.stroke_width > 0) append(a, " stroke-width=\"", num(paint.stroke_width), "\"");
  if (paint.extra) a += paint.extra;
  return a;
}

void add_element(Elements& out, std::string_view element, Box box, const Paint& paint) {
  out.svg.append(element);
  // A stroke straddles its outline, so half its width reaches past the geometric extent.
  box.grow(paint.stroke_width / 2);
  out.box.add(box);
}

// A sweep made usable: finite, non-zero, within one turn.
double clamp_sweep(double sweep) {
  // A result of 0 marks a straight edge or a shape that cannot be drawn. Larger sweeps are cut to
  // one turn, for example 450 becomes 360.
  if (!std::isfinite(sweep) || sweep == 0) return 0;
  return std::clamp(sweep, -360.0, 360.0);
}

// Appends an edge's commands from `s` to `e` (model coordinates).
void edge_commands(std::string& d, Point s, Point e, double curve, Box& box) {
  double sweep = clamp_sweep(curve);
  std::optional<ArcGeometry> arc = arc_geometry(s, e, sweep);
  // When `arc_geometry` gives no circle for these ends and this sweep, including a zero sweep, the
  // edge is drawn as a straight line.
  if (!arc) {
    Point p = to_svg(e);
    append(d, " L", num(p.x), " ", num(p.y));
    box.add(p);
    return;
  }
  // The arc's start angle is the direction from the centre to `s`, in degrees, as `arc_commands`
  // expects.
  double start = std::atan2(s.y - arc->center.y, s.x - arc->center.x) * 180 / kPi;
  arc_commands(d, arc->center, arc->radius, arc->radius, start, sweep, box);
}

}  // namespace

std::string num(double value) {
  // For example, -0.00004 rounds to -0; it compares equal to 0 and is replaced by +0, so "-0" is
  // never written.
  double r = std::round(value * 1e4) / 1e4;
  if (r == 0 || !std::isfinite(r)) r = 0;
  return shortest(r);
}

std::string xml_escape(std::string_view text) {
  // The lossy decoding is done first, so `next_code_point` only ever sees well-formed sequences.
  std::string valid = decode_utf8_lossy(text);
  std::string out;
  out.reserve(valid.size() + 8);
  for (std::size_t i = 0; i < valid.size();) {
    std::size_t begin = i;
    char32_t cp = next_code_point(valid, i);
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // An allowed code point keeps its original bytes, from `begin` to the advanced `i`.
        if (allowed_in_xml(cp))
          out.append(valid, begin, i - begin);
        else
          out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

double text_ems(std::string_view utf8) {
  std::string valid = decode_utf8_lossy(utf8);
  double ems = 0;
  for (std::size_t i = 0; i < valid.size();) {
    char32_t cp = next_code_point(valid, i);
    // For example, "Ab" is 1.2 ems, a single CJK ideograph is 1.2 ems, and "e" followed by U+0301
    // is 0.6 ems.
    ems += is_combining(cp) ? 0 : is_wide(cp) ? 1.2 : 0.6;
  }
  return ems;
}

bool drawable(double v) { return std::isfinite(v) && std::abs(v) <= kFarthest; }
bool drawable(Point p) { return drawable(p.x) && drawable(p.y); }

Point Placement::apply(Point local) const {
  Point r = rotate(local, {}, rotation);
  return {at.x + r.x, at.y + r.y};
}

void Box::add(Point p) {
  // Points with a non-finite coordinate are ignored, so they never widen the box.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  min_x = std::min(min_x, p.x);
  min_y = std::min(min_y, p.y);
  max_x = std::max(max_x, p.x);
  max_y = std::max(max_y, p.y);
}

void Box::add(const Box& other) {
  // An empty box would contribute only infinities, so it is skipped.
  if (other.empty()) return;
  add(Point{other.min_x, other.min_y});
  add(Point{other.max_x, other.max_y});
}

void Box::add_circle(Point center, double radius) {
  add(Point{center.x - radius, center.y - radius});
  add(Point{center.x + radius, center.y + radius});
}

void Box::grow(double margin) {
  // `!(margin > 0)` also rejects NaN, and an empty box stays empty.
  if (empty() || !(margin > 0)) return;
  min_x -= margin;
  min_y -= margin;
  max_x += margin;
  max_y += margin;
}

std::string outline_path(const std::vector<Vertex>& vertices, bool closed, Box& box) {
  std::size_t n = vertices.size();
  // With fewer than two vertices there is no edge, and a single undrawable vertex drops the whole
  // outline; an empty string tells the caller that nothing was drawn.
  if (n < 2) return {};
  for (const Vertex& v : vertices)
    if (!drawable(v.at)) return {};
  std::string d;
  Point first = to_svg(vertices[0].at);
  append(d, "M", num(first.x), " ", num(first.y));
  box.add(first);
  // A closed outline has n edges, the last running from vertex n-1 back to vertex 0 through the
  // modulo; an open one has n - 1. For example, a closed square has edges 0-1, 1-2, 2-3 and 3-0.
  std::size_t edges = closed ? n : n - 1;
  for (std::size_t i = 0; i < edges; ++i) {
    const Vertex& v = vertices[i];
    const Vertex& w = vertices[(i + 1) % n];
    if (closed && i + 1 == n && v.curve == 0) break;  // "Z" draws the last edge
    edge_commands(d, v.at, w.at, v.curve, box);
  }
  if (closed) d += " Z";
  return d;
}

bool draw_outline(Elements& out, const Polygon& polygon, const Paint& paint,
                  const Placement& place) {
  std::vector<Vertex> placed;
  placed.reserve(polygon.vertices.size());
  // The placement is rigid, so each vertex keeps its arc sweep unchanged.
  for (const Vertex& v : polygon.vertices) placed.push_back({place.apply(v.at), v.curve});
  Box box;
  std::string d = outline_path(placed, polygon.closed, box);
  if (d.empty()) return false;
  Paint p = paint;
  // An open outline is never filled, whatever the paint says.
  if (!polygon.closed) p.fill = nullptr;
  add_element(out, "<path d=\"" + d + "\"" + paint_attributes(p) + "/>", box, p);
  return true;
}

bool draw_shape(Elements& out, const Graphic& graphic, const Paint& paint) {
  const std::string attrs = paint_attributes(paint);
  Box box;
  std::string el;
  if (const auto* line = std::get_if<Line>(&graphic.shape)) {
    if (!drawable(line->start) || !drawable(line->end)) return false;
    Point a = to_svg(line->start), b = to_svg(line->end);
    // A lone line encloses no area, so its fill is always "none".
    Paint open = paint;
    open.fill = nullptr;
    append(el, "<path d=\"M", num(a.x), " ", num(a.y), " L", num(b.x), " ", num(b.y), "\"",
           paint_attributes(open), "/>");
    box.add(a);
    box.add(b);
  } else if (const auto* arc = std::get_if<Arc>(&graphic.shape)) {
    if (!drawable(arc->start) || !drawable(arc->end)) return false;
    double sweep = clamp_sweep(arc->sweep);
    std::optional<ArcGeometry> c = arc_geometry(arc->start, arc->end, sweep);
    // An arc without a single circle is written as its chord.
    if (!c) return draw_shape(out, {Line{arc->start, arc->end}, 0, Fill::None, graphic.layer}, paint);
    Point s = to_svg(arc->start);
    box.add(s);
    std::string d;
    append(d, "M", num(s.x), " ", num(s.y));
    // Unlike lines, arcs keep the paint's fill, so a filled arc shows the region closed by its
    // chord.
    double start = std::atan2(arc->start.y - c->center.y, arc->start.x - c->center.x) * 180 / kPi;
    arc_commands(d, c->center, c->radius, c->radius, start, sweep, box);
    append(el, "<path d=\"", d, "\"", attrs, "/>");
  } else if (const auto* circle = std::get_if<Circle>(&graphic.shape)) {
    if (!drawable(circle->center) || !drawable(circle->radius) || !(circle->radius > 0))
      return false;
    Point c = to_svg(circle->center);
    append(el, "<circle cx=\"", num(c.x), "\" cy=\"", num(c.y), "\" r=\"", num(circle->radius),
           "\"", attrs, "/>");
    // The radius is the same in model and picture units; only y is flipped.
    box.add_circle(c, circle->radius);
  } else if (const auto* rect = std::get_if<Rect>(&graphic.shape)) {
    if (!drawable(rect->a) || !drawable(rect->b)) return false;
    Point a = to_svg(rect->a), b = to_svg(rect->b);
    double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    double w = std::abs(a.x - b.x), h = std::abs(a.y - b.y);
    // The corner radius is limited to half the shorter side, so a 3 × 2 rectangle asked for radius
    // 5 gets 1. An undrawable radius gives square corners.
    double r = drawable(rect->corner_radius) ? std::clamp(rect->corner_radius, 0.0, std::min(w, h) / 2)
                                             : 0;
    if (r > 0)
      append(el, "<rect x=\"", num(x), "\" y=\"", num(y), "\" width=\"", num(w), "\" height=\"",
             num(h), "\" rx=\"", num(r), "\"", attrs, "/>");
    else
      append(el, "<path d=\"M", num(x), " ", num(y), " H", num(x + w), " V", num(y + h), " H",
             num(x), " Z\"", attrs, "/>");
    box.add(a);
    box.add(b);
  } else if (const auto* polygon = std::get_if<Polygon>(&graphic.shape)) {
    // Polygons are drawn in place, through the identity placement.
    return draw_outline(out, *polygon, paint, Placement{});
  } else if (const auto* bezier = std::get_if<Bezier>(&graphic.shape)) {
    Point p[4] = {bezier->p0, bezier->p1, bezier->p2, bezier->p3};
    for (Point& q : p) {
      // One undrawable control point drops the whole curve.
      if (!drawable(q)) return false;
      q = to_svg(q);
      box.add(q);
    }
    Paint open = paint;
    open.fill = nullptr;
    append(el, "<path d=\"M", num(p[0].x), " ", num(p[0].y), " C", num(p[1].x), " ",
           num(p[1].y), " ", num(p[2].x), " ", num(p[2].y), " ", num(p[3].x), " ", num(p[3].y),
           "\"", paint_attributes(open), "/>");
  } else if (const auto* ellipse = std::get_if<Ellipse>(&graphic.shape)) {
    double rx = ellipse->radius_x, ry = ellipse->radius_y;
    if (!drawable(ellipse->center) || !drawable(rx) || !drawable(ry) || !(rx > 0) || !(ry > 0) ||
        !drawable(ellipse->start_angle))
      return false;
    double sweep = clamp_sweep(ellipse->sweep);
    if (sweep == 0) return false;
    Point c = to_svg(ellipse->center);
    // A full turn is written as an ellipse element whose box is the full size of the two radii. A
    // partial sweep is written as a path that starts at the point for `start_angle`.
    if (std::abs(sweep) >= 360) {
      append(el, "<ellipse cx=\"", num(c.x), "\" cy=\"", num(c.y), "\" rx=\"", num(rx),
             "\" ry=\"", num(ry), "\"", attrs, "/>");
      box.add(Point{c.x - rx, c.y - ry});
      box.add(Point{c.x + rx, c.y + ry});
    } else {
      double a = radians(ellipse->start_angle);
      Point s = to_svg({ellipse->center.x + rx * std::cos(a), ellipse->center.y + ry * std::sin(a)});
      box.add(s);
      std::string d;
      append(d, "M", num(s.x), " ", num(s.y));
      arc_commands(d, ellipse->center, rx, ry, ellipse->start_angle, sweep, box);
      append(el, "<path d=\"", d, "\"", attrs, "/>");
    }
  }
  // A shape variant that matched none of the branches above leaves `el` empty and draws nothing.
  if (el.empty()) return false;
  add_element(out, el, box, paint);
  return true;
}

}  // namespace pinmorph::parts::render
