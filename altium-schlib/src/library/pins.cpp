// Pins: the binary record newer files write and the text record of older
// ones, both into one shape, then into the model.
#include <array>
#include <cmath>

#include "converters.h"
#include "pinmorph/altium/cursor.h"

namespace altium_schlib::detail {

namespace {

// PINCONGLOMERATE bits.
constexpr std::int64_t kOrientationMask = 0x03;  // 0 right, 1 up, 2 left, 3 down
constexpr std::int64_t kHidden = 0x04;
constexpr std::int64_t kNameShown = 0x08;
constexpr std::int64_t kNumberShown = 0x10;

// IEEE symbol numbers used on pin edges.
constexpr std::int64_t kNoSymbol = 0;
constexpr std::int64_t kDot = 1;
constexpr std::int64_t kClock = 3;
constexpr std::int64_t kActiveLowInput = 4;
constexpr std::int64_t kNotLogicConnection = 6;
constexpr std::int64_t kActiveLowOutput = 17;

struct SourcePin {
  std::int64_t owner_part = 0, display_mode = 0;
  std::int64_t inner_edge = 0, outer_edge = 0, inner = 0, outer = 0;
  std::int64_t electrical = 0, conglomerate = 0;
  double x = 0, y = 0, length = 0;  // mm
  std::string name, designator;
};

// The binary pin record: u32 record kind (2), a byte, i16 owner part, u8
// display mode, four u8 IEEE symbols (inner edge, outer edge, inside,
// outside), a short string (the description), u8 formal type, u8 electrical
// type, u8 PINCONGLOMERATE, i16 length, i16 x, i16 y, u32 colour, then the
// name and the designator as short strings (and further strings not used).
// Lengths and coordinates are whole units; PinFrac holds their fractions.
// Absent when the record ends before the pin's position; `problem` tells
// what is missing when it ends later.
std::optional<SourcePin> decode_binary_pin(std::span<const std::uint8_t> body,
                                           std::string& problem) {
  using pinmorph::altium::read;
  SourcePin p;
  pinmorph::altium::Cursor c{body};
  seek(c, 5);
  p.owner_part = read<std::int16_t>(c);
  p.display_mode = read<std::uint8_t>(c);
  p.inner_edge = read<std::uint8_t>(c);
  p.outer_edge = read<std::uint8_t>(c);
  p.inner = read<std::uint8_t>(c);
  p.outer = read<std::uint8_t>(c);
  read_block_u8(c);  // the description
  read<std::uint8_t>(c);  // the formal type
  p.electrical = read<std::uint8_t>(c);
  p.conglomerate = read<std::uint8_t>(c);
  p.length = read<std::int16_t>(c) * kSchMmPerUnit;
  p.x = read<std::int16_t>(c) * kSchMmPerUnit;
  p.y = read<std::int16_t>(c) * kSchMmPerUnit;
  if (!ok(c)) {
    problem = "the binary pin record ends after " + std::to_string(body.size()) +
              " bytes, before its position";
    return std::nullopt;
  }
  read_bytes(c, 4);  // the colour
  const std::span<const std::uint8_t> name = read_block_u8(c);
  const bool has_name = ok(c);
  const std::span<const std::uint8_t> designator = read_block_u8(c);
  if (has_name) p.name = decode_altium_text(name);
  if (ok(c)) p.designator = decode_altium_text(designator);
  if (!has_name)
    problem = "the binary pin record ends before its name and designator";
  else if (!ok(c))
    problem = "the binary pin record ends before its designator";
  return p;
}

SourcePin read_text_pin(Fields& f) {
  SourcePin p;
  p.owner_part = integer(f, "OWNERPARTID");
  p.display_mode = integer(f, "OWNERPARTDISPLAYMODE");
  p.inner_edge = integer(f, "SYMBOL_INNEREDGE");
  p.outer_edge = integer(f, "SYMBOL_OUTEREDGE");
  p.inner = integer(f, "SYMBOL_INNER");
  p.outer = integer(f, "SYMBOL_OUTER");
  p.electrical = integer(f, "ELECTRICAL");
  p.conglomerate = integer(f, "PINCONGLOMERATE");
  p.x = length(f, "LOCATION.X");
  p.y = length(f, "LOCATION.Y");
  p.length = length(f, "PINLENGTH");
  p.name = text(f, "NAME");
  p.designator = text(f, "DESIGNATOR");
  return p;
}

std::optional<parts::PinType> pin_type(std::int64_t electrical) {
  static constexpr std::array<parts::PinType, 8> kTypes = {
      parts::PinType::Input,         parts::PinType::Bidirectional, parts::PinType::Output,
      parts::PinType::OpenCollector, parts::PinType::Passive,       parts::PinType::TriState,
      parts::PinType::OpenEmitter,   parts::PinType::PowerIn,
  };
  if (electrical < 0 || electrical >= static_cast<std::int64_t>(kTypes.size())) return std::nullopt;
  return kTypes[static_cast<std::size_t>(electrical)];
}

// The pin's shape from its edge symbols; what the model cannot show is
// noted.
parts::PinShape pin_shape(Build& b, const SourcePin& p, const std::string& item) {
  const bool clock = p.inner_edge == kClock;
  if (p.inner_edge != kNoSymbol && !clock)
    approximated(b, item, parts::Gap::PinInnerEdgeSymbol, {.value = ieee_symbol_name(p.inner_edge)});
  parts::PinShape shape = clock ? parts::PinShape::Clock : parts::PinShape::Line;
  switch (p.outer_edge) {
    case kNoSymbol:
      break;
    case kDot:
      shape = clock ? parts::PinShape::InvertedClock : parts::PinShape::Inverted;
      break;
    case kActiveLowInput:
      shape = clock ? parts::PinShape::ClockLow : parts::PinShape::InputLow;
      break;
    case kActiveLowOutput:
      shape = parts::PinShape::OutputLow;
      if (clock)
        approximated(b, item, parts::Gap::ClockWithActiveLowOutput);
      break;
    default:
      approximated(b, item, parts::Gap::PinOuterEdgeSymbol,
                   {.value = ieee_symbol_name(p.outer_edge)});
  }
  for (std::int64_t symbol : {p.inner, p.outer}) {
    if (symbol == kNoSymbol) continue;
    if (symbol == kNotLogicConnection && shape == parts::PinShape::Line) {
      shape = parts::PinShape::NonLogic;
      continue;
    }
    approximated(b, item, parts::Gap::PinIeeeSymbol, {.value = ieee_symbol_name(symbol)});
  }
  return shape;
}

// Altium marks a letter with a bar over it by a backslash after it
// ("R\S\T\"). Returns the name without the backslashes and the spans of
// barred letters, adjacent ones joined.
std::string split_overbars(std::string_view marked, std::vector<parts::Overbar>& bars) {
  std::string out;
  std::size_t last_begin = std::string::npos;  // start of the last letter in `out`
  for (std::size_t i = 0; i < marked.size(); ++i) {
    const char c = marked[i];
    if (c == '\\') {
      if (last_begin == std::string::npos) continue;  // a bar over nothing
      if (!bars.empty() && bars.back().end == last_begin)
        bars.back().end = out.size();
      else
        bars.push_back({last_begin, out.size()});
      last_begin = std::string::npos;
      continue;
    }
    // A UTF-8 continuation byte belongs to the letter before.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) last_begin = out.size();
    out += c;
  }
  return out;
}

void add_pin(Build& b, const SourcePin& src, const Item& item) {
  const std::string label = src.designator.empty()
                                ? describe("pin", item)
                                : "pin " + src.designator +
                                      (src.name.empty() ? "" : " (" + src.name + ")");
  std::optional<Placement> at = place(b, src.owner_part, src.display_mode, label);
  if (!at) return;
  parts::Pin pin;
  pin.name = split_overbars(src.name, pin.name_overbars);
  pin.number = src.designator;
  // The record's location is where the pin meets the body; it extends by
  // its length in the orientation's direction to the connection point.
  static constexpr double kDx[] = {1, 0, -1, 0}, kDy[] = {0, 1, 0, -1};
  const std::int64_t o = src.conglomerate & kOrientationMask;
  pin.at = {src.x + kDx[o] * src.length, src.y + kDy[o] * src.length};
  pin.angle = static_cast<double>(((src.length < 0 ? o : o + 2) % 4) * 90);
  pin.length = std::abs(src.length);
  if (std::optional<parts::PinType> type = pin_type(src.electrical)) {
    pin.type = *type;
  } else {
    pin.type = parts::PinType::Unspecified;
    approximated(b, label,
                 "electrical type " + std::to_string(src.electrical) + " is unknown; unspecified");
  }
  pin.shape = pin_shape(b, src, label);
  pin.visible = (src.conglomerate & kHidden) == 0;
  pin.unit = at->unit;
  pin.body_style = at->body_style;
  b.pin_of_record[item.record->index] = b.symbol.pins.size();
  b.symbol.pins.push_back(std::move(pin));
  b.name_shown.push_back((src.conglomerate & kNameShown) != 0);
  b.number_shown.push_back((src.conglomerate & kNumberShown) != 0);
}

}  // namespace

void convert_pin(Build& b, const Item& item, std::size_t ordinal) {
  count(b, "pin");
  SourcePin src;
  if (item.record->type == kSchBinaryRecord) {
    std::string problem;
    std::optional<SourcePin> decoded = decode_binary_pin(item.record->body, problem);
    if (!decoded) {
      left_out(b, describe("pin", item), problem);
      return;
    }
    src = std::move(*decoded);
    if (!problem.empty()) approximated(b, describe("pin", item), problem);
    if (auto frac = b.extras.fractions.find(ordinal); frac != b.extras.fractions.end()) {
      src.x += frac->second.x * kSchMmPerUnit;
      src.y += frac->second.y * kSchMmPerUnit;
      src.length += frac->second.length * kSchMmPerUnit;
    }
  } else {
    Fields f{item.props, {}};
    src = read_text_pin(f);
    for (const std::string& p : f.problems)
      approximated(b, describe("pin", item), p + "; read as 0");
  }
  if (auto wide = b.extras.texts.find(ordinal); wide != b.extras.texts.end()) {
    if (wide->second.name) src.name = *wide->second.name;
    if (wide->second.designator) src.designator = *wide->second.designator;
  }
  add_pin(b, src, item);
}

namespace {

// KiCad shows pin names (numbers) for all pins of a symbol or for none: the
// symbol takes what most pins do, and the pins that differ are noted.
bool majority(Build& b, const std::vector<bool>& shown, bool names, const std::string& what) {
  // Hidden pins show nothing, and pins without a name have no say in
  // whether names show.
  auto counts = [&](std::size_t i) {
    const parts::Pin& pin = b.symbol.pins[i];
    return pin.visible && !(names && pin.name.empty());
  };
  std::size_t votes = 0, yes = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!counts(i)) continue;
    ++votes;
    if (shown[i]) ++yes;
  }
  const bool visible = 2 * yes >= votes;
  std::string differing;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == visible || !counts(i)) continue;
    if (!differing.empty()) differing += ", ";
    differing += b.symbol.pins[i].number;
  }
  if (!differing.empty())
    approximated(b, what + " of pins " + differing,
                 names ? parts::Gap::PinNameVisibility : parts::Gap::PinNumberVisibility,
                 {.shown = !visible});
  return visible;
}

void apply_pad_map(Build& b) {
  const PadMap& map = *b.pad_map;
  for (parts::Pin& pin : b.symbol.pins) {
    auto it = map.pads.find(pin.number);
    if (it == map.pads.end() || it->second.empty()) continue;
    const std::vector<std::string>& pads = it->second;
    const std::string item = "pin " + pin.number;
    if (pads.size() > 1) {
      std::string rest;
      for (std::size_t i = 1; i < pads.size(); ++i) rest += (i > 1 ? ", " : "") + pads[i];
      approximated(b, item, parts::Gap::PinToFurtherPads,
                   {.value = rest, .second = map.footprint});
    }
    if (pads[0] == pin.number) continue;
    approximated(b, item, parts::Gap::PinNumberedAfterPad,
                 {.value = pads[0], .second = map.footprint});
    pin.number = pads[0];
  }
}

}  // namespace

void finish_pins(Build& b) {
  if (b.pad_map) apply_pad_map(b);
  b.symbol.pin_names_visible = majority(b, b.name_shown, true, "names");
  b.symbol.pin_numbers_visible = majority(b, b.number_shown, false, "numbers");
  for (const std::string& problem : b.extras.problems)
    approximated(b, "per-pin data", problem + "; those pins keep whole-unit positions and code-page texts");
  std::size_t pin_records = b.symbol.log.source_items.count("pin") ? b.symbol.log.source_items["pin"] : 0;
  if (!b.extras.fractions.empty() && b.extras.fractions.rbegin()->first >= pin_records)
    approximated(b, "PinFrac", "entries for pins beyond the component's " +
                                   std::to_string(pin_records) + " pins were not used");
}

}  // namespace altium_schlib::detail
