// 3D bodies.
//
// A body record has one block: the common header (byte 0 the layer), 18
// the length of its parameter text (u32), 22 the text, then the outline:
// a vertex count (u32) and that many points (two f64 in internal units).
//
// The text says what the body is (MODEL.MODELTYPE):
//   0 (or absent in older files) an extrusion of the outline from
//     STANDOFFHEIGHT to OVERALLHEIGHT, in BODYCOLOR3D (0x00BBGGRR) and
//     BODYOPACITY3D;
//   1 a model file: MODELID names an entry of the library's model list,
//     MODEL.NAME its file name, MODEL.EMBED whether the library holds it;
//     MODEL.2D.X/Y place its origin, MODEL.3D.DZ its height, and
//     MODEL.3D.ROTX/ROTY/ROTZ turn it;
//   2 a cylinder of MODEL.CYLINDER.RADIUS about MODEL.2D.X/Y and
//     MODEL.CYLINDER.HEIGHT high from the standoff;
//   3 a sphere.
// BODYPROJECTION 1 puts the body below the board.
#include <algorithm>
#include <cmath>

#include "geometry.h"
#include "pinmorph/bytes.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"
#include "primitives.h"

namespace altium_pcblib::library {

namespace {

using pinmorph::parts::Body;
using pinmorph::parts::Colour;
using pinmorph::parts::ExtrudedBody;
using pinmorph::parts::ModelBody;
using pinmorph::parts::Point;
using pinmorph::parts::Polygon;

constexpr std::size_t kMaxModelName = 255;
// Vertices of one extruded outline; real bodies hold a few dozen (circles
// drawn at half a mil hold about a hundred).
constexpr std::size_t kMaxOutlineVertices = 4096;
// Coordinates and heights beyond a metre are not a part's.
constexpr double kMaxLength = 1000;

// The body's name: MODEL.NAME, else the model list's, else IDENTIFIER
// (decimal code points), cut to a file name's length.
std::string body_name(const Params& params, const LibraryModel* model) {
  std::string name(param(params, "MODEL.NAME"));
  if (name.empty() && model) name = model->name;
  if (name.empty()) {
    std::string_view ids = param(params, "IDENTIFIER");
    std::size_t pos = 0;
    while (pos < ids.size()) {
      std::size_t comma = ids.find(',', pos);
      if (comma == std::string_view::npos) comma = ids.size();
      const std::optional<std::int64_t> c = pinmorph::parse_i64(ids.substr(pos, comma - pos));
      if (c && *c >= 0x20 && *c < 0x7F) name.push_back(static_cast<char>(*c));
      pos = comma + 1;
    }
  }
  // A model name is a file name: a longer one is cut, as one name of the
  // library's model list may be named by any number of bodies.
  if (name.size() > kMaxModelName) {
    std::size_t cut = kMaxModelName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut) + "...";
  }
  return name;
}

// A length parameter in millimetres, 0 when absent or out of range.
double length(const Params& params, std::string_view key) {
  const std::optional<double> v = parse_length(param(params, key));
  return v && std::abs(*v) <= kMaxLength ? *v : 0;
}

double angle(const Params& params, std::string_view key) {
  const std::optional<double> v = pinmorph::parse_float(pinmorph::trim_white_space(param(params, key)));
  return v && std::isfinite(*v) ? std::fmod(*v, 360.0) : 0;
}

Colour colour(const Params& params) {
  Colour c;
  if (const std::optional<std::int64_t> v = pinmorph::parse_i64(param(params, "BODYCOLOR3D"));
      v && *v >= 0 && *v <= 0xFFFFFF) {
    c.r = static_cast<std::uint8_t>(*v & 0xFF);
    c.g = static_cast<std::uint8_t>((*v >> 8) & 0xFF);
    c.b = static_cast<std::uint8_t>((*v >> 16) & 0xFF);
  }
  if (const std::optional<double> o =
          pinmorph::parse_float(pinmorph::trim_white_space(param(params, "BODYOPACITY3D")));
      o && *o >= 0 && *o <= 1)
    c.a = static_cast<std::uint8_t>(std::lround(*o * 255));
  return c;
}

// The outline after the parameter text; nothing when it is cut short or
// a coordinate is not a number within reach.
std::optional<Polygon> outline(Bytes b, std::size_t at) {
  const std::optional<std::uint32_t> count = pinmorph::read_le<std::uint32_t>(b, at);
  if (!count || *count > kMaxOutlineVertices || *count > (b.size() - at - 4) / 16) return std::nullopt;
  Polygon out;
  out.vertices.reserve(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    const double x = pinmorph::read_le<double>(b, at + 4 + 16 * i).value_or(NAN);
    const double y = pinmorph::read_le<double>(b, at + 12 + 16 * i).value_or(NAN);
    const Point p{x * kPcbMmPerUnit, y * kPcbMmPerUnit};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > kMaxLength ||
        std::abs(p.y) > kMaxLength)
      return std::nullopt;
    // Repeated points (a closing copy of the first among them) add no edge.
    if (!out.vertices.empty() && out.vertices.back().at == p) continue;
    out.vertices.push_back({p, 0});
  }
  while (out.vertices.size() > 1 && out.vertices.back().at == out.vertices.front().at)
    out.vertices.pop_back();
  return out;
}

// A circle as two half-circle edges.
Polygon circle(Point center, double radius) {
  return {{{{center.x + radius, center.y}, 180}, {{center.x - radius, center.y}, 180}}, true};
}

}  // namespace

void read_body(const Record& rec, FootprintContext& ctx) {
  ctx.count("3d body");
  Bytes b = rec.blocks[0];
  Params params;
  std::size_t outline_at = b.size();
  if (const std::optional<std::uint32_t> len = pinmorph::read_le<std::uint32_t>(b, 18);
      len && *len <= b.size() - 22) {
    params = parse_params(b.subspan(22, *len));
    outline_at = 22 + static_cast<std::size_t>(*len);
  }
  const auto model_it = ctx.model_names.find(param(params, "MODELID"));
  const LibraryModel* model = model_it == ctx.model_names.end() ? nullptr : &model_it->second;
  const std::string name = body_name(params, model);
  const std::string_view type = param(params, "MODEL.MODELTYPE");
  const bool bottom = param(params, "BODYPROJECTION") == "1";
  const Point at{length(params, "MODEL.2D.X"), length(params, "MODEL.2D.Y")};
  const double standoff = length(params, "STANDOFFHEIGHT");

  std::string item = "3d body \"" + name + "\"";
  if (name.empty())
    item = type == "0" || type.empty() ? "extruded 3d body" : "3d body without a model name";

  if (type == "1") {
    ModelBody body{.name = name, .file = model ? model->file : std::nullopt, .at = at,
                   .z = length(params, "MODEL.3D.DZ"), .rotate_x = angle(params, "MODEL.3D.ROTX"),
                   .rotate_y = angle(params, "MODEL.3D.ROTY"),
                   // The turn in the board's plane adds to the one about Z.
                   .rotate_z = angle(params, "MODEL.3D.ROTZ") + angle(params, "MODEL.2D.ROTATION")};
    if (name.empty()) {
      ctx.note(item, "the body names no model file", false);
      return;
    }
    if (!body.file)
      ctx.note(item, "the library does not hold the model file: supply \"" + name + "\"", false);
    ctx.fp.bodies.push_back({std::move(body), bottom});
    return;
  }

  ExtrudedBody body{.outline = {}, .z_from = standoff, .z_to = length(params, "OVERALLHEIGHT"),
                    .colour = colour(params)};
  if (type == "2") {
    const double radius = length(params, "MODEL.CYLINDER.RADIUS");
    body.outline = circle(at, radius);
    body.z_to = standoff + length(params, "MODEL.CYLINDER.HEIGHT");
    if (!(radius > 0)) {
      ctx.note(item + " (cylinder)", "the cylinder has no radius", false);
      return;
    }
    if (angle(params, "MODEL.3D.ROTX") != 0 || angle(params, "MODEL.3D.ROTY") != 0)
      ctx.note(item + " (cylinder)", "made upright: tilted cylinders are not converted", true);
  } else if (type == "0" || type.empty()) {
    std::optional<Polygon> shape = outline(b, outline_at);
    if (!shape || shape->vertices.size() < 3) {
      ctx.note(item, shape ? "the outline has fewer than 3 points" : "the outline cannot be read",
               false);
      return;
    }
    body.outline = std::move(*shape);
  } else {
    ctx.note(item, "a body of type " + std::string(type) + " (sphere or other) is not converted",
             false);
    return;
  }
  if (!(body.z_to > body.z_from)) {
    ctx.note(item, "the body has no height", false);
    return;
  }
  ctx.fp.bodies.push_back({std::move(body), bottom});
}

}  // namespace altium_pcblib::library
