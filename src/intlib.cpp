// The compound file of an integrated library keeps each source library in
// a numbered stream below the storage "SchLib" or "PCBLib" (letter case
// varies), as zlib data; writers may put a few bytes before the zlib
// header, so the header is looked for in the first 16 bytes. Other
// streams (cross references, parameters, version) are not needed here.
#include "intlib.h"

#include <algorithm>
#include <map>

#include <zlib.h>

#include "altium_pcblib_library.h"
#include "altium_schlib_library.h"
#include "pinmorph/altium_container.h"
#include "pinmorph/bytes.h"
#include "pinmorph/cfb.h"
#include "pinmorph/text.h"

namespace intlib {

namespace {

using pinmorph::parts::Library;
using pinmorph::parts::Note;

// Header bytes may start at any offset from 0 to 15. Zlib writes its output in 64 KiB pieces into
// a buffer on the stack, and each piece is checked against the limit before it is kept.
constexpr std::size_t kHeaderSearch = 16;
constexpr std::size_t kChunk = 64 * 1024;

// A zlib stream header: deflate, a window of at most 32 KiB, a valid check.
bool is_zlib_header(std::uint8_t cmf, std::uint8_t flg) {
  // The low nibble of cmf must be 8 and its high nibble at most 7. The two bytes read as one
  // big-endian number must be a multiple of 31. For example, 0x78 0x9C gives 30876 = 31 × 996.
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

// Numbered streams sort by number ("2" before "10").
bool stream_number_less(const std::string& a, const std::string& b) {
  // Shorter names come first and names of equal length compare bytewise, so "2" < "10" < "11".
  // Names that are not numbers follow the same rule.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Moves every footprint, symbol and failure onto the end of `into` and sums source item counts by
// kind. Each note's item gets the stream path as a prefix, so the report tells which embedded
// library it came from.
void add_library(Library& into, Library&& from, const std::string& stream) {
  for (auto& fp : from.footprints) into.footprints.push_back(std::move(fp));
  for (auto& s : from.symbols) into.symbols.push_back(std::move(s));
  for (auto& f : from.failures) into.failures.push_back(std::move(f));
  for (auto& n : from.notes) into.notes.push_back({stream + ": " + n.item, n.reason, n.approximated});
  for (const auto& [kind, count] : from.source_items) into.source_items[kind] += count;
}

}  // namespace

pinmorph::Result<std::vector<std::uint8_t>> inflate_bounded(std::span<const std::uint8_t> in,
                                                            std::size_t limit) {
  std::size_t start = 0;
  while (start + 1 < std::min(in.size(), kHeaderSearch) && !is_zlib_header(in[start], in[start + 1]))
    ++start;
  if (start + 1 >= in.size() || !is_zlib_header(in[start], in[start + 1]))
    return pinmorph::Error("no zlib header in the first " + std::to_string(kHeaderSearch) +
                           " bytes");
  // Zero-initialised, so zlib uses its default allocator. Every return after a successful init
  // calls inflateEnd.
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return pinmorph::Error("zlib could not start");
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[kChunk];
  // zlib takes at most UINT_MAX bytes per call; feed the input in pieces.
  std::span<const std::uint8_t> rest = in.subspan(start);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // A new piece of input is handed over only when zlib has used up the last one.
    if (zs.avail_in == 0) {
      if (rest.empty()) break;
      const std::size_t take = std::min<std::size_t>(rest.size(), 1u << 30);
      zs.next_in = const_cast<Bytef*>(rest.data());
      zs.avail_in = static_cast<uInt>(take);
      rest = rest.subspan(take);
    }
    zs.next_out = chunk;
    zs.avail_out = kChunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    // When there is no input left, this ends in the "ends early" error below rather than in
    // "corrupt".
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && rest.empty()) break;  // input ran out
    if (rc != Z_OK && rc != Z_STREAM_END) {
      const std::string why = zs.msg ? zs.msg : "error " + std::to_string(rc);
      inflateEnd(&zs);
      return pinmorph::Error("corrupt zlib data: " + why);
    }
    const std::size_t produced = kChunk - zs.avail_out;
    // out.size() never exceeds limit, so the subtraction cannot wrap. With limit 100000 and 98304
    // bytes out, a 1696-byte piece is kept and a 1697-byte one fails.
    if (produced > limit - out.size()) {
      inflateEnd(&zs);
      return pinmorph::Error("inflates beyond " + std::to_string(limit) + " bytes");
    }
    out.insert(out.end(), chunk, chunk + produced);
  }
  inflateEnd(&zs);
  // Bytes after the end of the zlib stream are never read.
  if (rc != Z_STREAM_END) return pinmorph::Error("zlib data ends early");
  return out;
}

pinmorph::Result<Unpacked> unpack_intlib(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> padded;
  pinmorph::Result<pinmorph::cfb::File> file = pinmorph::open_altium_container(bytes, padded);
  if (!file) return std::move(file).error().context("read IntLib");

  Unpacked out;
  // Dividing instead of multiplying makes a huge input saturate at SIZE_MAX rather than wrap. All
  // embedded streams draw on this one budget.
  const std::size_t budget_total = bytes.size() > (SIZE_MAX - kInflateSlack) / kInflateMultiple
                                       ? SIZE_MAX
                                       : bytes.size() * kInflateMultiple + kInflateSlack;
  std::size_t budget = budget_total;
  bool found = false;
  // Schematic libraries come first in the result, then PCB ones. Within a storage, streams go in
  // numeric name order.
  for (const EmbeddedKind kind : {EmbeddedKind::Schematic, EmbeddedKind::Pcb}) {
    const std::string wanted = kind == EmbeddedKind::Schematic ? "schlib" : "pcblib";
    for (const pinmorph::cfb::Entry& storage : pinmorph::cfb::root_children(*file)) {
      // Storage names match in any letter case, and every matching storage at the root is read.
      if (!storage.is_storage || pinmorph::ascii_lower(storage.name) != wanted) continue;
      const pinmorph::cfb::DirEntry& dir = file->entries[storage.id];
      std::vector<std::string> names;
      for (std::uint32_t child : dir.children)
        if (file->entries[child].type == 2) names.push_back(file->entries[child].name);
      std::sort(names.begin(), names.end(), stream_number_less);
      // Sorting puts equal names side by side, so unique drops repeats and each stream is read
      // once.
      names.erase(std::unique(names.begin(), names.end()), names.end());
      for (const std::string& name : names) {
        // This is set as soon as a stream exists, even one that then fails, so the error at the
        // end means no matching storage held any stream.
        found = true;
        const std::string path = "/" + storage.name + "/" + name;
        pinmorph::Result<pinmorph::cfb::Stream> s =
            pinmorph::cfb::open_child_stream(*file, storage.id, name);
        pinmorph::Result<std::string> data =
            s ? pinmorph::cfb::read_stream(*file, *s) : pinmorph::Result<std::string>(s.error());
        // An unreadable stream becomes a note and is skipped; the remaining streams are still
        // read.
        if (!data) {
          out.problems.push_back({"stream " + path, data.error().message() + ": left out", false});
          continue;
        }
        pinmorph::Result<std::vector<std::uint8_t>> inflated =
            inflate_bounded(pinmorph::byte_span(*data), budget);
        if (!inflated) {
          std::string reason = inflated.error().message();
          if (reason.rfind("inflates beyond", 0) == 0)
            reason += " (all embedded libraries may take " + std::to_string(kInflateMultiple) +
                      " times the file's size plus " + std::to_string(kInflateSlack) + " bytes)";
          out.problems.push_back({"stream " + path, reason + ": left out", false});
          continue;
        }
        // The inflated size was bounded by budget, so this never wraps. Later streams get only
        // what is left.
        budget -= inflated->size();
        out.libraries.push_back({kind, path, std::move(*inflated)});
      }
    }
  }
  if (!found) return pinmorph::Error("no embedded libraries found in IntLib");
  return out;
}

// An exact name match marks a link internal. Otherwise a case-insensitive match counts only when
// exactly one footprint folds to that name, and the link takes that footprint's spelling. Links
// matching nothing, or several, are left unchanged.
void link_footprints(Library& lib) {
  std::map<std::string, const pinmorph::parts::Footprint*> exact;
  std::map<std::string, std::vector<const pinmorph::parts::Footprint*>> folded;
  for (const auto& fp : lib.footprints) {
    // emplace keeps the first footprint of a repeated name. The pointers stay valid because
    // lib.footprints is not resized here.
    exact.emplace(fp.source_name, &fp);
    folded[pinmorph::ascii_lower(fp.source_name)].push_back(&fp);
  }
  auto link_one = [&](pinmorph::parts::FootprintLink& link) {
    if (link.name.empty()) return;
    if (exact.contains(link.name)) {
      link.internal = true;
      return;
    }
    auto it = folded.find(pinmorph::ascii_lower(link.name));
    if (it != folded.end() && it->second.size() == 1) {
      link.name = it->second.front()->source_name;
      link.internal = true;
    }
  };
  for (auto& sym : lib.symbols) {
    link_one(sym.footprint);
    for (pinmorph::parts::FootprintLink& other : sym.other_footprints) link_one(other);
  }
}

pinmorph::Result<Library> read_intlib_library(std::span<const std::uint8_t> bytes) {
  pinmorph::Result<Unpacked> unpacked = unpack_intlib(bytes);
  if (!unpacked) return std::move(unpacked).error();
  Library lib;
  lib.format = "Altium IntLib";
  // Unpacking problems come first among the notes, then whole-library failures, then each
  // library's own notes in stream order.
  lib.notes = std::move(unpacked->problems);
  for (Embedded& e : unpacked->libraries) {
    const bool schematic = e.kind == EmbeddedKind::Schematic;
    pinmorph::Result<Library> part = schematic ? altium_schlib::read_schlib_library(e.bytes)
                                               : altium_pcblib::read_pcblib_library(e.bytes);
    if (!part) {
      lib.notes.push_back({(schematic ? "schematic library " : "PCB library ") + e.stream,
                           part.error().alternate() + ": left out", false});
      continue;
    }
    add_library(lib, std::move(*part), e.stream);
  }
  // This runs after every embedded library is merged, so a symbol can reach a footprint from any
  // PCB library in the file.
  link_footprints(lib);
  return lib;
}

}  // namespace intlib
