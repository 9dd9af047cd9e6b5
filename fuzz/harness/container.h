// Fuzz inputs that stand for the streams of a compound file rather than the
// file itself: the input is cut into parts, and the parts become streams of
// a well-formed compound file built around them, so that the fuzzer spends
// its time on the records inside the streams instead of the container's
// tables (which the targets on whole files cover).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Separates the parts of an input (listed in the dictionaries).
inline constexpr std::string_view kPartSeparator = "%%next-stream%%";

// The input cut at every separator; one part when there is none.
std::vector<std::string_view> split_parts(std::span<const std::uint8_t> input);

// A PCB library: parts[0] is the Data stream of footprint storage "FP",
// parts[1] its Parameters and parts[2] its WideStrings (left out when
// empty), parts[3] the stream /Library/Models/Data, and every further part
// the Data stream of one more footprint.
std::vector<std::uint8_t> pcblib_file(const std::vector<std::string_view>& parts);

// A schematic library: parts[0] is the Data stream of component storage
// "P0", parts[1] its PinFrac and parts[2] its PinWideText stream (left out
// when empty), parts[3] the FileHeader stream (a plain schematic library
// header when empty), and every further part the Data stream of one more
// component.
std::vector<std::uint8_t> schlib_file(const std::vector<std::string_view>& parts);

// The stream content of a complete compound file as an integrated library
// holds it: the file's bytes zlib-compressed.
std::string compressed(std::span<const std::uint8_t> file);

// An integrated library holding the given compressed libraries as
// /SchLib/0... and /PCBLib/0... .
std::vector<std::uint8_t> intlib_file(const std::vector<std::string>& schlibs,
                                      const std::vector<std::string>& pcblibs);

}  // namespace fuzz
