// Text-scanning helpers for EAGLE library text. All are pure and never
// fail: absence is the only outcome of missing or malformed input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <map>
#include <vector>

namespace eagle {

// The text from the first "<{name}" through the first "</{name}>" after it.
std::optional<std::string_view> block(std::string_view text, std::string_view name);

// The raw value of the leftmost `{name}="..."` in the text (the name is a
// pattern without a left boundary, so "x" also matches inside "dx=").
std::optional<std::string> attr(std::string_view text, std::string_view name);

// attr, trimmed and read as a decimal number.
std::optional<double> fattr(std::string_view text, std::string_view name);

// The rotation in degrees of a tag's "rot" attribute ("MR90" gives 90); 0
// when absent or unreadable.
double rot_deg(std::string_view tag);

// Pin name to pad text over every <connect> element; the last one wins. An
// ordered map: its worst case does not depend on the names, which come from
// the input.
std::map<std::string, std::string, std::less<>> connect_map(std::string_view text);

// What connect_map(text) maps each of `names` to, for those it maps: the
// symbol needs the pads of its own pins only. Views into `text`.
std::map<std::string_view, std::string_view, std::less<>> connect_pads(
    std::string_view text, std::vector<std::string_view> names);

// Escapes "&", "<" and ">" for XML text content.
std::string xesc(std::string_view text);

// Every element tag "<{tag}" ... ">" in order, the tag name followed by a
// Unicode word boundary.
std::vector<std::string_view> elements(std::string_view text, std::string_view tag);

}  // namespace eagle
