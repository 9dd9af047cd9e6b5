// Footprint pictures: pads as KiCad draws them from the written file, holes,
// graphics and texts by layer, keep-outs, pad numbers.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "pinmorph/parts/geometry.h"
#include "pinmorph/parts/kicad_limits.h"
#include "pinmorph/parts/kicad_format.h"
#include "pinmorph/parts/render.h"
#include "pinmorph/text.h"
#include "render_palette.h"
#include "render_svg.h"

namespace pinmorph::parts {

namespace {

using render::Box;
using render::drawable;
using render::Elements;
using render::num;
using render::Paint;
using render::Placement;
using render::to_svg;

constexpr double kHairline = 0.05;  // stroke of graphics without a width

// The pad's copper shape centre, in model coordinates.
Point shape_center(const Pad& pad) {
  return Placement{pad.at, pad.rotation}.apply(pad.shape_offset);
}

// Vertices of a rectangle w x h about `c` with its corners cut by `cut`.
Polygon chamfered(Point c, double w, double h, double cut) {
  double x = w / 2, y = h / 2;
  Polygon p;
  const Point corners[8] = {{-x + cut, -y}, {x - cut, -y}, {x, -y + cut}, {x, y - cut},
                            {x - cut, y},   {-x + cut, y}, {-x, y - cut}, {-x, -y + cut}};
  for (Point q : corners) p.vertices.push_back({{c.x + q.x, c.y + q.y}, 0});
  return p;
}

// An element in the pad's own frame, written with a transform; its extent
// is the placed local box (x0, y0)-(x1, y1), model coordinates.
void add_local(Elements& out, const Placement& place, const std::string& element, double x0,
               double y0, double x1, double y1) {
  Point at = to_svg(place.at);
  std::string t = "translate(" + num(at.x) + " " + num(at.y) + ")";
  if (num(place.rotation) != "0") t += " rotate(" + num(-place.rotation) + ")";
  append(out.svg, "<g transform=\"", t, "\">", element, "</g>");
  for (Point c : {Point{x0, y0}, Point{x1, y0}, Point{x0, y1}, Point{x1, y1}})
    out.box.add(to_svg(place.apply(c)));
}

// A w x h rectangle about the local point `c` with corner radius `r`.
void local_rect(Elements& out, const Placement& place, Point c, double w, double h, double r,
                std::string_view paint) {
  std::string el;
  append(el, "<rect x=\"", num(c.x - w / 2), "\" y=\"", num(-c.y - h / 2), "\" width=\"", num(w),
         "\" height=\"", num(h), "\"");
  if (r > 0) append(el, " rx=\"", num(r), "\"");
  append(el, paint, "/>");
  add_local(out, place, el, c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2);
}

void circle_at(Elements& out, Point center, double radius, std::string_view paint) {
  Point c = to_svg(center);
  append(out.svg, "<circle cx=\"", num(c.x), "\" cy=\"", num(c.y), "\" r=\"", num(radius), "\"",
         paint, "/>");
  out.box.add_circle(c, radius);
}

bool pad_is_drawable(const Pad& pad) {
  return drawable(pad.at) && drawable(pad.rotation) && drawable(pad.shape_offset) &&
         drawable(pad.width) && drawable(pad.height) && pad.width >= 0 && pad.height >= 0;
}

// The copper outline of a pad, as KiCad draws the pad of the written file.
void draw_copper(Elements& out, const Pad& pad) {
  const double w = pad.width, h = pad.height, small = std::min(w, h);
  const Point o = pad.shape_offset;
  const Placement place{pad.at, pad.rotation};
  // A custom pad without an outline is written as a plain rectangle.
  const bool custom = pad.shape == PadShape::Custom && pad.outline.vertices.size() >= 3;
  switch (custom || pad.shape != PadShape::Custom ? pad.shape : PadShape::Rect) {
    case PadShape::Circle:
      if (w > 0) circle_at(out, shape_center(pad), w / 2, "");
      return;
    case PadShape::Oval:
      if (small > 0) local_rect(out, place, o, w, h, small / 2, "");
      return;
    case PadShape::Rect:
      if (small > 0) local_rect(out, place, o, w, h, 0, "");
      return;
    case PadShape::RoundRect: {
      const double ratio = pad_corner_ratio(pad);
      if (small > 0) local_rect(out, place, o, w, h, ratio * small, "");
      return;
    }
    case PadShape::Octagon: {
      const double ratio = pad_chamfer_ratio(pad);
      if (small > 0)
        render::draw_outline(out, chamfered(o, w, h, ratio * small), Paint{0, "", ""},
                             {pad.at, pad.rotation});
      return;
    }
    case PadShape::Custom:
      // The outline is in the pad's own frame, from the pad's anchor; the
      // anchor itself is a copper dot too small to show.
      render::draw_outline(out, Polygon{pad.outline.vertices, true}, Paint{0, "", ""}, place);
      return;
  }
}

// Copper is drawn for plated pads, and for a mechanical hole's pad only
// where it reaches beyond the hole.
bool has_copper(const Pad& pad, const std::optional<Drill>& hole) {
  if (pad.type != PadType::NonPlatedHole || !hole) return true;
  if (pad.shape == PadShape::Custom) return pad.outline.vertices.size() >= 3;
  constexpr double kEps = 1e-6;
  return pad.width > hole->width + kEps || pad.height > hole->height + kEps;
}

// The hole as written (pad_hole), where a picture can draw it.
std::optional<Drill> written_hole(const Pad& pad) {
  const std::optional<Drill> hole = pad_hole(pad);
  if (!hole || !drawable(hole->width) || !drawable(hole->height)) return std::nullopt;
  return hole;
}

void draw_hole(Elements& plated, Elements& mechanical, const Pad& pad, const Drill& d) {
  Elements& out = pad.type == PadType::NonPlatedHole ? mechanical : plated;
  double ring = std::min(kHairline, std::min(d.width, d.height) / 10);
  std::string paint;
  append(paint, " fill=\"", render::kBoardBackground, "\" stroke-width=\"", num(ring), "\"");
  double small = std::min(d.width, d.height);
  const Placement place{pad.at, pad.rotation};
  if (d.width == d.height)
    circle_at(out, pad.at, d.width / 2, paint);
  else
    local_rect(out, place, {}, d.width, d.height, small / 2, paint);
}

// The pad's name, across the middle of its copper along its longer side,
// as large as fits.
void draw_pad_number(Elements& out, const Pad& pad) {
  if (pad.number.empty()) return;
  double along = pad.width, across = pad.height, turn = pad.rotation;
  Point center = shape_center(pad);
  if (pad.shape == PadShape::Custom && pad.outline.vertices.size() >= 3) {
    Box local;
    for (const Vertex& v : pad.outline.vertices) local.add(v.at);
    along = local.width();
    across = local.height();
    center = Placement{pad.at, pad.rotation}.apply(
        {(local.min_x + local.max_x) / 2, (local.min_y + local.max_y) / 2});
  } else if (pad.shape == PadShape::Circle) {
    along = across = pad.width * 0.75;
  }
  if (across > along) {
    std::swap(along, across);
    turn += 90;
  }
  turn = std::remainder(turn, 360.0);
  if (turn > 90.001) turn -= 180;
  if (turn <= -89.999) turn += 180;
  double ems = render::text_ems(pad.number) * render::font_size(1);
  double size = std::min(across * 0.5, along * 0.8 / ems);
  if (!(size > 0)) return;
  render::TextRun run;
  run.text = pad.number;
  run.at = center;
  run.style.size = size;
  run.style.rotation = turn;
  render::draw_text(out, run);
}

// KiCad keeps board texts readable: one turned past a quarter either way is
// drawn half a turn back, its alignment unchanged.
TextStyle readable(TextStyle style) {
  if (!drawable(style.rotation)) return style;
  double a = std::fmod(style.rotation, 360.0);
  if (a < 0) a += 360;
  if (a > 90 && a <= 270) a -= 180;
  style.rotation = a > 270 ? a - 360 : a;
  return style;
}

// Every layer's graphics and texts, the fields among them.
struct Layers {
  std::array<Elements, render::kFootprintLayers.size()> by_slot;
  Elements& on(Layer layer) { return by_slot[render::paint_slot(layer)]; }
};

// Fields show where KiCad shows them, but see-through, and on a small part
// smaller than KiCad draws them: at their usual size the reference and the
// value would swamp a chip of a millimetre or two. A field is drawn no
// wider than the longer side of the rest of the drawing (`body`), nor
// taller than a quarter of it.
void draw_field(Layers& layers, const Field& field, std::string_view shown, const Box& body) {
  if (!field.visible || shown.empty()) return;
  render::TextRun run;
  run.text = shown;
  run.at = field.at;
  run.style = readable(field.style);
  run.opacity = 0.6;
  const double longest = std::max(body.width(), body.height());
  const double width = render::text_ems(shown) * render::font_size(run.style.size);
  if (!body.empty() && longest > 0 && drawable(run.style.size) && run.style.size > 0) {
    const double scale = std::min({1.0, longest / std::max(width, 1e-9),
                                   0.25 * longest / run.style.size});
    run.style.size *= scale;
    run.style.thickness *= scale;
  }
  render::draw_text(layers.on(field.layer), run);
}

void draw_keepout(Elements& out, const Keepout& k) {
  std::string extra = " fill-opacity=\"0.12\" stroke-dasharray=\"0.3 0.2\"";
  render::draw_outline(out, Polygon{k.outline.vertices, true},
                       Paint{kHairline * 2, "", extra.c_str()}, {});
}

}  // namespace

std::string footprint_svg(const Footprint& fp) {
  Layers layers;
  Elements pads_top, pads_bottom, pad_numbers, plated_holes, mechanical_holes, keepouts, origin;

  for (const Graphic& g : fp.graphics) {
    double width = drawable(g.width) && g.width > 0 ? g.width : kHairline;
    Paint paint{width, g.fill == Fill::None ? nullptr : "", ""};
    render::draw_shape(layers.on(g.layer), g, paint);
  }
  const std::string& name = fp.name.empty() ? fp.source_name : fp.name;
  const std::string& value = fp.value.value.empty() ? name : fp.value.value;
  for (const Text& t : fp.texts) {
    // As KiCad's footprint editor fills them in: the reference it writes,
    // the value, and what only a board knows as the variable.
    const std::string shown = t.fill == TextFill::None      ? t.text
                              : t.fill == TextFill::Reference ? std::string("REF**")
                              : t.fill == TextFill::Value     ? value
                                                              : std::string(kicad_text_variable(t.fill));
    render::TextRun run;
    run.text = shown;
    run.overbars = t.fill == TextFill::None ? &t.overbars : nullptr;
    run.at = t.at;
    run.style = readable(t.style);
    render::draw_text(layers.on(t.layer), run);
  }
  for (const Keepout& k : fp.keepouts) draw_keepout(keepouts, k);

  for (const Pad& pad : fp.pads) {
    if (!pad_is_drawable(pad)) continue;
    const std::optional<Drill> hole = written_hole(pad);
    if (has_copper(pad, hole)) {
      bool smd = pad.type == PadType::Smd;
      if (!smd || pad.bottom) draw_copper(pads_bottom, pad);
      if (!smd || !pad.bottom) draw_copper(pads_top, pad);
      draw_pad_number(pad_numbers, pad);
    }
    if (hole) draw_hole(plated_holes, mechanical_holes, pad, *hole);
  }

  // The fields last, sized against everything else.
  Box body;
  for (const Elements& e : layers.by_slot) body.add(e.box);
  for (const Elements* e : {&pads_top, &pads_bottom, &plated_holes, &mechanical_holes, &keepouts})
    body.add(e->box);
  draw_field(layers, fp.reference, fp.reference.value.empty() ? "REF**" : fp.reference.value, body);
  draw_field(layers, fp.value, value, body);
  for (const Field& f : fp.fields) draw_field(layers, f, f.value, body);

  std::vector<render::Group> groups;
  auto add = [&](const render::LayerLook& look) {
    const Elements& e = layers.on(look.layer);
    groups.push_back({look.css_class, look.colour, look.opacity, &e});
  };
  for (const render::LayerLook& look : render::kFootprintLayers) {
    add(look);
    // Pads over the copper graphics of their side, in the same colour.
    if (look.layer == Layer::CopperBottom) groups.push_back({"pads-bottom", look.colour, 1, &pads_bottom});
    if (look.layer == Layer::CopperTop) {
      groups.push_back({"pads-top", look.colour, 1, &pads_top});
      groups.push_back({"holes-plated", render::kPlatedHole, 1, &plated_holes});
      groups.push_back({"holes-mechanical", render::kNonPlatedHole, 1, &mechanical_holes});
      groups.push_back({"origin", render::kOrigin, 1, &origin});
    }
  }
  groups.push_back({"keepouts", render::kKeepout, 1, &keepouts});
  groups.push_back({"pad-numbers", render::kPadNumber, 1, &pad_numbers});

  // The origin cross, where it falls inside the drawing.
  Box all;
  for (const render::Group& g : groups) all.add(g.elements->box);
  if (!all.empty() && all.min_x < 0 && all.max_x > 0 && all.min_y < 0 && all.max_y > 0) {
    double arm = 0.03 * std::max(all.width(), all.height());
    append(origin.svg, "<path d=\"M", num(-arm), " 0 H", num(arm), " M0 ", num(-arm), " V",
           num(arm), "\" fill=\"none\" stroke-width=\"", num(arm / 8), "\"/>");
  }

  // What the picture shows goes into its title, not under the drawing: the
  // page that shows the picture has its own caption.
  const std::size_t count = fp.pads.size();
  const std::string title =
      name + " \xC2\xB7 " + std::to_string(count) + (count == 1 ? " pad" : " pads");
  render::Frame frame{title, "", render::kBoardBackground, render::kBoardCaption, 0.25};
  return render::picture(frame, groups);
}

}  // namespace pinmorph::parts
