// Pads and vias.
//
// A pad record has six sub-blocks: 0 the designator (length byte + text),
// 4 the geometry and 5, when not empty, the per-layer size stack; their
// offsets are named in pinmorph/altium/records.h. Fields that older blocks
// stop before read as Altium's defaults (0, not plated only when said).
// Real libraries mark rounded rectangles in the stack (shape 1 in the
// geometry block, 9 in the stack).
//
// A via record has a single block (pinmorph::altium::via_block).
#include <algorithm>
#include <cmath>

#include "geometry.h"
#include "layers.h"
#include "pinmorph/altium/cursor.h"
#include "pinmorph/numbers.h"
#include "primitives.h"

namespace altium_pcblib::library {

namespace {

using pinmorph::altium::field_or;
namespace geom = pinmorph::altium::pad_geometry;
namespace stack_at = pinmorph::altium::pad_stack;
namespace shape = pinmorph::altium::pad_shape;
namespace via = pinmorph::altium::via_block;
using pinmorph::parts::Graphic;
using pinmorph::parts::Pad;
using pinmorph::parts::PadShape;
using pinmorph::parts::PadType;

// Altium's octagon cuts each corner by a quarter of the smaller side.
constexpr double kOctagonChamfer = 0.25;

std::string size_text(double w, double h) {
  auto n = [](double v) { return pinmorph::shortest(std::round(v * 1e4) / 1e4); };
  return n(w) + " x " + n(h);
}

struct LayerShape {
  double width = 0, height = 0;
  std::uint8_t shape = 0;
  friend bool operator==(const LayerShape&, const LayerShape&) = default;
};

// Within the shortest usable geometry block, but for the inner and bottom
// shapes, which the oldest blocks leave out.
LayerShape layer_shape(Bytes g, std::size_t size_at, std::size_t shape_at) {
  return {mm(field_or<std::int32_t>(g, size_at, 0)), mm(field_or<std::int32_t>(g, size_at + 4, 0)),
          field_or<std::uint8_t>(g, shape_at, 0)};
}

// Sets the pad's shape from the shape byte and the size stack's entry for
// stack layer `index`; notes shapes it does not know.
void set_shape(Pad& pad, std::uint8_t shape, Bytes stack, std::size_t index,
               FootprintContext& ctx, const std::string& item) {
  const std::uint8_t stack_shape = field_or<std::uint8_t>(stack, stack_at::kShape + index, 0);
  const std::optional<std::uint8_t> radius_percent =
      pinmorph::read_le<std::uint8_t>(stack, stack_at::kCornerRadius + index);
  if (shape == shape::kRoundRect || (shape == shape::kRound && stack_shape == shape::kRoundRect)) {
    pad.shape = PadShape::RoundRect;
    // A stack without the radius means Altium's default of half-round corners.
    pad.corner_ratio = radius_percent ? std::min<double>(*radius_percent, 100.0) / 200 : 0.25;
    return;
  }
  switch (shape) {
    case shape::kRound:
      pad.shape = pad.width == pad.height ? PadShape::Circle : PadShape::Oval;
      return;
    case shape::kRect:
      pad.shape = PadShape::Rect;
      return;
    case shape::kOctagon:
      pad.shape = PadShape::Octagon;
      pad.chamfer_ratio = kOctagonChamfer;
      return;
    default:
      pad.shape = PadShape::Rect;
      ctx.note(item, "unknown pad shape " + std::to_string(shape) + ", made a rectangle", true);
  }
}

// Puts a hole on the pad: round, square or a slot.
void set_drill(Pad& pad, double hole, Bytes stack, FootprintContext& ctx,
               const std::string& item) {
  pinmorph::parts::Drill drill{.width = hole, .height = hole, .square = false};
  const std::uint8_t kind = field_or<std::uint8_t>(stack, stack_at::kHoleShape, 0);
  if (kind == stack_at::kHoleSquare) {
    drill.square = true;
  } else if (kind == stack_at::kHoleSlot) {
    const double length = mm(field_or<std::int32_t>(stack, stack_at::kSlotLength, 0));
    const double turn = field_or<double>(stack, stack_at::kSlotRotation, 0);
    if (length > hole && std::isfinite(turn)) {
      drill.width = length;
      // The slot runs along the pad's x axis, turned by its own rotation.
      const double along = normalized_angle(turn);
      const bool across = std::fabs(along - 90) < 45 || std::fabs(along - 270) < 45;
      if (across) std::swap(drill.width, drill.height);
      if (!is_right_angle(turn))
        ctx.note(item, "slot turned " + pinmorph::shortest(along) +
                           " degrees against its pad: aligned with the nearest pad axis", true);
    }
  }
  pad.drill = drill;
}

// A pad on a layer without copper (paste, mask, overlay, mechanical) is a
// filled shape there.
void add_as_graphic(const Pad& pad, pinmorph::parts::Layer layer, FootprintContext& ctx) {
  Graphic g;
  g.fill = pinmorph::parts::Fill::Solid;
  g.layer = layer;
  const pinmorph::parts::Point centre = [&] {
    pinmorph::parts::Point o = rotated(pad.shape_offset, pad.rotation);
    return pinmorph::parts::Point{pad.at.x + o.x, pad.at.y + o.y};
  }();
  if (pad.shape == PadShape::Circle)
    g.shape = pinmorph::parts::Circle{centre, pad.width / 2};
  else
    g.shape = placed(pad_outline(pad), pad.rotation, centre);
  ctx.fp.graphics.push_back(std::move(g));
}

}  // namespace

void read_pad(const Record& rec, FootprintContext& ctx) {
  ctx.count("pad");
  Bytes g = rec.blocks[4];
  Bytes stack = rec.blocks[5];
  Pad pad;
  pad.number = pascal_string(rec.blocks[0]).value_or("");
  std::string item = "pad " + (pad.number.empty() ? std::string("(no number)") : pad.number);
  pinmorph::altium::Cursor c{g};
  const std::uint8_t layer = read_at<std::uint8_t>(c, geom::kLayer);
  const std::uint16_t flags = read_at<std::uint16_t>(c, geom::kFlags);
  const std::int32_t x = read_at<std::int32_t>(c, geom::kX), y = read_at<std::int32_t>(c, geom::kY);
  const std::int32_t hole_units = read_at<std::int32_t>(c, geom::kHole);
  read_at<std::uint8_t>(c, geom::kTopShape);  // the last field every block holds
  if (!ok(c)) {
    ctx.note(item + " at byte " + std::to_string(rec.offset),
             "geometry block of " + std::to_string(g.size()) + " bytes is too short", false);
    return;
  }
  pad.at = {mm(x), mm(y)};
  item += " at " + point_text(pad.at);
  const double rotation = field_or<double>(g, geom::kRotation, 0);
  if (!std::isfinite(rotation))
    ctx.note(item, "rotation is not a number, made 0", true);
  pad.rotation = normalized_angle(rotation);
  double hole = mm(std::max<std::int32_t>(0, hole_units));
  const bool plated = field_or<std::uint8_t>(g, geom::kPlated, 1) != 0;

  const bool bottom = layer == altium_layer::kBottom;
  const LayerShape top = layer_shape(g, geom::kTopSize, geom::kTopShape);
  const LayerShape inner = layer_shape(g, geom::kInnerSize, geom::kInnerShape);
  const LayerShape low = layer_shape(g, geom::kBottomSize, geom::kBottomShape);
  const LayerShape& own = bottom ? low : top;
  pad.width = own.width;
  pad.height = own.height;
  const std::size_t index = bottom ? stack_at::kBottomLayer : 0;
  pad.shape_offset = {mm(field_or<std::int32_t>(stack, stack_at::kOffsetX + 4 * index, 0)),
                      mm(field_or<std::int32_t>(stack, stack_at::kOffsetY + 4 * index, 0))};

  if (layer == altium_layer::kMultiLayer) {
    if (hole > 0) {
      pad.type = plated ? PadType::ThroughHole : PadType::NonPlatedHole;
      set_drill(pad, hole, stack, ctx, item);
      if (top != low || top != inner)
        ctx.note(item, "sizes differ by layer (top " + size_text(top.width, top.height) +
                           ", inner " + size_text(inner.width, inner.height) + ", bottom " +
                           size_text(low.width, low.height) + "): the top layer's shape is used",
                 true);
    } else {
      ctx.note(item, "multi-layer pad without a hole: made a top-side SMD pad", true);
    }
  } else if (hole > 0 && (layer == altium_layer::kTop || bottom)) {
    // Single-layer pads are never drilled; Altium keeps the size unused.
    hole = 0;
  }

  // Holes without a usable copper size (mechanical holes are often stored
  // with a zero or negative one) get a pad the size of the hole.
  if (pad.drill && (pad.width <= 0 || pad.height <= 0)) {
    pad.width = pad.drill->width;
    pad.height = pad.drill->height;
    if (pad.type != PadType::NonPlatedHole)
      ctx.note(item, "no copper size stored: made the size of the hole", true);
  }
  if (pad.width <= 0 || pad.height <= 0) {
    ctx.note(item, "size " + size_text(pad.width, pad.height) + " is not positive", false);
    return;
  }
  set_shape(pad, own.shape, stack, index, ctx, item);

  pad.bottom = bottom;
  const std::uint16_t tents = flags & (flag::kTentTop | flag::kTentBottom);
  const std::uint16_t own_tent = pad.type == PadType::Smd
                                     ? (bottom ? flag::kTentBottom : flag::kTentTop)
                                     : (flag::kTentTop | flag::kTentBottom);
  if ((tents & own_tent) == own_tent) {
    pad.mask = false;
  } else if (tents != 0 && pad.type != PadType::Smd) {
    ctx.note(item, "solder mask covers one side only: left open on both", true);
  }
  if (field_or<std::uint8_t>(g, geom::kPasteMode, 0) == geom::kExpansionSet &&
      pad.type == PadType::Smd)
    pad.paste_margin = mm(field_or<std::int32_t>(g, geom::kPasteExpansion, 0));
  if (field_or<std::uint8_t>(g, geom::kMaskMode, 0) == geom::kExpansionSet)
    pad.mask_margin = mm(field_or<std::int32_t>(g, geom::kMaskExpansion, 0));

  if (layer == altium_layer::kTop || bottom || layer == altium_layer::kMultiLayer) {
    ctx.fp.pads.push_back(std::move(pad));
  } else if (std::optional<pinmorph::parts::Layer> to = model_layer(layer)) {
    add_as_graphic(pad, *to, ctx);
    ctx.note(item + " on " + altium_layer_name(layer),
             "a pad without copper: drawn as a filled shape on its layer", true);
  } else {
    ++ctx.left_out_by_layer[{"pad", altium_layer_name(layer)}];
  }
}

void read_via(const Record& rec, FootprintContext& ctx) {
  ctx.count("via");
  Bytes g = rec.blocks[0];
  pinmorph::altium::Cursor c{g};
  const std::uint16_t flags = read_at<std::uint16_t>(c, via::kFlags);
  const std::int32_t x = read_at<std::int32_t>(c, via::kX), y = read_at<std::int32_t>(c, via::kY);
  const double diameter = mm(read_at<std::int32_t>(c, via::kDiameter));
  const double hole = mm(read_at<std::int32_t>(c, via::kHole));
  if (!ok(c)) {
    ctx.note("via at byte " + std::to_string(rec.offset),
             "block of " + std::to_string(g.size()) + " bytes is too short", false);
    return;
  }
  Pad pad;
  pad.type = PadType::ThroughHole;
  pad.shape = PadShape::Circle;
  pad.at = {mm(x), mm(y)};
  const std::string item = "via at " + point_text(pad.at);
  if (hole <= 0 || diameter < hole) {
    ctx.note(item, "diameter " + size_text(diameter, hole) + " (pad x hole) is not usable", false);
    return;
  }
  pad.width = pad.height = diameter;
  pad.drill = pinmorph::parts::Drill{.width = hole, .height = hole, .square = false};
  pad.mask = (flags & (flag::kTentTop | flag::kTentBottom)) == 0;
  std::string reason =
      "footprints hold no vias: made a plated hole, numbered as the pad it sits in, if any";
  if (g.size() > via::kToLayer) {
    const std::uint8_t from = g[via::kFromLayer], to = g[via::kToLayer];
    if (!(from == altium_layer::kTop && to == altium_layer::kBottom) &&
        !(from == altium_layer::kBottom && to == altium_layer::kTop))
      reason += " through the whole board (it spans " + altium_layer_name(from) + " to " +
                altium_layer_name(to) + ")";
  }
  ctx.note(item, reason, true);
  ctx.via_pads.push_back(ctx.fp.pads.size());
  ctx.fp.pads.push_back(std::move(pad));
}

void number_vias(FootprintContext& ctx) {
  std::vector<pinmorph::parts::Pad>& pads = ctx.fp.pads;
  std::vector<bool> is_via(pads.size(), false);
  for (std::size_t i : ctx.via_pads) is_via[i] = true;
  for (std::size_t v : ctx.via_pads) {
    for (std::size_t i = 0; i < pads.size(); ++i) {
      const Pad& p = pads[i];
      if (is_via[i] || p.number.empty() || p.type == PadType::NonPlatedHole) continue;
      // The via's centre in the pad's own frame, against its copper box.
      pinmorph::parts::Point d{pads[v].at.x - p.at.x, pads[v].at.y - p.at.y};
      d = rotated(d, -p.rotation);
      d = {d.x - p.shape_offset.x, d.y - p.shape_offset.y};
      if (std::fabs(d.x) <= p.width / 2 && std::fabs(d.y) <= p.height / 2) {
        pads[v].number = p.number;
        break;
      }
    }
  }
}

}  // namespace altium_pcblib::library
