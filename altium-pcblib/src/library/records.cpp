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

Params parse_params(Bytes text) {
  std::string_view s = as_chars(text);
  // The text ends at its first zero byte; with none, find gives npos and the minimum keeps the
  // whole view.
  s = s.substr(0, std::min(s.size(), s.find('\0')));
  Params out;
  std::size_t pos = 0;
  while (std::optional<pinmorph::altium::Property> p = pinmorph::altium::next_property(s, pos)) {
    // Pairs with an empty key are skipped, so they never occupy the empty-string slot.
    if (p->key.empty()) continue;
    std::string key(p->key);
    // Keys are upper-cased so that lookups with upper-case names, such as "ISSHAPEBASED", match
    // however the file spells them.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // try_emplace leaves an existing entry alone, so the first of repeated keys wins.
    out.try_emplace(std::move(key), decode_altium_text(p->value));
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
  // A length past the data is cut to what is there: a length of 100 with 40 bytes left reads those
  // 40.
  return parse_params(rest.first(std::min<std::size_t>(rest.size(), *len)));
}

std::optional<std::string> pascal_string(Bytes block) {
  // The empty check comes first so that size() - 1 cannot wrap; a 5-byte block allows a length
  // byte of at most 4.
  if (block.empty() || block[0] > block.size() - 1) return std::nullopt;
  Bytes text = block.subspan(1, block[0]);
  auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
  return decode_altium_text(text.first(static_cast<std::size_t>(zero - text.begin())));
}

std::optional<double> parse_length(std::string_view text) {
  text = pinmorph::trim_white_space(text);
  // A bare number counts as mil: "12" gives 12 × 0.0254 = 0.3048 mm.
  double scale = 0.0254;  // mil
  auto ends_with = [&](std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    // The suffix compares case-blind, so "1.2MM" reads as 1.2 mm.
    return pinmorph::ascii_lower(text.substr(text.size() - suffix.size())) == suffix;
  };
  if (ends_with("mil")) {
    text.remove_suffix(3);
  } else if (ends_with("mm")) {
    text.remove_suffix(2);
    scale = 1;
  }
  std::optional<double> v = pinmorph::parse_float(pinmorph::trim_white_space(text));
  // NaN and infinities are refused like unreadable text.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return *v * scale;
}

}  // namespace altium_pcblib::library
