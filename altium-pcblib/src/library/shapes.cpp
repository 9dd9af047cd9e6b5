// Tracks, arcs, fills and regions: drawings on their layer, or keep-out
// areas when they sit on the Keep-Out layer or carry the keep-out flag.
//
// Single-block layouts (little-endian, after the 13-byte common header of
// layer byte, flag word and indices):
//   track: 13/17 start, 21/25 end (i32), 29 width, 45 keep-out restrictions
//   arc:   13/17 centre, 21 radius, 25 start angle, 33 end angle (f64,
//          degrees), 41 width, 56 keep-out restrictions
//   fill:  13/17 and 21/25 two corners, 29 rotation about the centre (f64),
//          46 keep-out restrictions
//   region: 14 number of hole contours (u16), 18 parameter text length
//          (u32), 22 parameter text, then the outline: u32 vertex count and
//          that many (f64 x, f64 y) pairs, then each hole the same way.
// Keep-out restriction bits: 1 vias, 2 tracks, 4 copper pours, 8 SMD pads,
// 16 through-hole pads; 0 (older files) restricts everything.
#include <cmath>
#include <numbers>

#include "geometry.h"
#include "layers.h"
#include "pinmorph/altium/cursor.h"
#include "pinmorph/bytes.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"
#include "primitives.h"
#include "region_params.h"

namespace altium_pcblib::library {

namespace {

using pinmorph::altium::field_or;
using pinmorph::read_le;
using pinmorph::parts::Graphic;
using pinmorph::parts::Keepout;
using pinmorph::parts::Point;
using pinmorph::parts::Polygon;

Point point_at(Bytes b, std::size_t pos) {
  return {mm(field_or<std::int32_t>(b, pos, 0)), mm(field_or<std::int32_t>(b, pos + 4, 0))};
}

bool is_keepout(std::uint8_t layer, std::uint16_t flags) {
  return layer == altium_layer::kKeepOut || (flags & flag::kKeepout) != 0;
}

// A keep-out area over `outline` with the restrictions of `bits`, on the
// sides the layer names.
void add_keepout(Polygon outline, std::uint8_t layer, std::uint32_t bits, FootprintContext& ctx) {
  if (bits == 0) bits = 0x1F;
  Keepout k;
  k.outline = std::move(outline);
  k.top = layer != altium_layer::kBottom;
  k.bottom = layer != altium_layer::kTop;
  k.no_vias = (bits & 0x01) != 0;
  k.no_tracks = (bits & 0x02) != 0;
  k.no_pour = (bits & 0x04) != 0;
  k.no_pads = (bits & 0x18) != 0;
  ctx.fp.keepouts.push_back(std::move(k));
}

// Adds a drawing on the layer's counterpart, or counts it as left out.
void add_graphic(Graphic g, std::uint8_t layer, std::string_view kind, FootprintContext& ctx) {
  if (std::optional<pinmorph::parts::Layer> to = model_layer(layer)) {
    g.layer = *to;
    ctx.fp.graphics.push_back(std::move(g));
  } else {
    ++ctx.left_out_by_layer[{std::string(kind), altium_layer_name(layer)}];
  }
}

void too_short(std::string_view kind, const Record& rec, FootprintContext& ctx) {
  ctx.note(std::string(kind) + " at byte " + std::to_string(rec.offset),
           "block of " + std::to_string(rec.blocks[0].size()) + " bytes is too short", false);
}

// Reads `count` vertices of (f64 x, f64 y) at `pos`; nothing when they run
// past the block or are not finite.
std::optional<Polygon> read_contour(Bytes b, std::size_t& pos) {
  const std::optional<std::uint32_t> count = read_le<std::uint32_t>(b, pos);
  if (!count) return std::nullopt;
  pos += 4;
  if (*count > (b.size() - pos) / 16) return std::nullopt;
  Polygon out;
  out.vertices.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i, pos += 16) {
    const double x = field_or<double>(b, pos, 0), y = field_or<double>(b, pos + 8, 0);
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e12 || std::fabs(y) > 1e12)
      return std::nullopt;
    out.vertices.push_back({{x * kPcbMmPerUnit, y * kPcbMmPerUnit}, 0});
  }
  if (out.vertices.size() > 1 && out.vertices.front().at == out.vertices.back().at)
    out.vertices.pop_back();
  return out;
}

}  // namespace

void read_track(const Record& rec, FootprintContext& ctx) {
  ctx.count("track");
  Bytes b = rec.blocks[0];
  if (b.size() < 33) return too_short("track", rec, ctx);
  const std::uint8_t layer = b[0];
  const pinmorph::parts::Line line{point_at(b, 13), point_at(b, 21)};
  const double width = mm(std::max<std::int32_t>(0, field_or<std::int32_t>(b, 29, 0)));
  if (is_keepout(layer, field_or<std::uint16_t>(b, 1, 0)))
    return add_keepout(stroked_line(line.start, line.end, width), layer, field_or<std::uint8_t>(b, 45, 0),
                       ctx);
  add_graphic({.shape = line, .width = width}, layer, "track", ctx);
}

void read_arc(const Record& rec, FootprintContext& ctx) {
  ctx.count("arc");
  Bytes b = rec.blocks[0];
  if (b.size() < 45) return too_short("arc", rec, ctx);
  const std::uint8_t layer = b[0];
  const Point centre = point_at(b, 13);
  const double radius = mm(field_or<std::int32_t>(b, 21, 0));
  const double start = field_or<double>(b, 25, 0), end = field_or<double>(b, 33, 0);
  const double width = mm(std::max<std::int32_t>(0, field_or<std::int32_t>(b, 41, 0)));
  const std::string item = "arc at " + point_text(centre);
  if (radius <= 0 || !std::isfinite(start) || !std::isfinite(end)) {
    ctx.note(item, "radius or angles are not usable", false);
    return;
  }
  // Equal angles (0 and 360 among them) draw the whole circle.
  double sweep = normalized_angle(end - start);
  if (sweep < 1e-9 || sweep > 360 - 1e-9) sweep = 360;
  if (is_keepout(layer, field_or<std::uint16_t>(b, 1, 0)))
    return add_keepout(stroked_arc(centre, radius, start, sweep, width), layer,
                       field_or<std::uint8_t>(b, 56, 0), ctx);
  Graphic g{.shape = pinmorph::parts::Circle{centre, radius}, .width = width};
  if (sweep != 360) {
    const double a = start * std::numbers::pi / 180, e = (start + sweep) * std::numbers::pi / 180;
    g.shape = pinmorph::parts::Arc{{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)},
                                   {centre.x + radius * std::cos(e), centre.y + radius * std::sin(e)},
                                   sweep};
  }
  add_graphic(std::move(g), layer, "arc", ctx);
}

void read_fill(const Record& rec, FootprintContext& ctx) {
  ctx.count("fill");
  Bytes b = rec.blocks[0];
  if (b.size() < 37) return too_short("fill", rec, ctx);
  const std::uint8_t layer = b[0];
  const Point a = point_at(b, 13), c = point_at(b, 21);
  const double rotation = field_or<double>(b, 29, 0);
  const Point centre{(a.x + c.x) / 2, (a.y + c.y) / 2};
  const double w = std::fabs(c.x - a.x), h = std::fabs(c.y - a.y);
  if (!std::isfinite(rotation))
    ctx.note("fill at " + point_text(centre), "rotation is not a number, made 0", true);
  pinmorph::parts::Pad box;  // the outline of a w x h rectangle
  box.width = w;
  box.height = h;
  const Polygon outline = placed(pad_outline(box), normalized_angle(rotation), centre);
  if (is_keepout(layer, field_or<std::uint16_t>(b, 1, 0)))
    return add_keepout(outline, layer, field_or<std::uint8_t>(b, 46, 0), ctx);
  Graphic g{.shape = outline, .fill = pinmorph::parts::Fill::Solid};
  if (is_right_angle(rotation)) {
    const bool turned = std::fabs(normalized_angle(rotation) - 90) < 1 ||
                        std::fabs(normalized_angle(rotation) - 270) < 1;
    const double hw = (turned ? h : w) / 2, hh = (turned ? w : h) / 2;
    g.shape = pinmorph::parts::Rect{{centre.x - hw, centre.y - hh}, {centre.x + hw, centre.y + hh}};
  }
  add_graphic(std::move(g), layer, "fill", ctx);
}

void read_region(const Record& rec, FootprintContext& ctx) {
  ctx.count("region");
  Bytes b = rec.blocks[0];
  if (b.size() < 22) return too_short("region", rec, ctx);
  const std::uint8_t layer = b[0];
  const std::uint16_t holes = field_or<std::uint16_t>(b, 14, 0);
  const std::uint32_t text_length = field_or<std::uint32_t>(b, 18, 0);
  const std::string at = "region at byte " + std::to_string(rec.offset);
  if (text_length > b.size() - 22) {
    ctx.note(at, "parameter text runs past the block", false);
    return;
  }
  const Params params = parse_params(b.subspan(22, text_length));
  std::size_t pos = 22 + static_cast<std::size_t>(text_length);
  std::optional<Polygon> outline = read_contour(b, pos);
  if (!outline || outline->vertices.size() < 3) {
    ctx.note(at, "outline is truncated or has fewer than 3 vertices", false);
    return;
  }
  // Regions drawn with arcs keep them exactly in their parameters.
  if (std::optional<Polygon> exact = shape_based_outline(params)) outline = std::move(exact);
  const std::string item = "region at " + point_text(outline->vertices.front().at);
  if (holes > 0)
    ctx.note(item, std::to_string(holes) + " hole contour(s) left out: the region is drawn whole",
             true);

  const std::string_view kind = param(params, "KIND");
  if (is_keepout(layer, field_or<std::uint16_t>(b, 1, 0))) {
    const std::optional<std::int64_t> bits =
        pinmorph::parse_i64(param(params, "KEEPOUTRESTRICTIONS"));
    return add_keepout(std::move(*outline), layer,
                       bits && *bits > 0 ? static_cast<std::uint32_t>(*bits & 0x1F) : 0, ctx);
  }
  if (pinmorph::ascii_lower(param(params, "ISBOARDCUTOUT")) == "true") {
    ctx.fp.graphics.push_back({.shape = std::move(*outline), .layer = pinmorph::parts::Layer::Outline});
    return;
  }
  if (kind == "1") {
    // A cut-out of copper pours.
    Keepout k;
    k.outline = std::move(*outline);
    k.top = layer != altium_layer::kBottom;
    k.bottom = layer != altium_layer::kTop;
    k.no_tracks = k.no_vias = false;
    ctx.fp.keepouts.push_back(std::move(k));
    return;
  }
  if (!kind.empty() && kind != "0") {
    ctx.note(item, "region of kind " + std::string(kind) + " has no counterpart", false);
    return;
  }
  add_graphic({.shape = std::move(*outline), .fill = pinmorph::parts::Fill::Solid}, layer,
              "region", ctx);
}

}  // namespace altium_pcblib::library
