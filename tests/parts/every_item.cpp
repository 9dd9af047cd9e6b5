/*
 * Builds two hand-made parts, a footprint and a symbol, that between them use each kind of item
 * the part model offers, so writers and renderers are driven through every case. The
 * anonymous-namespace helpers fill the values the tests do not vary: each graphic gets width 0.15,
 * and each pad is 1.5 by 1 with a 0.6 round drill unless it is SMD. Both builders start from an
 * empty part and only add to it, so every call returns a fresh, equal value. Later items are often
 * copies or edits of earlier ones, so their order inside each builder matters.
 */
#include "every_item.h"

#include <string>

namespace parts_fixture {

using namespace pinmorph::parts;

namespace {

// Upper bound of the line-per-layer loop in every_item_footprint: each integer from 0 up to this
// value is cast to a Layer and gets one line.
constexpr Layer kLastLayer = Layer::User9;

// Every graphic gets the same 0.15 width, and its fill is None unless given, so only shape, layer
// and fill vary between the graphics below.
Graphic graphic(decltype(Graphic::shape) shape, Layer layer, Fill fill = Fill::None) {
  return {.shape = std::move(shape), .width = 0.15, .fill = fill, .layer = layer};
}

Polygon polygon(std::vector<Vertex> vertices, bool closed = true) {
  return {.vertices = std::move(vertices), .closed = closed};
}

Text text(std::string s, Point at, Layer layer, TextStyle style) {
  return {.text = std::move(s), .overbars = {}, .at = at, .layer = layer, .style = style};
}

Pad pad(std::string number, PadType type, PadShape shape, Point at) {
  Pad p;
  p.number = std::move(number);
  p.type = type;
  p.shape = shape;
  p.at = at;
  p.width = 1.5;
  p.height = 1;
  // Only SMD pads are left without a drill, so every through-hole and non-plated pad starts with a
  // 0.6 round hole that callers may replace.
  if (type != PadType::Smd) p.drill = Drill{.width = 0.6, .height = 0.6, .square = false};
  return p;
}

}  // namespace

Footprint every_item_footprint() {
  Footprint fp;
  fp.source_name = fp.name = "EVERY";
  fp.description = "every item\nsecond line";
  fp.keywords = "test \"quoted\"";
  fp.reference.at = {0, 5};
  fp.value.at = {0, -5};
  fp.value.visible = false;
  fp.fields.push_back({.name = "Manufacturer", .value = "ACME", .visible = false, .at = {},
                       .layer = Layer::FabTop, .style = {}});
  fp.fields.push_back({.name = "value", .value = "clashes with Value", .visible = true,
                       .at = {1, 1}, .layer = Layer::FabBottom, .style = {}});

  // Pads: every shape as SMD on top, then the hole kinds.
  double x = -10;
  // The pad number is the shape's enum value as text, which keeps the five numbers distinct; x
  // steps by 2.5 from -10, so these pads sit at -10, -7.5, -5, -2.5 and 0, and x is 2.5 when the
  // loop ends.
  for (PadShape shape : {PadShape::Circle, PadShape::Oval, PadShape::Rect, PadShape::RoundRect,
                         PadShape::Octagon}) {
    Pad p = pad(std::to_string(static_cast<int>(shape)), PadType::Smd, shape, {x, 8});
    p.corner_ratio = 0.25;
    p.rotation = 30;
    fp.pads.push_back(p);
    x += 2.5;
  }
  Pad custom = pad("C", PadType::Smd, PadShape::Custom, {x, 8});
  // A vertex's second value is the arc angle to the next vertex, so the 180 turns the right edge
  // from (1, -0.5) to (1, 0.5) into a half circle.
  custom.outline = polygon({{{-1, -0.5}, 0}, {{1, -0.5}, 180}, {{1, 0.5}, 0}, {{-1, 0.5}, 0}});
  fp.pads.push_back(custom);
  // Placed at x + 3 = 5.5, and the one pad that exercises the bottom side, disabled paste and
  // thermals, a negative paste margin and a shape offset.
  Pad bottom = pad("B", PadType::Smd, PadShape::Rect, {x + 3, 8});
  bottom.bottom = true;
  bottom.paste = false;
  bottom.mask_margin = 0.05;
  bottom.paste_margin = -0.02;
  bottom.thermals = false;
  bottom.shape_offset = {0.2, 0.1};
  fp.pads.push_back(bottom);
  // A 2 by 0.6 drill gives an oblong hole inside a pad 3 wide, with the pad shifted off the hole
  // and turned 90 degrees.
  Pad slot = pad("S", PadType::ThroughHole, PadShape::Oval, {-10, 11});
  slot.width = 3;
  slot.drill = Drill{.width = 2, .height = 0.6, .square = false};
  slot.shape_offset = {0.3, 0};
  slot.rotation = 90;
  fp.pads.push_back(slot);
  Pad square = pad("Q", PadType::ThroughHole, PadShape::Octagon, {-6, 11});
  square.drill = Drill{.width = 0.8, .height = 0.8, .square = true};
  square.chamfer_ratio = 0.2;
  fp.pads.push_back(square);
  // A non-plated hole with an empty number and a pad the same 0.6 size as its drill.
  Pad hole = pad("", PadType::NonPlatedHole, PadShape::Circle, {-2, 11});
  hole.width = hole.height = 0.6;
  fp.pads.push_back(hole);

  // One graphic of each kind.
  fp.graphics.push_back(graphic(Line{{-5, -5}, {5, -5}}, Layer::SilkTop));
  fp.graphics.push_back(graphic(Arc{{5, -5}, {5, 5}, 90}, Layer::SilkTop));
  // A negative angle beyond a half turn, to cover clockwise arcs longer than 180 degrees.
  fp.graphics.push_back(graphic(Arc{{-5, 5}, {-5, -5}, -200}, Layer::SilkBottom));
  fp.graphics.push_back(graphic(Circle{{0, 0}, 1}, Layer::FabTop));
  fp.graphics.push_back(graphic(Circle{{3, 0}, 0.5}, Layer::FabTop, Fill::Solid));
  fp.graphics.push_back(graphic(Rect{{-4, -4}, {4, 4}, 0}, Layer::CourtyardTop));
  fp.graphics.push_back(graphic(Rect{{-3, -3}, {3, 2}, 0.5}, Layer::FabBottom, Fill::Solid));
  // Closed and filled, with one positive and one negative arc vertex; the next polygon is the open
  // counterpart.
  fp.graphics.push_back(graphic(
      polygon({{{0, 0}, 0}, {{1, 0}, 90}, {{1, 1}, 0}, {{0, 1}, -45}}), Layer::SilkTop,
      Fill::Solid));
  fp.graphics.push_back(
      graphic(polygon({{{0, 2}, 0}, {{1, 2}, 120}, {{2, 3}, 0}, {{3, 3}, 0}}, false),
              Layer::SilkTop));
  fp.graphics.push_back(graphic(Bezier{{0, 0}, {1, 2}, {2, -2}, {3, 0}}, Layer::Drawings));
  // Three ellipses: one with 0 and 360 as its last two values, one with 30 and 120, and one that
  // also has equal second and third values.
  fp.graphics.push_back(graphic(Ellipse{{0, 0}, 3, 1.5, 0, 360}, Layer::Comments));
  fp.graphics.push_back(graphic(Ellipse{{0, 0}, 2, 1, 30, 120}, Layer::Comments));
  fp.graphics.push_back(graphic(Ellipse{{0, 0}, 2, 2, 30, 120}, Layer::Comments));
  // And a line on every layer.
  for (int i = 0; i <= static_cast<int>(kLastLayer); ++i)
    fp.graphics.push_back(
        graphic(Line{{-6, 0.5 * i}, {-7, 0.5 * i}}, static_cast<Layer>(i)));

  // The style is edited in place between texts, so each text keeps every earlier change: the
  // bottom text is also bold, italic and turned 45 degrees.
  TextStyle style;
  style.size = 1;
  fp.texts.push_back(text("plain", {0, -7}, Layer::SilkTop, style));
  style.rotation = 45;
  style.bold = true;
  style.italic = true;
  style.h_align = HAlign::Left;
  style.v_align = VAlign::Top;
  Text barred = text("RESET two\nlines", {0, -9}, Layer::FabTop, style);
  // Covers the first five characters, the word RESET, on the first of the two lines.
  barred.overbars = {{0, 5}};
  fp.texts.push_back(barred);
  style.mirrored = true;
  style.h_align = HAlign::Right;
  style.v_align = VAlign::Bottom;
  fp.texts.push_back(text("bottom", {0, -11}, Layer::SilkBottom, style));

  // The other two keepouts copy this one, so they share its outline and differ only in the flags
  // set on each.
  Keepout both;
  both.outline = polygon({{{10, 0}, 0}, {{12, 0}, 90}, {{12, 2}, 0}, {{10, 2}, 0}});
  fp.keepouts.push_back(both);
  Keepout top = both;
  top.bottom = false;
  top.no_pads = true;
  top.no_footprints = true;
  fp.keepouts.push_back(top);
  Keepout under = both;
  under.top = false;
  under.no_tracks = false;
  fp.keepouts.push_back(under);
  return fp;
}

Symbol every_item_symbol() {
  Symbol s;
  s.source_name = s.name = "EVERY";
  s.description = "every item";
  s.keywords = "test all";
  s.datasheet = "https://example.com/every.pdf";
  s.reference.value = "U";
  s.reference.at = {0, 8};
  s.value.at = {0, -8};
  s.footprint = {.name = "EVERY", .library = "lib", .internal = true};
  s.fields.push_back({.name = "MPN", .value = "E-1", .visible = false, .at = {}, .layer = {},
                      .style = {}});
  s.fields.push_back({.name = "Footprint", .value = "clash", .visible = true, .at = {2, 2},
                      .layer = {}, .style = {}});
  s.unit_count = 2;
  s.unit_names = {"A", ""};
  s.has_alternate_body_style = true;

  // Every symbol graphic lands on SilkTop; the two numbers after the shape are the unit and body
  // style, and 0 in either marks an item shared by all of them, as the gallery tests use it.
  auto add = [&](decltype(Graphic::shape) shape, int unit, int style, Fill fill = Fill::None) {
    s.graphics.push_back({graphic(std::move(shape), Layer::SilkTop, fill), unit, style});
  };
  add(Rect{{-5, -5}, {5, 5}, 0}, 1, 1, Fill::Background);
  add(Rect{{-5, -5}, {5, 5}, 1}, 1, 2, Fill::Background);
  add(Line{{-5, 0}, {5, 0}}, 0, 0);
  add(Arc{{0, 3}, {0, -3}, 180}, 2, 1);
  add(Circle{{0, 0}, 2}, 2, 1, Fill::Solid);
  add(polygon({{{0, 0}, 0}, {{1, 0}, 90}, {{1, 1}, 0}}), 1, 0, Fill::Solid);
  add(polygon({{{0, 0}, 0}, {{1, 0}, 0}, {{1, 1}, 0}}, false), 2, 2);
  add(Bezier{{0, 0}, {1, 2}, {2, -2}, {3, 0}}, 1, 1);
  add(Ellipse{{0, 0}, 3, 1.5, 0, 360}, 2, 1);
  add(Ellipse{{0, 0}, 3, 1.5, 0, 90}, 2, 1);

  TextStyle style;
  s.texts.push_back({text("plain", {0, 6}, Layer::SilkTop, style), 1, 1});
  style.rotation = 270;
  style.h_align = HAlign::Left;
  Text barred = text("EN", {3, 6}, Layer::SilkTop, style);
  barred.overbars = {{0, 2}};
  s.texts.push_back({barred, 0, 1});

  // Twelve pins, one per electrical type: names P0 to P11 and numbers 1 to 12. The y value cycles
  // over five rows, 5.08, 2.54, 0, -2.54, -5.08; shape cycles through the first nine pin shapes;
  // unit alternates 1, 2; pin 3 is hidden. For example, i = 7 gives y 0, shape 7 and unit 2.
  int i = 0;
  for (PinType type :
       {PinType::Input, PinType::Output, PinType::Bidirectional, PinType::TriState,
        PinType::Passive, PinType::Free, PinType::Unspecified, PinType::PowerIn,
        PinType::PowerOut, PinType::OpenCollector, PinType::OpenEmitter, PinType::NoConnect}) {
    Pin pin;
    pin.name = "P" + std::to_string(i);
    pin.number = std::to_string(i + 1);
    pin.at = {-7.62, 5.08 - 2.54 * (i % 5)};
    pin.type = type;
    pin.shape = static_cast<PinShape>(i % 9);
    pin.unit = 1 + i % 2;
    pin.visible = i != 3;
    s.pins.push_back(pin);
    ++i;
  }
  // A pin shared by every unit (unit 0) but drawn only in the alternate body style, with an
  // overbar over the three letters of its name.
  Pin right;
  right.name = "CLK";
  right.name_overbars = {{0, 3}};
  right.number = "20";
  right.at = {7.62, 0};
  right.angle = 180;
  right.shape = PinShape::FallingEdgeClock;
  right.unit = 0;
  right.body_style = 2;
  s.pins.push_back(right);
  return s;
}

}  // namespace parts_fixture
