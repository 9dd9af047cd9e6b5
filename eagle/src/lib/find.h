// Substring search over a whole library text (internal to the module).
#pragma once

#include <cstddef>
#include <string_view>

namespace eagle {

// Where `needle` first occurs in `text` at or after `pos`, or npos: the
// result of text.find(needle, pos). Tags start with "<", which comes every
// few dozen bytes in a library, so a search by the first byte stops at
// nearly every tag; this one looks for the first and the last byte of the
// needle together, sixteen positions at a time where the machine allows.
std::size_t find(std::string_view text, std::string_view needle, std::size_t pos = 0);

}  // namespace eagle
