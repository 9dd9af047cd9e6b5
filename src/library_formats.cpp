/*
 * Picks the reader for a library file and calls it. detect trusts a known extension first, then
 * inspects the content: a compound-document signature leads to compound_kind, which looks at the
 * root storages and the FileHeader stream; otherwise the first "<eagle" in the bytes leads to
 * eagle_kind. read then dispatches on the kind, handing the EAGLE readers the bytes viewed as
 * text. The EAGLE design readers take no worker count.
 */
#include "library_formats.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "altium_pcblib_library.h"
#include "altium_schlib_library.h"
#include "eagle_library.h"
#include "altium_intlib.h"
#include "pinmorph/altium/container.h"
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
  pinmorph::Result<pinmorph::cfb::File> file = pinmorph::altium::open_container(bytes, padded);
  if (!file) return Kind::PcbLib;  // its reader gives the reason
  // Storage names compare case-insensitively, so "SchLib", "PCBLIB" and "schlib" all mark an
  // integrated library; a stream of that name does not.
  for (const pinmorph::cfb::Entry& e : pinmorph::cfb::root_children(*file))
    if (e.is_storage && (pinmorph::ascii_lower(e.name) == "schlib" ||
                         pinmorph::ascii_lower(e.name) == "pcblib"))
      return Kind::IntLib;
  pinmorph::Result<pinmorph::cfb::Stream> header =
      pinmorph::cfb::open_child_stream(*file, 0, "FileHeader");
  if (header) {
    pinmorph::Result<std::string> text = pinmorph::cfb::read_stream(*file, *header);
    // A missing or unreadable FileHeader falls through to PcbLib as well.
    if (text && text->find("Schematic Library") != std::string::npos) return Kind::SchLib;
  }
  return Kind::PcbLib;
}

// Which EAGLE drawing `text` (from its "<eagle" on) holds: the first of a
// <library>, <schematic> or <board> start tag decides; a file with none is
// left to the library reader to name.
Kind eagle_kind(std::string_view text) {
  static constexpr std::pair<std::string_view, Kind> kTags[] = {
      {"<library", Kind::Eagle}, {"<schematic", Kind::EagleSchematic}, {"<board", Kind::EagleBoard}};
  // Each '<' is tried in text order, so the earliest tag wins: "<eagle><drawing><board>" yields
  // EagleBoard even if a "<library" start tag appears later.
  for (std::size_t at = text.find('<'); at != std::string_view::npos;
       at = text.find('<', at + 1)) {
    for (const auto& [tag, kind] : kTags) {
      if (text.compare(at, tag.size(), tag) != 0) continue;
      const std::size_t end = at + tag.size();
      // The tag must end there, so "<boardx" does not count; a tag cut off at the very end of the
      // text does.
      if (end == text.size() || text[end] == '>' || text[end] == '/' || text[end] == ' ' ||
          text[end] == '\t' || text[end] == '\r' || text[end] == '\n')
        return kind;
    }
  }
  return Kind::Eagle;
}

// The view is over the same bytes with no copy, so it is valid only while `bytes` is.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// Every kind but PcbLib and EagleBoard gives symbols and every kind but SchLib gives footprints,
// so EAGLE libraries, EAGLE schematics and integrated libraries give both.
bool has_symbols(Kind kind) { return kind != Kind::PcbLib && kind != Kind::EagleBoard; }
bool has_footprints(Kind kind) { return kind != Kind::SchLib; }

pinmorph::Result<Kind> detect(std::span<const std::uint8_t> bytes, std::string_view ext) {
  // A known extension decides without reading the content; "sch" and "brd" are not in this list
  // and go by content.
  if (ext == "lbr") return Kind::Eagle;
  if (ext == "schlib") return Kind::SchLib;
  if (ext == "pcblib") return Kind::PcbLib;
  if (ext == "intlib") return Kind::IntLib;
  if (pinmorph::cfb::has_signature(bytes)) return compound_kind(bytes);
  static constexpr std::string_view kRoot = "<eagle";
  // The whole file is searched, so anything before "<eagle", such as an XML declaration, is
  // skipped.
  if (const std::size_t at = as_text(bytes).find(kRoot); at != std::string_view::npos)
    return eagle_kind(as_text(bytes).substr(at));
  return Error("unrecognized library format (expected .lbr / .sch / .brd / .SchLib / .PcbLib / .IntLib)");
}

pinmorph::Result<pinmorph::parts::Library> read(Kind kind, std::span<const std::uint8_t> bytes,
                                              unsigned workers) {
  switch (kind) {
    case Kind::PcbLib:
      return altium_pcblib::read_pcblib_library(bytes, workers);
    case Kind::SchLib:
      return altium_schlib::read_schlib_library(bytes, workers);
    case Kind::IntLib:
      return intlib::read_intlib_library(bytes, workers);
    case Kind::Eagle:
      return eagle::read_eagle_library(as_text(bytes), workers);
    case Kind::EagleSchematic:
    case Kind::EagleBoard:
      return eagle::read_eagle_design(as_text(bytes));
  }
  return Error("unknown kind of library");
}

pinmorph::Result<pinmorph::parts::Library> read_design_pair(std::span<const std::uint8_t> schematic,
                                                            std::span<const std::uint8_t> board) {
  return eagle::read_eagle_design_pair(as_text(schematic), as_text(board));
}

}  // namespace library_formats
