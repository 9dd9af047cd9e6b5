// Altium PCB libraries (.PcbLib): the reader decodes every footprint's pads
// and returns the footprint with the most pads (the others under
// "_alternates"); the writer turns it into a KiCad footprint, the renderer
// into an SVG preview.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pinmorph/error.h"

namespace altium_pcblib {

// Reads the file at `path` and decodes it as parse_altium_pcblib_bytes does.
pinmorph::Result<nlohmann::json> parse_altium_pcblib_path(const std::string& path);

// Decodes a PCB library held in memory into the footprint document.
pinmorph::Result<nlohmann::json> parse_altium_pcblib_bytes(std::span<const std::uint8_t> bytes);

// The document parse_altium_pcblib_bytes gives, without "_alternates" (its
// primary footprint alone, the others counted but not decoded), with the
// same errors. What the writer and the renderer read of it is the same.
pinmorph::Result<nlohmann::json> parse_primary_footprint(std::span<const std::uint8_t> bytes);

// The u32 stored little-endian at `pos`, or an error past the end.
pinmorph::Result<std::uint32_t> read_u32_le(std::span<const std::uint8_t> buf, std::size_t pos);

// KiCad layer names for a pad's layer code and type ("thru_hole" or "smd").
std::array<std::string, 3> altium_layers_for_pad(std::uint8_t layer, std::string_view pad_type);

// The KiCad footprint text of the document's pads, named `name`.
std::string to_kicad_mod(const nlohmann::json& doc, std::string_view name);

// The SVG preview of the footprint.
std::string render_footprint_svg(const nlohmann::json& doc);

// Escapes '"', '&', '\'', '<' and '>' for SVG text.
std::string escape_xml(std::string_view text);

}  // namespace altium_pcblib
