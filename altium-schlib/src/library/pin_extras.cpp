#include "pin_extras.h"

#include <zlib.h>

#include <functional>
#include <limits>

#include "pinmorph/altium/cursor.h"
#include "pinmorph/altium/records.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"
#include "properties.h"

namespace altium_schlib::detail {

namespace {

constexpr std::uint8_t kEntryMarker = 0xD0;
// No entry of these streams holds more than a few hundred bytes; larger
// ones are refused rather than inflated.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;
// The whole stream inflates to at most this many bytes per compressed byte
// (plus one entry's worth), which bounds the work on hostile streams.
constexpr std::size_t kInflateRatio = 64;

// Inflates zlib data into the first `limit` bytes of `buffer`. The inflated
// bytes when the zlib stream ended cleanly within the limit.
std::optional<std::span<const std::uint8_t>> inflate_limited(std::span<const std::uint8_t> in,
                                                             std::size_t limit,
                                                             std::vector<std::uint8_t>& buffer) {
  if (buffer.size() < limit) buffer.resize(limit);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), std::numeric_limits<uInt>::max()));
  z.next_out = buffer.data();
  z.avail_out = static_cast<uInt>(limit);
  const int rc = inflate(&z, Z_FINISH);
  const std::size_t produced = limit - z.avail_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return std::span<const std::uint8_t>(buffer.data(), produced);
}

using EntryHandler = std::function<void(std::size_t pin, std::span<const std::uint8_t> data)>;

// Walks the entries of a per-pin stream, inflating each and handing it on.
void walk_entries(std::span<const std::uint8_t> stream, std::string_view stream_name,
                  PinExtras& out, const EntryHandler& handle) {
  pinmorph::altium::SchRecordStream records = pinmorph::altium::split_sch_records(stream);
  if (records.stopped)
    out.problems.push_back(std::string(stream_name) + ": " + records.stopped->message());
  std::size_t budget = kInflateRatio * stream.size() + kMaxEntryBytes;
  std::vector<std::uint8_t> buffer;
  for (const pinmorph::altium::SchRecord& r : records.records) {
    if (r.type == pinmorph::altium::kSchTextRecord) continue;  // the stream's header
    const std::string where = std::string(stream_name) + " record " + std::to_string(r.index);
    pinmorph::altium::Cursor c{r.body};
    if (pinmorph::altium::read<std::uint8_t>(c) != kEntryMarker || !ok(c)) {
      out.problems.push_back(where + " does not start with the entry marker");
      continue;
    }
    const std::span<const std::uint8_t> key = read_block_u8(c);
    const std::span<const std::uint8_t> compressed = read_block_u32(c);
    if (!ok(c)) {
      out.problems.push_back(where + " is truncated");
      continue;
    }
    std::optional<std::int64_t> pin = pinmorph::parse_i64(
        std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    if (!pin || *pin < 0) {
      out.problems.push_back(where + " names no pin");
      continue;
    }
    const std::size_t limit = std::min(kMaxEntryBytes, budget);
    std::optional<std::span<const std::uint8_t>> data =
        inflate_limited(compressed, limit, buffer);
    if (!data) {
      out.problems.push_back(where + " (pin " + std::to_string(*pin) +
                             ") does not inflate to at most " + std::to_string(limit) + " bytes");
      continue;
    }
    budget -= data->size();
    handle(static_cast<std::size_t>(*pin), *data);
  }
}

}  // namespace

void read_pin_fractions(std::span<const std::uint8_t> stream, PinExtras& out) {
  walk_entries(stream, "PinFrac", out, [&](std::size_t pin, std::span<const std::uint8_t> data) {
    // Three i32: x, y and length, in 1/100000 of a unit.
    pinmorph::altium::Cursor c{data};
    const std::int32_t x = read<std::int32_t>(c), y = read<std::int32_t>(c),
                       length = read<std::int32_t>(c);
    if (!ok(c)) {
      out.problems.push_back("PinFrac entry of pin " + std::to_string(pin) + " holds " +
                             std::to_string(data.size()) + " bytes, not 12");
      return;
    }
    out.fractions[pin] = {x / 100000.0, y / 100000.0, length / 100000.0};
  });
}

void read_pin_wide_texts(std::span<const std::uint8_t> stream, PinExtras& out) {
  walk_entries(stream, "PinWideText", out, [&](std::size_t pin, std::span<const std::uint8_t> bytes) {
    // A u32 byte count, then a UTF-16LE property list ("|DESC=...").
    pinmorph::altium::Cursor c{bytes};
    const std::span<const std::uint8_t> utf16 = read_block_u32(c);
    if (!ok(c)) {
      out.problems.push_back("PinWideText entry of pin " + std::to_string(pin) + " is truncated");
      return;
    }
    const std::string text = pinmorph::decode_utf16le_lossy(utf16);
    const Properties props = parse_properties(text);
    PinWideText& wide = out.texts[pin];
    if (raw_value(props, "NAME")) wide.name = text_value(props, "NAME");
    if (raw_value(props, "DESIGNATOR")) wide.designator = text_value(props, "DESIGNATOR");
  });
}

}  // namespace altium_schlib::detail
