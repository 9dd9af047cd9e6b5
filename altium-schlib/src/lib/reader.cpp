// Reader of Altium schematic libraries. A .SchLib is a compound document
// whose root holds one storage per component; each component's "Data"
// stream is a sequence of records (framed as pinmorph/altium/records.h
// reads them). Of those, only the component header (text record RECORD=1),
// rectangles (RECORD=14) and pins (binary, first byte 2) are decoded, told
// apart by their first byte; the first component in the root's listing
// order is the one read.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "altium_schlib.h"
#include "pinmorph/altium/container.h"
#include "pinmorph/altium/cursor.h"
#include "pinmorph/altium/properties.h"
#include "pinmorph/altium/records.h"
#include "pinmorph/bytes.h"
#include "pinmorph/cfb.h"
#include "pinmorph/fileio.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace altium_schlib {

namespace {

using nlohmann::json;

constexpr std::uint8_t kTextRecord = '|';
constexpr std::uint8_t kPinRecord = 0x02;

struct Rect {
  double x1, y1, x2, y2;
};

// A pin record can be as short as 5 bytes while its entry in the document
// takes close to a kilobyte, so a hostile stream of tiny pin records would
// need memory far beyond its own size. Real components have a few thousand
// pins at most; past this many the component is refused.
constexpr std::size_t kMaxPins = 100000;

// What the record walk collects.
struct Component {
  std::string description;
  std::int64_t part_count = 1;
  std::optional<Rect> body;
  std::vector<json> pins;
  bool too_many_pins = false;
};

json coordinate(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

std::optional<double> float_field(std::string_view text, std::string_view key) {
  std::optional<std::string> v = field(text, key);
  return v ? pinmorph::parse_float(*v) : std::nullopt;
}

void decode_text_record(std::span<const std::uint8_t> body, Component& c) {
  const std::string text = pinmorph::decode_utf8_lossy(body);
  std::optional<std::string> record = field(text, "RECORD");
  if (!record) return;
  if (*record == "1") {
    // Each component header replaces both values, including with defaults.
    c.description = field(text, "ComponentDescription").value_or("");
    std::optional<std::string> parts = field(text, "PartCount");
    std::optional<std::int64_t> n = parts ? pinmorph::parse_i64(*parts) : std::nullopt;
    c.part_count = n.value_or(1);
  } else if (*record == "14") {
    // A rectangle counts as the body only when all four coordinates parse;
    // the last such rectangle wins.
    auto x1 = float_field(text, "Location.X"), y1 = float_field(text, "Location.Y");
    auto x2 = float_field(text, "Corner.X"), y2 = float_field(text, "Corner.Y");
    if (x1 && y1 && x2 && y2) c.body = Rect{*x1, *y1, *x2, *y2};
  }
}

// A fixed field of a pin record; 0 when the body is too short to hold it.
template <class T>
std::int64_t pin_field(std::span<const std::uint8_t> body, std::size_t pos) {
  return static_cast<std::int64_t>(pinmorph::altium::field_or<T>(body, pos, T{0}));
}

json decode_pin_record(std::span<const std::uint8_t> body) {
  const std::int64_t conglomerate = pin_field<std::uint8_t>(body, 14);
  json pin = json::object();
  pin["conglomerate"] = conglomerate;
  pin["rotation"] = static_cast<std::int64_t>((conglomerate & 3) * 90);
  pin["length"] = pin_field<std::int16_t>(body, 15);
  pin["x"] = pin_field<std::int16_t>(body, 17);
  pin["y"] = pin_field<std::int16_t>(body, 19);
  std::size_t cursor = 26;
  pin["name"] = read_pstr(body, cursor);
  pin["number"] = read_pstr(body, cursor);
  return pin;
}

// Walks the records of a Data stream. The walk ends quietly where the
// framing does: at an empty record or at one that runs past the end.
Component walk_records(std::span<const std::uint8_t> data) {
  Component c;
  std::size_t pos = 0;
  for (std::size_t index = 0;; ++index) {
    pinmorph::Result<std::optional<pinmorph::altium::SchRecord>> r =
        pinmorph::altium::next_sch_record(data, pos, index);
    if (!r || !*r) break;
    std::span<const std::uint8_t> body = (*r)->body;
    if (body[0] == kTextRecord)
      decode_text_record(body, c);
    else if (body[0] == kPinRecord && c.pins.size() == kMaxPins) {
      c.too_many_pins = true;
      break;
    } else if (body[0] == kPinRecord)
      c.pins.push_back(decode_pin_record(body));
  }
  return c;
}

}  // namespace

std::optional<std::string> field(std::string_view text, std::string_view key) {
  const std::optional<std::string_view> value = pinmorph::altium::find_property(text, key);
  if (!value) return std::nullopt;
  return std::string(pinmorph::trim_white_space(*value));
}

std::string read_pstr(std::span<const std::uint8_t> body, std::size_t& cursor) {
  if (cursor >= body.size()) return {};
  const std::size_t n = body[cursor];
  ++cursor;
  if (!pinmorph::fits(body.size(), cursor, n)) return {};
  std::string out = pinmorph::decode_utf8_lossy(body.subspan(cursor, n));
  cursor += n;
  return out;
}

pinmorph::Result<json> decode_component(std::string_view name,
                                        std::span<const std::uint8_t> data) {
  Component c = walk_records(data);
  if (c.too_many_pins)
    return pinmorph::Error("component " + std::string(name) + " has more than " +
                           std::to_string(kMaxPins) + " pins");
  if (c.pins.empty()) return pinmorph::Error("no pins parsed from component " + std::string(name));
  json doc = json::object();
  doc["_source"] = "altium_schlib";
  doc["module_name"] = std::string(name);
  doc["description"] = std::move(c.description);
  doc["part_count"] = c.part_count;
  doc["pin_count"] = static_cast<std::uint64_t>(c.pins.size());
  doc["pins"] = json::array();
  doc["pins"].get_ref<json::array_t&>() = std::move(c.pins);
  if (c.body)
    doc["body"] = json{{"x1", coordinate(c.body->x1)},
                       {"y1", coordinate(c.body->y1)},
                       {"x2", coordinate(c.body->x2)},
                       {"y2", coordinate(c.body->y2)}};
  else
    doc["body"] = nullptr;
  return doc;
}

pinmorph::Result<json> parse_altium_schlib_path(const std::string& path) {
  pinmorph::Result<std::string> bytes = pinmorph::read_file(path);
  if (!bytes)
    return pinmorph::Error("read .SchLib " + pinmorph::display_path(path) + ": " +
                           bytes.error().message());
  return parse_altium_schlib_bytes(pinmorph::byte_span(*bytes));
}

pinmorph::Result<json> parse_altium_schlib_bytes(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> padded;
  pinmorph::Result<pinmorph::cfb::File> file = pinmorph::altium::open_container(bytes, padded);
  if (!file) return std::move(file).error();
  // Only the first component in the root's listing order is read.
  std::vector<pinmorph::cfb::Entry> parts = pinmorph::altium::part_storages(*file);
  if (parts.empty()) return pinmorph::Error("no component storages found in SchLib");
  const std::string& name = parts.front().name;
  pinmorph::Result<pinmorph::cfb::Stream> stream =
      pinmorph::cfb::open_child_stream(*file, parts.front().id, "Data");
  if (!stream)
    return pinmorph::Error("open /" + name + "/Data: " + stream.error().alternate());
  pinmorph::Result<std::string> data = pinmorph::cfb::read_stream(*file, *stream);
  if (!data) return std::move(data).error();
  return decode_component(name, pinmorph::byte_span(*data));
}

}  // namespace altium_schlib
