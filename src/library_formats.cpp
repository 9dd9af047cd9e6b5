#include "library_formats.h"

#include <algorithm>

#include "altium_pcblib_library.h"
#include "altium_schlib_library.h"
#include "eagle/library/eagle_library.h"
#include "intlib.h"
#include "pinmorph/altium_container.h"
#include "pinmorph/cfb.h"
#include "pinmorph/text.h"

namespace library_formats {

using pinmorph::Error;

namespace {

// A compound document is an integrated library when it holds embedded
// library storages, a schematic library when its file header says so, and
// a PCB library otherwise.
Kind compound_kind(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> padded;
  pinmorph::Result<pinmorph::cfb::File> file = pinmorph::open_altium_container(bytes, padded);
  if (!file) return Kind::PcbLib;  // its reader gives the reason
  for (const pinmorph::cfb::Entry& e : pinmorph::cfb::root_children(*file))
    if (e.is_storage && (pinmorph::ascii_lower(e.name) == "schlib" ||
                         pinmorph::ascii_lower(e.name) == "pcblib"))
      return Kind::IntLib;
  pinmorph::Result<pinmorph::cfb::Stream> header =
      pinmorph::cfb::open_child_stream(*file, 0, "FileHeader");
  if (header) {
    pinmorph::Result<std::string> text = pinmorph::cfb::read_stream(*file, *header);
    if (text && text->find("Schematic Library") != std::string::npos) return Kind::SchLib;
  }
  return Kind::PcbLib;
}

}  // namespace

bool has_symbols(Kind kind) { return kind != Kind::PcbLib; }
bool has_footprints(Kind kind) { return kind != Kind::SchLib; }

pinmorph::Result<Kind> detect(std::span<const std::uint8_t> bytes, std::string_view ext) {
  if (ext == "lbr") return Kind::Eagle;
  if (ext == "schlib") return Kind::SchLib;
  if (ext == "pcblib") return Kind::PcbLib;
  if (ext == "intlib") return Kind::IntLib;
  if (pinmorph::cfb::has_signature(bytes)) return compound_kind(bytes);
  static constexpr std::string_view kRoot = "<eagle";
  if (std::search(bytes.begin(), bytes.end(), kRoot.begin(), kRoot.end()) != bytes.end())
    return Kind::Eagle;
  return Error("unrecognized library format (expected .lbr / .SchLib / .PcbLib / .IntLib)");
}

pinmorph::Result<pinmorph::parts::Library> read(Kind kind, std::span<const std::uint8_t> bytes) {
  switch (kind) {
    case Kind::PcbLib:
      return altium_pcblib::read_pcblib_library(bytes);
    case Kind::SchLib:
      return altium_schlib::read_schlib_library(bytes);
    case Kind::IntLib:
      return intlib::read_intlib_library(bytes);
    case Kind::Eagle:
      return eagle::read_eagle_library(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  return Error("unknown kind of library");
}

}  // namespace library_formats
