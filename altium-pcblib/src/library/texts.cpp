// Texts.
//
// A text record has two sub-blocks: 0 the geometry, 1 the text (length
// byte + 8-bit text). Geometry offsets (little-endian, after the common
// header): 13/17 anchor (i32), 21 height, 27 rotation (f64), 35 mirrored,
// 36 stroke width, 43 TrueType font, 44 bold, 45 italic, 46 font name
// (64 bytes UTF-16), 110 inverted, 115 WideStrings index (i32), 160 kind
// (0 stroke, 1 TrueType, 2 barcode). Older blocks stop earlier; absent
// fields read as 0. The anchor is the text's lower left corner before
// rotation. The special texts ".Designator" and ".Comment" stand for the
// part's designator and comment.
#include <algorithm>
#include <cmath>

#include "geometry.h"
#include "layers.h"
#include "pinmorph/altium/cursor.h"
#include "pinmorph/bytes.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"
#include "primitives.h"

namespace altium_pcblib::library {

namespace {

using pinmorph::altium::field_or;
using pinmorph::read_le;
using pinmorph::parts::Field;
using pinmorph::parts::Layer;

constexpr std::uint8_t kTrueType = 1, kBarcode = 2;

// A TrueType text's height is that of its character cell, ascent and
// descent; its capitals are this much of it (Arial's metrics: capitals of
// 0.716 em in a cell of 1.117 em), and so for most faces within a few
// per cent.
constexpr double kCapitalsPerCell = 0.641;

// The font name: UTF-16 code units up to the first zero, as UTF-8; control
// characters and unpaired surrogates become U+FFFD.
std::string font_name(Bytes g) {
  std::string out;
  const std::size_t end = std::min<std::size_t>(g.size(), 110);
  for (std::size_t pos = 46; pos + 1 < end; pos += 2) {
    std::uint32_t u = field_or<std::uint16_t>(g, pos, 0);
    if (u == 0) break;
    if (u >= 0xD800 && u < 0xDC00 && pos + 3 < end) {
      const std::uint16_t low = field_or<std::uint16_t>(g, pos + 2, 0);
      if (low >= 0xDC00 && low < 0xE000) {
        pinmorph::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        pos += 2;
        continue;
      }
    }
    if (u < 0x20 || u == 0x7F || (u >= 0xD800 && u < 0xE000)) u = 0xFFFD;
    pinmorph::append_utf8(out, u);
  }
  return std::string(pinmorph::trim_white_space(out));
}

bool is_silk(Layer l) { return l == Layer::SilkTop || l == Layer::SilkBottom; }

// Puts a designator or comment text into its field. The first one found
// fills it; a later one on the silkscreen takes the place of one elsewhere,
// as the silkscreen's is the one people read on the board.
void set_field(Field& field, bool& has, const pinmorph::parts::Text& text, FootprintContext& ctx) {
  const std::string item = text.text + " text at " + point_text(text.at);
  if (has && !(is_silk(text.layer) && !is_silk(field.layer))) {
    ctx.note(item, "a footprint shows its " + field.name + " once: this further copy is left out",
             false);
    return;
  }
  if (has)
    ctx.note(field.name + " text at " + point_text(field.at),
             "a footprint shows its " + field.name +
                 " once: the silkscreen copy is kept, this one is left out",
             false);
  field.at = text.at;
  field.layer = text.layer;
  field.style = text.style;
  field.visible = true;
  has = true;
}

}  // namespace

void read_text(const Record& rec, FootprintContext& ctx) {
  ctx.count("text");
  Bytes g = rec.blocks[0];
  if (g.size() < 36) {
    ctx.note("text at byte " + std::to_string(rec.offset),
             "block of " + std::to_string(g.size()) + " bytes is too short", false);
    return;
  }
  pinmorph::parts::Text text;
  text.text = pascal_string(rec.blocks[1]).value_or("");
  text.at = {mm(field_or<std::int32_t>(g, 13, 0)), mm(field_or<std::int32_t>(g, 17, 0))};
  if (const std::optional<std::int32_t> index = read_le<std::int32_t>(g, 115)) {
    auto it = ctx.wide_texts.find(*index);
    if (it != ctx.wide_texts.end() && !it->second.empty()) {
      if (it->second.size() <= ctx.wide_text_budget) {
        ctx.wide_text_budget -= it->second.size();
        text.text = it->second;
      } else {
        ctx.note("text \"" + text.text + "\" at " + point_text(text.at),
                 "its Unicode form is left out: the footprint's texts use more of the WideStrings "
                 "stream than it holds",
                 true);
      }
    }
  }
  const std::string item = "text \"" + text.text + "\" at " + point_text(text.at);
  const double rotation = field_or<double>(g, 27, 0);
  if (!std::isfinite(rotation)) ctx.note(item, "rotation is not a number, made 0", true);
  text.style.size = mm(std::max<std::int32_t>(0, field_or<std::int32_t>(g, 21, 0)));
  text.style.rotation = normalized_angle(rotation);
  text.style.mirrored = g[35] != 0;
  text.style.h_align = pinmorph::parts::HAlign::Left;
  text.style.v_align = pinmorph::parts::VAlign::Bottom;
  const std::uint8_t kind = field_or<std::uint8_t>(g, 160, field_or<std::uint8_t>(g, 43, 0));
  if (kind == kTrueType) {
    text.style.bold = field_or<std::uint8_t>(g, 44, 0) != 0;
    text.style.italic = field_or<std::uint8_t>(g, 45, 0) != 0;
    text.style.size *= kCapitalsPerCell;
    text.style.font = font_name(g);
    if (text.style.font.empty())
      ctx.note(item, "TrueType font without a name: drawn with the stroke font at the height "
                     "of its capitals",
               true);
  } else {
    text.style.thickness = mm(std::max<std::int32_t>(0, field_or<std::int32_t>(g, 36, 0)));
    if (kind == kBarcode) ctx.note(item, "barcode drawn as plain text", true);
  }
  if (field_or<std::uint8_t>(g, 110, 0) != 0)
    ctx.note(item, "inverted (knocked-out) text drawn plain", true);
  if (text.style.size <= 0) {
    ctx.note(item, "height is not positive", false);
    return;
  }

  const std::uint8_t layer = g[0];
  const std::optional<Layer> to = model_layer(layer);
  if (!to) {
    ++ctx.left_out_by_layer[{"text", altium_layer_name(layer)}];
    return;
  }
  text.layer = *to;
  const std::string special = pinmorph::ascii_lower(text.text);
  if (special == ".designator") return set_field(ctx.fp.reference, ctx.has_reference, text, ctx);
  if (special == ".comment") return set_field(ctx.fp.value, ctx.has_value, text, ctx);
  ctx.fp.texts.push_back(std::move(text));
}

}  // namespace altium_pcblib::library
