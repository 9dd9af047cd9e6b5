// The parameter texts of a footprint's streams ("|KEY=VALUE", framed and
// split by pinmorph/altium), Altium's 8-bit strings and its lengths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pinmorph/altium/properties.h"
#include "pinmorph/altium/records.h"

namespace altium_pcblib::library {

using Bytes = std::span<const std::uint8_t>;
using pinmorph::altium::decode_altium_text;
using pinmorph::altium::kPcbMmPerUnit;
using Record = pinmorph::altium::PcbRecord;
namespace record = pinmorph::altium::pcb_record;

// "|KEY=VALUE|KEY=VALUE..." with keys upper-cased; the first of repeated
// keys wins. A zero byte ends the text. Values are decoded as by
// pinmorph::altium::decode_altium_text.
using Params = std::map<std::string, std::string, std::less<>>;
Params parse_params(Bytes text);

// The value of `key` or "".
std::string_view param(const Params& params, std::string_view key);

// A parameter stream or block: u32 length, then that many bytes of
// parameter text (cut at the end of `bytes` when shorter).
Params parse_param_block(Bytes bytes);

// A length byte and that many bytes of text, cut at the first zero byte;
// nothing when the length runs past the block.
std::optional<std::string> pascal_string(Bytes block);

// A length such as "429.1339mil", "1.2mm" or "12" (mil) in millimetres;
// nothing when it does not read as one.
std::optional<double> parse_length(std::string_view text);

// Millimetres of a coordinate in internal units.
inline double mm(std::int64_t units) { return pinmorph::altium::pcb_mm(units); }

}  // namespace altium_pcblib::library
