// The KiCad 9 footprint file (.kicad_mod) of a model footprint: one item a
// line, in the model's order: properties, graphics, texts, pads, keepouts.
#include <cmath>
#include <optional>
#include <variant>

#include "pinmorph/parts/geometry.h"
#include "kicad_board.h"
#include "pinmorph/parts/kicad_format.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/text.h"

namespace pinmorph::parts {

namespace {

// Curves KiCad cannot hold on a board (ellipses, arcs of keepout
// outlines) become polylines with steps of at most this many degrees.
constexpr double kStepDegrees = 5;

// Every graphic is stroked solid. The width goes through kicad_number, so it follows the
// LengthStep set for the footprint.
std::string stroke(double width) {
  return "(stroke (width " + kicad_number(width) + ") (type solid))";
}

// Any fill other than Fill::None is written as a filled shape.
std::string fill(Fill f) { return f == Fill::None ? "(fill no)" : "(fill yes)"; }

std::string layer(Layer l) { return "(layer " + kicad_quoted(kicad_layer(l)) + ")"; }

// The position is flipped to board coordinates, and the rotation is reduced to [0, 360).
std::string at(Point p, double rotation) {
  return "(at " + board_xy(p) + " " + kicad_angle(rotation) + ")";
}

// Stroke width of a text whose style leaves it to the writer: KiCad's
// usual proportions of the character height.
double text_thickness(const TextStyle& style) {
  // A positive thickness is used as given. Otherwise a 1.27 mm text gets 0.1905 mm, or 0.254 mm
  // when bold.
  if (style.thickness > 0) return style.thickness;
  return style.size * (style.bold ? 0.2 : 0.15);
}

// Width and height share one size. A face is written only when the style names a font, and the
// justify group is left out when kicad_justify returns nothing.
std::string effects(const TextStyle& style) {
  const std::string size = kicad_number(style.size);
  std::string out;
  out += "(effects (font ";
  if (!style.font.empty()) append(out, "(face ", kicad_quoted(style.font), ") ");
  append(out, "(size ", size, " ", size, ") (thickness ",
         kicad_number(text_thickness(style)), ")");
  if (style.bold) out += " (bold yes)";
  if (style.italic) out += " (italic yes)";
  out += ")";
  const std::string justify = kicad_justify(style.h_align, style.v_align, style.mirrored);
  if (!justify.empty()) append(out, " (justify", justify, ")");
  out += ")";
  return out;
}

void append_property(std::string& out, std::string_view name, std::string_view value,
                     const Field& field) {
  append(out, "\t(property ", kicad_quoted(name), " ", kicad_quoted(value), " ",
         at(field.at, field.style.rotation), " ", layer(field.layer));
  // A hide flag is written only for a field that is not visible; visible fields carry no flag.
  if (!field.visible) out += " (hide yes)";
  append(out, " ", effects(field.style), ")\n");
}

// The five properties KiCad defines are reserved, so a footprint field that collides with one is
// written under a suffixed name instead of overwriting that property.
void append_fields(std::string& out, const Footprint& fp) {
  const std::vector<std::string> names = kicad_field_names(
      fp.fields, {"Reference", "Value", "Footprint", "Datasheet", "Description"});
  for (std::size_t i = 0; i < fp.fields.size(); ++i)
    append_property(out, names[i], fp.fields[i].value, fp.fields[i]);
}

void append_line(std::string& out, Point a, Point b, const Graphic& g) {
  append(out, "\t(fp_line (start ", board_xy(a), ") (end ", board_xy(b), ") ", stroke(g.width),
         " ", layer(g.layer), ")\n");
}

// When kicad_arc_mid gives no mid point, the arc is written as the straight line between its ends,
// so flat or huge arcs still appear.
void append_arc(std::string& out, Point start, Point end, double sweep, const Graphic& g) {
  const std::optional<Point> mid = kicad_arc_mid(start, end, sweep);
  if (!mid) return append_line(out, start, end, g);
  append(out, "\t(fp_arc (start ", board_xy(start), ") (mid ", board_xy(*mid), ") (end ",
         board_xy(end), ") ", stroke(g.width), " ", layer(g.layer), ")\n");
}

// A circle's end point is the centre moved by the radius along +x; the flip leaves its y equal to
// the centre's.
void append_circle(std::string& out, Point center, double radius, const Graphic& g) {
  append(out, "\t(fp_circle (center ", board_xy(center), ") (end ",
         board_xy({center.x + radius, center.y}), ") ", stroke(g.width), " ", fill(g.fill), " ",
         layer(g.layer), ")\n");
}

void append_poly(std::string& out, const Polygon& polygon, const Graphic& g) {
  append(out, "\t(fp_poly ", board_pts(polygon), " ", stroke(g.width), " ", fill(g.fill), " ",
         layer(g.layer), ")\n");
}

// An open polyline: KiCad boards have none, so one line or arc per edge.
void append_edges(std::string& out, const std::vector<Vertex>& v, const Graphic& g) {
  // The `i + 1 < size` test avoids unsigned underflow: an empty or single-vertex polyline writes
  // nothing. A vertex's curve is the sweep of the edge from that vertex to the next one.
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    if (v[i].curve != 0) {
      append_arc(out, v[i].at, v[i + 1].at, v[i].curve, g);
    } else {
      append_line(out, v[i].at, v[i + 1].at, g);
    }
  }
}

void append_polygon(std::string& out, const Polygon& polygon, const Graphic& g) {
  // An open polygon is split into edges. A closed polygon with fewer than two vertices has nothing
  // to draw and is dropped.
  if (!polygon.closed) return append_edges(out, polygon.vertices, g);
  if (polygon.vertices.size() >= 2) append_poly(out, polygon, g);
}

// The polygon (or polyline) through `points`. For a closed one the points
// end with the first one again, which the polygon does not repeat.
Polygon polygon_through(const std::vector<Point>& points, bool closed) {
  Polygon polygon;
  polygon.closed = closed;
  for (Point p : points) polygon.vertices.push_back({p, 0});
  // Points A, B, C, A give the vertices A, B, C. A single point is kept as it is.
  if (closed && polygon.vertices.size() > 1) polygon.vertices.pop_back();  // the repeated start
  return polygon;
}

void append_ellipse(std::string& out, const Ellipse& e, const Graphic& g) {
  // The ellipse counts as whole when the magnitude of its sweep reaches 360 degrees, in either
  // direction.
  const bool whole = std::abs(e.sweep) >= 360;
  if (e.radius_x == e.radius_y) {
    if (whole) return append_circle(out, e.center, e.radius_x, g);
    // Equal radii give a true arc: its start is the point at radius along +x turned by
    // start_angle, and its end is that start turned by the sweep.
    const Point start = rotate({e.center.x + e.radius_x, e.center.y}, e.center, e.start_angle);
    return append_arc(out, start, rotate(start, e.center, e.sweep), e.sweep, g);
  }
  // Unequal radii are flattened to points. A partial ellipse gives an open polyline, which
  // append_polygon writes as one line per step.
  append_polygon(out, polygon_through(ellipse_points(e, kStepDegrees), whole), g);
}

void append_graphic(std::string& out, const Graphic& g) {
  std::visit(
      [&](const auto& shape) {
        using T = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<T, Line>) {
          append_line(out, shape.start, shape.end, g);
        } else if constexpr (std::is_same_v<T, Arc>) {
          append_arc(out, shape.start, shape.end, shape.sweep, g);
        } else if constexpr (std::is_same_v<T, Circle>) {
          append_circle(out, shape.center, shape.radius, g);
        } else if constexpr (std::is_same_v<T, Rect>) {
          // A rounded rectangle is written as the polygon from rect_outline, whose curved vertices
          // board_pts writes as KiCad arcs.
          if (shape.corner_radius > 0) return append_poly(out, rect_outline(shape), g);
          append(out, "\t(fp_rect (start ", board_xy(shape.a), ") (end ", board_xy(shape.b),
                 ") ", stroke(g.width), " ", fill(g.fill), " ", layer(g.layer), ")\n");
        } else if constexpr (std::is_same_v<T, Polygon>) {
          append_polygon(out, shape, g);
        } else if constexpr (std::is_same_v<T, Bezier>) {
          // A Bézier is written with its four control points and no fill group.
          append(out, "\t(fp_curve (pts (xy ", board_xy(shape.p0), ") (xy ", board_xy(shape.p1),
                 ") (xy ", board_xy(shape.p2), ") (xy ", board_xy(shape.p3), ")) ",
                 stroke(g.width), " ", layer(g.layer), ")\n");
        } else {
          // Any alternative not matched above is written as an Ellipse.
          append_ellipse(out, shape, g);
        }
      },
      g.shape);
}

// kicad_text gives either the text variable or the letters with overbar markup, and that result is
// quoted.
void append_text(std::string& out, const Text& text) {
  append(out, "\t(fp_text user ", kicad_quoted(kicad_text(text)), " ",
         at(text.at, text.style.rotation), " ", layer(text.layer), " ", effects(text.style),
         ")\n");
}

// A keepout is a rule area on the copper layers of its sides; KiCad's zone
// outlines have no arcs, so curved edges become steps.
void append_keepout(std::string& out, const Keepout& k) {
  // A keepout with neither side set writes nothing.
  if (!k.top && !k.bottom) return;
  const std::vector<Point> points = flatten(k.outline, kStepDegrees);
  // Fewer than three flattened points enclose no area, so the keepout is skipped.
  if (points.size() < 3) return;
  const char* layers = k.top && k.bottom ? "(layers \"*.Cu\")"
                       : k.top           ? "(layer \"F.Cu\")"
                                         : "(layer \"B.Cu\")";
  // Each forbidding flag becomes not_allowed, and each clear flag becomes allowed.
  auto rule = [](bool forbidden) { return forbidden ? "not_allowed" : "allowed"; };
  append(out, "\t(zone ", layers, " (hatch edge 0.5) (keepout (tracks ", rule(k.no_tracks),
         ") (vias ", rule(k.no_vias), ") (pads ", rule(k.no_pads), ") (copperpour ",
         rule(k.no_pour), ") (footprints ", rule(k.no_footprints), ")) (polygon (pts");
  for (Point p : points) append(out, " (xy ", board_xy(p), ")");
  out += ")))\n";
}

// SMD when every pad is, through-hole when any pad is plated through.
const char* footprint_attr(const Footprint& fp) {
  // The first through-hole pad decides at once. Otherwise any SMD pad makes the footprint smd.
  // With no pads, or only pads of other kinds, nullptr means no attr line is written.
  bool smd = false;
  for (const Pad& pad : fp.pads) {
    if (pad.type == PadType::ThroughHole) return "through_hole";
    smd = smd || pad.type == PadType::Smd;
  }
  return smd ? "smd" : nullptr;
}

}  // namespace

// Negating y turns the model's y-up coordinates into KiCad's y-down board coordinates.
std::string board_xy(Point p) { return kicad_number(p.x) + " " + kicad_number(-p.y); }

// A curved vertex becomes an arc to the next vertex, and the last vertex wraps to the first. The
// arc's end stands for that next vertex, so its own xy is skipped. For example, A (curved), B, C
// give arc A–B followed by xy C. The size check keeps a lone vertex from arcing to itself.
std::string board_pts(const Polygon& polygon) {
  const std::vector<Vertex>& v = polygon.vertices;
  std::string out = "(pts";
  bool covered = false;  // this vertex ended the arc before it
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point next = v[(i + 1) % v.size()].at;
    const std::optional<Point> mid =
        v[i].curve != 0 && v.size() > 1 ? kicad_arc_mid(v[i].at, next, v[i].curve) : std::nullopt;
    if (mid) {
      append(out, " (arc (start ", board_xy(v[i].at), ") (mid ", board_xy(*mid), ") (end ",
             board_xy(next), "))");
    } else if (!covered) {
      append(out, " (xy ", board_xy(v[i].at), ")");
    }
    // Set after each vertex, so only the vertex right after an arc is skipped.
    covered = mid.has_value();
  }
  out += ")";
  return out;
}

std::string kicad_footprint(const Footprint& fp, std::span<const KicadModel> models) {
  // The step stays in force for the whole footprint, so every length written here uses it, and the
  // previous step comes back on return.
  const LengthStep step(fp.length_step);
  std::string out;
  // The version and generator are fixed text, and nothing time-dependent is written, which keeps
  // the output identical across runs.
  append(out, "(footprint ", kicad_quoted(fp.name), "\n", "\t(version 20241229)\n",
         "\t(generator \"tarnel-pinmorph\")\n", "\t(layer \"F.Cu\")\n");
  if (!fp.description.empty()) append(out, "\t(descr ", kicad_quoted(fp.description), ")\n");
  if (!fp.keywords.empty()) append(out, "\t(tags ", kicad_quoted(fp.keywords), ")\n");
  // The reference is always the placeholder REF**. An empty value falls back to the footprint's
  // name.
  append_property(out, "Reference", "REF**", fp.reference);
  append_property(out, "Value", fp.value.value.empty() ? fp.name : fp.value.value, fp.value);
  append_fields(out, fp);
  if (const char* attr = footprint_attr(fp)) append(out, "\t(attr ", attr, ")\n");
  // Items are written in the model's order: graphics, then texts, then pads, then keepouts.
  for (const Graphic& g : fp.graphics) append_graphic(out, g);
  for (const Text& text : fp.texts) append_text(out, text);
  for (const Pad& pad : fp.pads) append_kicad_pad(out, pad);
  for (const Keepout& keepout : fp.keepouts) append_keepout(out, keepout);
  out += "\t(embedded_fonts no)\n";
  for (const KicadModel& m : models) {
    auto xyz = [](const double (&v)[3]) {
      return "(xyz " + kicad_number(v[0]) + " " + kicad_number(v[1]) + " " + kicad_number(v[2]) +
             ")";
    };
    // Every model is written at scale 1; only its path, offset and rotation vary.
    append(out, "\t(model ", kicad_quoted(m.path), " (offset ", xyz(m.offset),
           ") (scale (xyz 1 1 1)) (rotate ", xyz(m.rotate), "))\n");
  }
  out += ")\n";
  return out;
}

}  // namespace pinmorph::parts
