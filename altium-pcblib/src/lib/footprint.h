// Decoding of one footprint's Data stream, shared by the library reader and
// its tests (which feed stream bytes directly, without a container), and
// what the reader shares with the writer and renderer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "altium_pcblib.h"

namespace altium_pcblib {

// The document's word for a pad shape ("rect", "circle", "oval",
// "roundrect").
std::string_view pad_shape_name(PadShape shape);

// The footprint object decoded from the content of "/NAME/Data", or, when
// the stream is too short for its name block, a placeholder footprint that
// carries `storage_name` and the error's message under "_parse_error".
nlohmann::json decode_footprint(std::string_view storage_name, std::span<const std::uint8_t> data);

}  // namespace altium_pcblib
