// Altium schematic libraries (.SchLib): the reader picks the first
// component of the library and returns it as a component document; the
// writer turns that into a KiCad symbol library, the renderer into an SVG
// preview.
//
//   Result<nlohmann::json> doc = altium_schlib::parse_altium_schlib_path(path);
//   if (doc) write(altium_schlib::to_kicad_sym(*doc, "name"));
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pinmorph/error.h"

namespace altium_schlib {

// Reads the file at `path` and decodes it as parse_altium_schlib_bytes does.
pinmorph::Result<nlohmann::json> parse_altium_schlib_path(const std::string& path);

// Decodes the first component of a schematic library held in memory.
pinmorph::Result<nlohmann::json> parse_altium_schlib_bytes(std::span<const std::uint8_t> bytes);

// Decodes the record stream `data` of the component storage `name` (its
// "Data" stream) into a component document; fails when it holds no pin.
pinmorph::Result<nlohmann::json> decode_component(std::string_view name,
                                                  std::span<const std::uint8_t> data);

// The value of `key` in a "|KEY=value|..." text record, trimmed; absent when
// no property starts with "KEY=".
std::optional<std::string> field(std::string_view text, std::string_view key);

// Reads a length-prefixed string at `cursor` of `body`, advancing the cursor.
std::string read_pstr(std::span<const std::uint8_t> body, std::size_t& cursor);

// The KiCad symbol library text (one generated box symbol named `name`).
std::string to_kicad_sym(const nlohmann::json& doc, std::string_view name);

// The SVG preview of the component.
std::string render_symbol_svg(const nlohmann::json& doc);

// Escapes "&", "<" and ">" for SVG text content.
std::string esc(std::string_view text);

}  // namespace altium_schlib
