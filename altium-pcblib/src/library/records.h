// The building blocks of a footprint's streams: primitive record framing,
// "|KEY=VALUE" parameter texts, Altium's 8-bit strings and its units.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace altium_pcblib::library {

using Bytes = std::span<const std::uint8_t>;

// One internal unit is 1/10000 mil.
constexpr double kMmPerUnit = 2.54e-6;

// Record type bytes of a footprint's Data stream.
namespace record {
constexpr std::uint8_t kArc = 1;
constexpr std::uint8_t kPad = 2;
constexpr std::uint8_t kVia = 3;
constexpr std::uint8_t kTrack = 4;
constexpr std::uint8_t kText = 5;
constexpr std::uint8_t kFill = 6;
constexpr std::uint8_t kComponent = 9;
constexpr std::uint8_t kRegion = 11;
constexpr std::uint8_t kBody = 12;
}  // namespace record

constexpr std::size_t kMaxSubBlocks = 6;

// A primitive record: its type byte and its sub-blocks, which point into the
// stream.
struct Record {
  std::uint8_t type = 0;
  std::size_t offset = 0;  // of the type byte in the stream
  std::size_t block_count = 0;
  std::array<Bytes, kMaxSubBlocks> blocks{};
};

// Sub-blocks that follow a record type byte; 0 for a type that is not known.
std::size_t sub_block_count(std::uint8_t type);

// Reads the record at `pos` and moves `pos` past it. Fails, leaving `pos`,
// on an unknown type byte or a sub-block running past the end; the message
// says which.
std::optional<Record> next_record(Bytes stream, std::size_t& pos, std::string& error);

// The name block at the start of a Data stream (u32 length L, L bytes whose
// first is the name's length): the name, and the offset of the first
// record. Nothing when the block does not fit.
struct NameBlock {
  std::string name;
  std::size_t records_at = 0;
};
std::optional<NameBlock> read_name_block(Bytes stream, std::string& error);

// "|KEY=VALUE|KEY=VALUE..." with keys upper-cased; the first of repeated
// keys wins. A zero byte ends the text. Values are decoded as by
// decode_altium_text.
using Params = std::map<std::string, std::string, std::less<>>;
Params parse_params(Bytes text);

// The value of `key` or "".
std::string_view param(const Params& params, std::string_view key);

// A parameter stream or block: u32 length, then that many bytes of
// parameter text (cut at the end of `bytes` when shorter).
Params parse_param_block(Bytes bytes);

// Altium writes 8-bit texts in a Windows code page: valid UTF-8 stays as it
// is, anything else is read as Windows-1252.
std::string decode_altium_text(Bytes bytes);

// A length byte and that many bytes of text, cut at the first zero byte;
// nothing when the length runs past the block.
std::optional<std::string> pascal_string(Bytes block);

// A length such as "429.1339mil", "1.2mm" or "12" (mil) in millimetres;
// nothing when it does not read as one.
std::optional<double> parse_length(std::string_view text);

// Millimetres of a coordinate in internal units.
inline double mm(std::int64_t units) { return static_cast<double>(units) * kMmPerUnit; }

}  // namespace altium_pcblib::library
