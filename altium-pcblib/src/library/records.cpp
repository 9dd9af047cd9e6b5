// Framing of a footprint's Data stream (little-endian):
//   u32 L, an L-byte name block (byte 0 = name length n, then n bytes),
//   then primitive records back to back: one type byte followed by a fixed
//   number of sub-blocks per type, each a u32 length S and S bytes.
// Parameter texts ("|KEY=VALUE|...", ending in a zero byte) carry footprint
// properties, region and 3D-body details and the Unicode form of texts.
#include "records.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "pinmorph/bytes.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace altium_pcblib::library {

namespace {

std::string_view as_chars(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::size_t sub_block_count(std::uint8_t type) {
  switch (type) {
    case record::kArc: case record::kVia: case record::kTrack: case record::kFill:
    case record::kComponent: case record::kRegion: case record::kBody:
      return 1;
    case record::kText: return 2;
    case record::kPad: return 6;
    default: return 0;
  }
}

std::optional<Record> next_record(Bytes stream, std::size_t& pos, std::string& error) {
  const std::size_t n = stream.size();
  Record rec;
  rec.offset = pos;
  rec.type = stream[pos];
  rec.block_count = sub_block_count(rec.type);
  if (rec.block_count == 0) {
    error = "unknown record type " + std::to_string(rec.type) + " at byte " + std::to_string(pos);
    return std::nullopt;
  }
  std::size_t at = pos + 1;
  for (std::size_t i = 0; i < rec.block_count; ++i) {
    const std::optional<std::uint32_t> size = pinmorph::read_le<std::uint32_t>(stream, at);
    // at + 4 <= n when the length was read, so the subtraction cannot wrap.
    if (!size || *size > n - (at + 4)) {
      error = "record at byte " + std::to_string(pos) + " (type " + std::to_string(rec.type) +
              "): sub-block " + std::to_string(i) + " runs past the end of the stream";
      return std::nullopt;
    }
    rec.blocks[i] = stream.subspan(at + 4, *size);
    at += 4 + static_cast<std::size_t>(*size);
  }
  pos = at;
  return rec;
}

std::optional<NameBlock> read_name_block(Bytes stream, std::string& error) {
  const std::optional<std::uint32_t> l = pinmorph::read_le<std::uint32_t>(stream, 0);
  if (!l) {
    error = "stream too short (" + std::to_string(stream.size()) + " bytes)";
    return std::nullopt;
  }
  if (*l > stream.size() - 4) {
    error = "name block of " + std::to_string(*l) + " bytes overruns the stream";
    return std::nullopt;
  }
  NameBlock out;
  out.records_at = 4 + static_cast<std::size_t>(*l);
  if (std::optional<std::string> name = pascal_string(stream.subspan(4, *l))) out.name = *name;
  return out;
}

Params parse_params(Bytes text) {
  std::string_view s = as_chars(text);
  s = s.substr(0, std::min(s.size(), s.find('\0')));
  Params out;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t bar = s.find('|', pos);
    if (bar == std::string_view::npos) bar = s.size();
    std::string_view item = s.substr(pos, bar - pos);
    const std::size_t eq = item.find('=');
    if (eq != std::string_view::npos && eq > 0) {
      std::string key(item.substr(0, eq));
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out.try_emplace(std::move(key), decode_altium_text(pinmorph::byte_span(item.substr(eq + 1))));
    }
    pos = bar + 1;
  }
  return out;
}

std::string_view param(const Params& params, std::string_view key) {
  auto it = params.find(key);
  return it == params.end() ? std::string_view() : std::string_view(it->second);
}

Params parse_param_block(Bytes bytes) {
  const std::optional<std::uint32_t> len = pinmorph::read_le<std::uint32_t>(bytes, 0);
  if (!len) return {};
  Bytes rest = bytes.subspan(4);
  return parse_params(rest.first(std::min<std::size_t>(rest.size(), *len)));
}

std::string decode_altium_text(Bytes bytes) {
  std::string_view s = as_chars(bytes);
  if (pinmorph::is_valid_utf8(s)) return std::string(s);
  return pinmorph::decode_windows1252(s);
}

std::optional<std::string> pascal_string(Bytes block) {
  if (block.empty() || block[0] > block.size() - 1) return std::nullopt;
  Bytes text = block.subspan(1, block[0]);
  auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
  return decode_altium_text(text.first(static_cast<std::size_t>(zero - text.begin())));
}

std::optional<double> parse_length(std::string_view text) {
  text = pinmorph::trim_white_space(text);
  double scale = 0.0254;  // mil
  auto ends_with = [&](std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return pinmorph::ascii_lower(text.substr(text.size() - suffix.size())) == suffix;
  };
  if (ends_with("mil")) {
    text.remove_suffix(3);
  } else if (ends_with("mm")) {
    text.remove_suffix(2);
    scale = 1;
  }
  std::optional<double> v = pinmorph::parse_float(pinmorph::trim_white_space(text));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return *v * scale;
}

}  // namespace altium_pcblib::library
