// Text helpers shared by the readers and writers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pinmorph {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with one
// U+FFFD (the Unicode standard's recommended practice, as browsers do).
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);
std::string decode_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of the code point `c`; surrogates and values past
// U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Decodes bytes in the Windows-1252 code page (the "ANSI" code page of
// Western Windows systems). The five bytes it leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become U+FFFD.
std::string decode_windows1252(std::string_view bytes);

// Decodes UTF-16LE code units. Unpaired surrogates become U+FFFD; a final
// odd byte is ignored.
std::string decode_utf16le_lossy(std::span<const std::uint8_t> bytes);

// True when the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Removes Unicode White_Space characters from both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// Lower-cases the ASCII letters; other bytes pass unchanged.
std::string ascii_lower(std::string_view text);

// Replaces every occurrence of `from` (not empty) with `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Appends all pieces to `out`; a small stand-in for a format library.
template <class... Pieces>
void append(std::string& out, const Pieces&... pieces) {
  (out.append(std::string_view(pieces)), ...);
}

}  // namespace pinmorph
