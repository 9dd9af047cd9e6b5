// Altium PCB libraries (.PcbLib): the reader decodes every footprint's pads
// and returns the footprint with the most pads (the others under
// "_alternates"); the writer turns it into a KiCad footprint, the renderer
// into an SVG preview.
//
// The program itself reads only the primary footprint, into the compact
// Footprint below: a pad record can be 77 bytes, while its pad in the
// document takes more than a kilobyte. The writer and renderer give the
// same bytes from either form of the same footprint.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pinmorph/error.h"

namespace altium_pcblib {

// Reads the file at `path` and decodes it as parse_altium_pcblib_bytes does.
pinmorph::Result<nlohmann::json> parse_altium_pcblib_path(const std::string& path);

// Decodes a PCB library held in memory into the footprint document.
pinmorph::Result<nlohmann::json> parse_altium_pcblib_bytes(std::span<const std::uint8_t> bytes);

enum class PadShape : std::uint8_t { Rect, Circle, Oval, RoundRect };

// One pad as the document holds it: lengths in millimetres, position, size
// and rotation rounded as in the document's "at" and "size".
struct Pad {
  std::string number;
  PadShape shape = PadShape::Rect;
  std::uint8_t layer = 0;  // the record's layer code (altium_layers_for_pad)
  double x = 0, y = 0, rotation = 0;
  double width = 0, height = 0;
  double hole = 0;  // the drill's diameter, unrounded; 0 for an SMD pad
};

struct Footprint {
  std::string name;  // the document's "module_name"
  std::vector<Pad> pads;
};

// The primary footprint of a PCB library held in memory: the one
// parse_altium_pcblib_bytes returns, with the same errors.
pinmorph::Result<Footprint> read_primary_footprint(std::span<const std::uint8_t> bytes);

// The u32 stored little-endian at `pos`, or an error past the end.
pinmorph::Result<std::uint32_t> read_u32_le(std::span<const std::uint8_t> buf, std::size_t pos);

// KiCad layer names for a pad's layer code and type ("thru_hole" or "smd").
std::array<std::string, 3> altium_layers_for_pad(std::uint8_t layer, std::string_view pad_type);

// The KiCad footprint text of the document's pads, named `name`.
std::string to_kicad_mod(const nlohmann::json& doc, std::string_view name);
std::string to_kicad_mod(const Footprint& footprint, std::string_view name);

// The SVG preview of the footprint.
std::string render_footprint_svg(const nlohmann::json& doc);
std::string render_footprint_svg(const Footprint& footprint);

// Escapes '"', '&', '\'', '<' and '>' for SVG text.
std::string escape_xml(std::string_view text);

}  // namespace altium_pcblib
