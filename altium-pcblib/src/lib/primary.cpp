// The primary footprint alone: the footprint parse_altium_pcblib_bytes puts
// first, found by counting every footprint's pads without decoding them,
// then decoded by itself. The program writes nothing of the others, and
// their documents take far more time and memory than their records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "altium_pcblib.h"
#include "footprint.h"
#include "pinmorph/altium_container.h"
#include "pinmorph/bytes.h"
#include "pinmorph/cfb.h"

namespace altium_pcblib {

namespace {

using json = nlohmann::json;
using Bytes = std::span<const std::uint8_t>;

// The record framing of a Data stream, as the reader walks it: sub-blocks
// per record type (0: the walk ends), the pad type, and how long a pad's
// geometry block (its sub-block 4) must be for the pad to be decoded.
constexpr std::size_t sub_block_count(std::uint8_t type) {
  switch (type) {
    case 1: case 3: case 4: case 6: case 9: case 11: case 12: return 1;
    case 5: return 2;
    case 2: return 6;
    default: return 0;
  }
}
constexpr std::uint8_t kPadRecord = 2;
constexpr std::size_t kGeometryBlock = 4;
constexpr std::size_t kGeometryMinSize = 50;

// How many pads the footprint decoded from this Data stream holds (its
// "pad_count"; 0 for the placeholder of a stream too short for its name).
std::uint64_t count_pads(Bytes d) {
  const std::size_t n = d.size();
  if (n < 4) return 0;
  const std::uint32_t l = *pinmorph::read_le<std::uint32_t>(d, 0);
  if (l > n - 4) return 0;
  std::uint64_t pads = 0;
  std::size_t pos = 4 + static_cast<std::size_t>(l);
  while (pos < n) {
    const std::uint8_t type = d[pos];
    const std::size_t count = sub_block_count(type);
    if (count == 0) break;
    ++pos;
    std::size_t geometry = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!pinmorph::fits(n, pos, 4)) return pads;
      const std::uint32_t s = *pinmorph::read_le<std::uint32_t>(d, pos);
      if (s > n - (pos + 4)) return pads;
      if (i == kGeometryBlock) geometry = s;
      pos += 4 + static_cast<std::size_t>(s);
    }
    if (type == kPadRecord && geometry >= kGeometryMinSize) ++pads;
  }
  return pads;
}

}  // namespace

pinmorph::Result<json> parse_primary_footprint(Bytes bytes) {
  std::vector<std::uint8_t> padded;
  pinmorph::Result<pinmorph::cfb::File> file = pinmorph::open_altium_container(bytes, padded);
  if (!file) return std::move(file).error();

  const std::vector<pinmorph::cfb::Entry> parts = pinmorph::altium_part_storages(*file);
  if (parts.empty()) return pinmorph::Error("no footprint storages found in PcbLib");

  // The first footprint with the most pads, as the reader's stable sort
  // puts it first; only its stream is kept.
  std::optional<std::size_t> best;
  std::uint64_t best_pads = 0;
  std::string best_data;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    pinmorph::Result<pinmorph::cfb::Stream> stream =
        pinmorph::cfb::open_child_stream(*file, parts[i].id, "Data");
    if (!stream) continue;
    pinmorph::Result<std::string> data = pinmorph::cfb::read_stream(*file, *stream);
    if (!data) continue;
    const std::uint64_t pads = count_pads(pinmorph::byte_span(*data));
    if (!best || pads > best_pads) {
      best = i;
      best_pads = pads;
      best_data = std::move(*data);
    }
  }
  if (!best) return pinmorph::Error("no parseable footprints in PcbLib");

  json doc = decode_footprint(parts[*best].name, pinmorph::byte_span(best_data));
  doc["_source"] = "altium_pcblib";
  return doc;
}

}  // namespace altium_pcblib
