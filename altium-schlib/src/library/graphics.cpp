// Graphic records: lines, polylines, polygons, rectangles, arcs, ellipses,
// Béziers and pie charts.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "converters.h"
#include "pinmorph/text.h"

namespace altium_schlib::detail {

namespace {

// Adds the graphic unless a property did not read.
void add(Build& b, const Item& item, std::string_view kind, Fields& f, parts::Graphic g) {
  // Any property that failed to read drops the whole graphic, with the problems as the reason.
  // Cosmetic notes are added only for graphics that are kept.
  const std::string label = describe(kind, item);
  if (!f.problems.empty()) {
    left_out(b, label, problems_text(f));
    return;
  }
  // place() has already noted or counted the item when it returns nothing.
  std::optional<Placement> at = place(b, f, label);
  if (!at) return;
  note_cosmetic(b, f, label);
  b.symbol.graphics.push_back({std::move(g), at->unit, at->body_style});
}

parts::Point location(Fields& f, std::string_view prefix) {
  return {length(f, std::string(prefix) + ".X"), length(f, std::string(prefix) + ".Y")};
}

// The index of a vertex key ("X12", "EY51", "X3_FRAC"), 0 when it is none.
std::size_t vertex_index(std::string_view written) {
  // Keys are lowered first, so case does not matter. "EY51" becomes "y51", then 51; "X3_FRAC"
  // gives 3; "X" alone or "LOCATIONCOUNT" gives 0. The 9-digit limit keeps n from overflowing.
  const std::string lower = pinmorph::ascii_lower(written);
  std::string_view key = lower;
  if (key.starts_with("e")) key.remove_prefix(1);
  if (key.empty() || (key[0] != 'x' && key[0] != 'y')) return 0;
  key.remove_prefix(1);
  if (key.ends_with("_frac")) key.remove_suffix(5);
  if (key.empty() || key.size() > 9) return 0;
  std::size_t n = 0;
  for (char c : key) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

// The vertices X1/Y1 .. Xn/Yn (n = LOCATIONCOUNT), and for long lists the
// further ones EXk/EYk (k past n, EXTRALOCATIONCOUNT of them). A vertex at
// the origin has no property; a count beyond what the record could hold is
// cut to the highest vertex it names.
std::vector<parts::Point> vertices(Build& b, Fields& f, const std::string& label) {
  // Clamping turns negative counts into 0 and keeps main + extra from overflowing.
  constexpr std::int64_t kHuge = std::int64_t{1} << 40;
  const std::int64_t main = std::clamp<std::int64_t>(integer(f, "LOCATIONCOUNT"), 0, kHuge);
  const std::int64_t extra = std::clamp<std::int64_t>(integer(f, "EXTRALOCATIONCOUNT"), 0, kHuge);
  std::size_t total = static_cast<std::size_t>(main + extra);
  // The check fires only when the count exceeds the number of properties. For example,
  // LOCATIONCOUNT 1000 with 12 properties whose highest key is X4 reads 4 vertices. E keys count
  // by their own index k, too.
  if (total > f.props.items.size()) {
    std::size_t highest = 0;
    for (const Property& p : f.props.items) highest = std::max(highest, vertex_index(p.key));
    approximated(b, label, "it claims " + std::to_string(main + extra) + " vertices but names " +
                               std::to_string(highest) + "; read " + std::to_string(highest));
    total = highest;
  }
  std::vector<parts::Point> out;
  out.reserve(total);
  for (std::size_t i = 1; i <= total; ++i) {
    const std::string n = std::to_string(i);
    // Vertices past `main` take the E prefix but keep the running index, so with main 2 the third
    // vertex reads EX3 and EY3.
    const std::string prefix = i <= static_cast<std::size_t>(main) ? "" : "E";
    out.push_back({length(f, prefix + "X" + n), length(f, prefix + "Y" + n)});
  }
  return out;
}

void note_line_style(Build& b, Fields& f, const std::string& label) {
  // Any nonzero style or end shape is taken as one the model cannot draw.
  if (integer(f, "LINESTYLE") != 0)
    approximated(b, label, "dashed or dotted line drawn solid: the part model has no line styles");
  if (integer(f, "STARTLINESHAPE") != 0 || integer(f, "ENDLINESHAPE") != 0)
    approximated(b, label, "line end shapes (arrows, dots) left out");
}

// An arc's sweep from STARTANGLE to ENDANGLE, counter-clockwise, in
// (0, 360]; equal angles mean a whole turn.
double sweep_of(double start, double end) {
  // fmod keeps the sign of end - start, so negatives are lifted by 360. For example, start 350 and
  // end 10 give -340, which becomes 20; equal angles give 0, which becomes 360.
  double sweep = std::fmod(end - start, 360.0);
  if (sweep <= 0) sweep += 360;
  return sweep;
}

// Altium measures an elliptical arc's angles on the drawn ellipse (the
// direction from the centre); the model's, like KiCad's drawing of them, are
// the ellipse's parameter: the angle on the circle it was stretched from.
double parameter_angle(double degrees, double rx, double ry) {
  // A point at parameter t lies at (rx cos t, ry sin t), so tan t = rx tan θ / ry. With rx 2, ry 1
  // and θ 45°, t = atan2(1.414, 0.707), about 63.43°. The result lies in (-180, 180].
  const double a = degrees * std::numbers::pi / 180;
  return std::atan2(rx * std::sin(a), ry * std::cos(a)) * 180 / std::numbers::pi;
}

// Degrees run counter-clockwise from +x, with a separate radius along each axis.
parts::Point on_circle(parts::Point c, double rx, double ry, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {c.x + rx * std::cos(a), c.y + ry * std::sin(a)};
}

void polyline(Build& b, const Item& item, Fields& f) {
  const std::string label = describe("polyline", item);
  std::vector<parts::Point> pts = vertices(b, f, label);
  // When a property failed to read, the vertex count is not judged; add() notes the problems
  // instead.
  if (pts.size() < 2 && f.problems.empty()) {
    left_out(b, label, "it has fewer than two vertices");
    return;
  }
  note_line_style(b, f, label);
  parts::Polygon poly{.vertices = {}, .closed = false};
  // The second value of a vertex is the sweep to the next vertex, as pie() uses it; 0 keeps each
  // segment straight.
  for (const parts::Point& p : pts) poly.vertices.push_back({p, 0});
  add(b, item, "polyline", f, {.shape = std::move(poly), .width = line_width(f)});
}

void polygon(Build& b, const Item& item, Fields& f) {
  const std::string label = describe("polygon", item);
  std::vector<parts::Point> pts = vertices(b, f, label);
  if (pts.size() < 2 && f.problems.empty()) {
    left_out(b, label, "it has fewer than two vertices");
    return;
  }
  // Two vertices make a line, which has nothing to fill.
  const bool closed = pts.size() > 2;
  parts::Polygon poly{.vertices = {}, .closed = closed};
  for (const parts::Point& p : pts) poly.vertices.push_back({p, 0});
  // An open polygon never reads its fill properties, so they cannot add cosmetic notes.
  const parts::Fill fl = closed ? fill(f) : parts::Fill::None;
  add(b, item, "polygon", f, {.shape = std::move(poly), .width = line_width(f), .fill = fl});
}

// Control points 1-4 make the first cubic curve, 4-7 the next, and so on.
void bezier(Build& b, const Item& item, Fields& f) {
  const std::string label = describe("Bézier curve", item);
  std::vector<parts::Point> pts = vertices(b, f, label);
  // Problems and placement are checked here rather than in add(), because this function may push
  // several graphics itself.
  if (!f.problems.empty()) {
    left_out(b, label, problems_text(f));
    return;
  }
  std::optional<Placement> at = place(b, f, label);
  if (!at) return;
  const double width = line_width(f);
  note_cosmetic(b, f, label);
  if (pts.size() < 4) {
    if (pts.size() < 2) {
      left_out(b, label, "it has fewer than two control points");
      return;
    }
    approximated(b, label, "fewer than four control points: drawn as straight lines");
    parts::Polygon poly{.vertices = {}, .closed = false};
    for (const parts::Point& p : pts) poly.vertices.push_back({p, 0});
    b.symbol.graphics.push_back({{.shape = std::move(poly), .width = width}, at->unit, at->body_style});
    return;
  }
  std::size_t i = 0;
  // Curves share end points. Seven points give curves 0-3 and 3-6 and leave none over. Nine give
  // the same two curves and leave 2 (9 - 1 - 6), which the note below reports.
  for (; i + 3 < pts.size(); i += 3)
    b.symbol.graphics.push_back(
        {{.shape = parts::Bezier{pts[i], pts[i + 1], pts[i + 2], pts[i + 3]}, .width = width},
         at->unit,
         at->body_style});
  if (i + 1 < pts.size())
    approximated(b, label, "its last " + std::to_string(pts.size() - 1 - i) +
                               " control point(s) do not make a whole curve and were left out");
}

void circle_or_ellipse(Build& b, const Item& item, Fields& f, std::string_view kind, bool filled) {
  const parts::Point c = location(f, "LOCATION");
  const double rx = length(f, "RADIUS"), ry = length(f, "SECONDARYRADIUS");
  // Both radii must be positive; when a property failed to read, add() reports that instead.
  if ((rx <= 0 || ry <= 0) && f.problems.empty()) {
    left_out(b, describe(kind, item), "its radius is not positive");
    return;
  }
  const parts::Fill fl = filled ? fill(f) : parts::Fill::None;
  // Equal radii make a circle; otherwise the ellipse is drawn as a whole turn, from 0 through 360.
  if (rx == ry)
    add(b, item, kind, f, {.shape = parts::Circle{c, rx}, .width = line_width(f), .fill = fl});
  else
    add(b, item, kind, f, {.shape = parts::Ellipse{c, rx, ry, 0, 360}, .width = line_width(f), .fill = fl});
}

// Arcs (12) have one radius; elliptical arcs (11) a second one along y.
void arc(Build& b, const Item& item, Fields& f, bool elliptical) {
  const std::string_view kind = elliptical ? "elliptical arc" : "arc";
  const parts::Point c = location(f, "LOCATION");
  const double rx = length(f, "RADIUS");
  const double ry = elliptical ? length(f, "SECONDARYRADIUS") : rx;
  const double start = real(f, "STARTANGLE"), end = real(f, "ENDANGLE");
  if ((rx <= 0 || ry <= 0) && f.problems.empty()) {
    left_out(b, describe(kind, item), "its radius is not positive");
    return;
  }
  const double sweep = sweep_of(start, end);
  const double width = line_width(f);
  // Both angles are turned into parameter angles. For rx 2, ry 1, start 0 and end 45, the result
  // is from 0 with turn about 63.43. A whole turn is kept as 360 rather than recomputed.
  if (rx != ry) {
    const double from = parameter_angle(start, rx, ry);
    const double turn = sweep == 360 ? 360 : sweep_of(from, parameter_angle(end, rx, ry));
    add(b, item, kind, f, {.shape = parts::Ellipse{c, rx, ry, from, turn}, .width = width});
  } else if (sweep == 360) {
    add(b, item, kind, f, {.shape = parts::Circle{c, rx}, .width = width});
  } else {
    add(b, item, kind, f,
        {.shape = parts::Arc{on_circle(c, rx, rx, start), on_circle(c, rx, rx, end), sweep},
         .width = width});
  }
}

// A pie chart is a closed outline: from the centre out to the start of the
// arc, along it, and back.
void pie(Build& b, const Item& item, Fields& f) {
  const parts::Point c = location(f, "LOCATION");
  const double r = length(f, "RADIUS");
  const double start = real(f, "STARTANGLE"), end = real(f, "ENDANGLE");
  if (r <= 0 && f.problems.empty()) {
    left_out(b, describe("pie chart", item), "its radius is not positive");
    return;
  }
  const double sweep = sweep_of(start, end);
  // A whole-turn pie is drawn as a filled circle, with no radius lines.
  if (sweep == 360) {
    add(b, item, "pie chart", f, {.shape = parts::Circle{c, r}, .width = line_width(f), .fill = fill(f)});
    return;
  }
  // The centre goes straight to the arc's start. The start vertex carries the sweep along the arc
  // to the end, and closing the polygon returns to the centre.
  parts::Polygon poly{.vertices = {{c, 0},
                                   {on_circle(c, r, r, start), sweep},
                                   {on_circle(c, r, r, end), 0}},
                      .closed = true};
  add(b, item, "pie chart", f, {.shape = std::move(poly), .width = line_width(f), .fill = fill(f)});
}

void rectangle(Build& b, const Item& item, Fields& f, bool rounded) {
  const std::string_view kind = rounded ? "round rectangle" : "rectangle";
  parts::Rect rect{location(f, "LOCATION"), location(f, "CORNER"), 0};
  if (rounded) {
    const double rx = std::abs(length(f, "CORNERXRADIUS")), ry = std::abs(length(f, "CORNERYRADIUS"));
    // The radius is capped at half the shorter side. For a 10 by 4 mm rectangle with both radii 3,
    // the radius becomes 2. Elliptical corners take the smaller radius.
    const double half = std::min(std::abs(rect.a.x - rect.b.x), std::abs(rect.a.y - rect.b.y)) / 2;
    rect.corner_radius = std::min({rx, ry, half});
    if (rx != ry && f.problems.empty())
      approximated(b, describe(kind, item), "elliptical corners (" + num(rx) + " by " + num(ry) +
                                                " mm) drawn round with radius " + num(rect.corner_radius));
  }
  add(b, item, kind, f, {.shape = rect, .width = line_width(f), .fill = fill(f)});
}

}  // namespace

void convert_graphic(Build& b, const Item& item) {
  // Every branch counts before it converts, so graphics that are later left out are still counted.
  // Kinds that are not graphics do nothing here.
  Fields f{item.props, {}};
  switch (item.kind) {
    case kLine: {
      count(b, "line");
      note_line_style(b, f, describe("line", item));
      add(b, item, "line", f,
          {.shape = parts::Line{location(f, "LOCATION"), location(f, "CORNER")}, .width = line_width(f)});
      break;
    }
    case kPolyline:
      count(b, "polyline");
      polyline(b, item, f);
      break;
    case kPolygon:
      count(b, "polygon");
      polygon(b, item, f);
      break;
    case kBezier:
      count(b, "bezier");
      bezier(b, item, f);
      break;
    case kEllipse:
      count(b, "ellipse");
      circle_or_ellipse(b, item, f, "ellipse", true);
      break;
    case kArc:
      count(b, "arc");
      arc(b, item, f, false);
      break;
    case kEllipticalArc:
      count(b, "elliptical arc");
      arc(b, item, f, true);
      break;
    case kPieChart:
      count(b, "pie chart");
      pie(b, item, f);
      break;
    case kRectangle:
      count(b, "rectangle");
      rectangle(b, item, f, false);
      break;
    case kRoundRectangle:
      count(b, "round rectangle");
      rectangle(b, item, f, true);
      break;
    default:
      break;
  }
}

}  // namespace altium_schlib::detail
