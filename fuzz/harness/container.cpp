/*
 * Builds compound-file inputs for Altium library fuzz targets. split_parts cuts the fuzz bytes at
 * kPartSeparator. pcblib_file and schlib_file place the parts as streams in a fixed storage layout
 * and build the file through testsupport::build_cfb. compressed and intlib_file wrap finished
 * libraries as the zlib streams of an integrated library. Parts beyond the fixed ones become extra
 * numbered storages, so a longer input yields more footprints or components.
 */
#include "container.h"

#include <zlib.h>

#include <cstdlib>

#include "cfb_writer.h"

namespace fuzz {

namespace {

using testsupport::CfbNode;
using testsupport::cfb_storage;
using testsupport::cfb_stream;

// A FileHeader record as Altium writes it: u32 length, then the text.
std::string header_record(std::string_view text) {
  // The length is written least significant byte first: 300 bytes of text give 2C 01 00 00 before
  // the text.
  std::string out(4, '\0');
  const auto n = static_cast<std::uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(n >> (8 * i));
  out += text;
  return out;
}

}  // namespace

// The parts are views into `input` and must not outlive it. A separator at either end gives an
// empty part: "a%%next-stream%%" gives "a" and "". Empty input gives one empty part.
std::vector<std::string_view> split_parts(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(kPartSeparator, start);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + kPartSeparator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::vector<std::uint8_t> pcblib_file(const std::vector<std::string_view>& parts) {
  // A missing part reads as empty, so FP/Data is always written, even for empty input.
  auto part = [&](std::size_t i) {
    return i < parts.size() ? std::string(parts[i]) : std::string();
  };
  std::vector<CfbNode> fp{cfb_stream("Data", part(0))};
  if (!part(1).empty()) fp.push_back(cfb_stream("Parameters", part(1)));
  if (!part(2).empty()) fp.push_back(cfb_stream("WideStrings", part(2)));
  std::vector<CfbNode> root{
      cfb_stream("FileHeader", header_record("PCB 6.0 Binary Library File")),
      cfb_storage("FP", std::move(fp))};
  if (!part(3).empty())
    root.push_back(cfb_storage("Library", {cfb_storage("Models", {cfb_stream("Data", part(3))})}));
  // Extra storages are named by part index, starting at FP4; no FP1 to FP3 exist.
  for (std::size_t i = 4; i < parts.size(); ++i)
    root.push_back(cfb_storage("FP" + std::to_string(i), {cfb_stream("Data", part(i))}));
  return testsupport::build_cfb(cfb_storage("Root Entry", std::move(root))).bytes;
}

std::vector<std::uint8_t> schlib_file(const std::vector<std::string_view>& parts) {
  auto part = [&](std::size_t i) {
    return i < parts.size() ? std::string(parts[i]) : std::string();
  };
  std::vector<CfbNode> p0{cfb_stream("Data", part(0))};
  if (!part(1).empty()) p0.push_back(cfb_stream("PinFrac", part(1)));
  if (!part(2).empty()) p0.push_back(cfb_stream("PinWideText", part(2)));
  // A supplied header is used as raw stream bytes without header_record, so the input carries its
  // own length prefix.
  const std::string header =
      part(3).empty()
          ? header_record("|HEADER=Protel for Windows - Schematic Library Editor Binary File "
                          "Version 5.0|Weight=1|MinorVersion=2|FontIdCount=1|Size1=10|"
                          "FontName1=Times New Roman|CompCount=1|LibRef0=P0")
          : part(3);
  std::vector<CfbNode> root{cfb_stream("FileHeader", header), cfb_storage("P0", std::move(p0))};
  // As for footprints, extra components are named P4, P5 and so on after their part index.
  for (std::size_t i = 4; i < parts.size(); ++i)
    root.push_back(cfb_storage("P" + std::to_string(i), {cfb_stream("Data", part(i))}));
  return testsupport::build_cfb(cfb_storage("Root Entry", std::move(root))).bytes;
}

std::string compressed(std::span<const std::uint8_t> file) {
  // compressBound gives the largest possible output. compress lowers `size` to the bytes actually
  // written, and the string is trimmed to that. A failure aborts, since no input could be built.
  uLongf size = compressBound(static_cast<uLong>(file.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, file.data(),
               static_cast<uLong>(file.size())) != Z_OK)
    std::abort();
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> intlib_file(const std::vector<std::string>& schlibs,
                                      const std::vector<std::string>& pcblibs) {
  // Streams are named "0", "1" and so on by position. An empty list leaves its storage out
  // entirely.
  auto numbered = [](const std::vector<std::string>& streams) {
    std::vector<CfbNode> out;
    for (std::size_t i = 0; i < streams.size(); ++i)
      out.push_back(cfb_stream(std::to_string(i), streams[i]));
    return out;
  };
  std::vector<CfbNode> root;
  if (!schlibs.empty()) root.push_back(cfb_storage("SchLib", numbered(schlibs)));
  if (!pcblibs.empty()) root.push_back(cfb_storage("PCBLib", numbered(pcblibs)));
  return testsupport::build_cfb(cfb_storage("Root Entry", std::move(root))).bytes;
}

}  // namespace fuzz
