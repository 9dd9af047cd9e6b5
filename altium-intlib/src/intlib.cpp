// The compound file of an integrated library keeps each source library in
// a numbered stream below the storage "SchLib" or "PCBLib" (letter case
// varies), as zlib data. Other
// streams (cross references, parameters, version) are not needed here.
#include "altium_intlib.h"

#include <algorithm>
#include <map>
#include <variant>

#include "altium_pcblib_library.h"
#include "altium_schlib_library.h"
#include "pinmorph/altium/container.h"
#include "pinmorph/bytes.h"
#include "pinmorph/cfb.h"
#include "pinmorph/inflate.h"
#include "pinmorph/text.h"

namespace intlib {

namespace {

using pinmorph::parts::Library;
using pinmorph::parts::Note;

// Numbered streams sort by number ("2" before "10").
bool stream_number_less(const std::string& a, const std::string& b) {
  // Shorter names sort first and names of equal length compare by character, so "2" comes before
  // "10" and "9" before "10". This matches numeric order for digit-only names without leading
  // zeros.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

void add_library(Library& into, Library&& from, const std::string& stream) {
  // Model indexes move past the models already held.
  const std::size_t models_before = into.model_files.size();
  for (auto& m : from.model_files) into.model_files.push_back(std::move(m));
  // A model body's file index points into its own library's model_files. Adding models_before
  // keeps it on the same file after merging: index 1 becomes 4 when 3 models were already held.
  for (auto& fp : from.footprints) {
    for (pinmorph::parts::Body& body : fp.bodies)
      if (auto* m = std::get_if<pinmorph::parts::ModelBody>(&body.shape); m && m->file)
        *m->file += models_before;
    into.footprints.push_back(std::move(fp));
  }
  for (auto& s : from.symbols) into.symbols.push_back(std::move(s));
  for (auto& f : from.failures) into.failures.push_back(std::move(f));
  // Each note is prefixed with its stream path, such as "/PCBLib/0: ", so it still shows which
  // embedded library it came from.
  for (auto& n : from.notes) {
    n.item = stream + ": " + n.item;
    into.notes.push_back(std::move(n));
  }
  // Counts are summed per kind, so two PCB libraries with 5 and 3 footprints give 8.
  for (const auto& [kind, count] : from.source_items) into.source_items[kind] += count;
}

}  // namespace

pinmorph::Result<Unpacked> unpack_intlib(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> padded;
  pinmorph::Result<pinmorph::cfb::File> file = pinmorph::altium::open_container(bytes, padded);
  if (!file) return std::move(file).error().context("read IntLib");

  Unpacked out;
  // This guards against overflow: when the multiplied size would pass SIZE_MAX, the bound is
  // SIZE_MAX instead of wrapping. A 1000-byte file gets 64000 + 1048576 = 1112576 bytes.
  const std::size_t budget_total = bytes.size() > (SIZE_MAX - kInflateSlack) / kInflateMultiple
                                       ? SIZE_MAX
                                       : bytes.size() * kInflateMultiple + kInflateSlack;
  std::size_t budget = budget_total;
  const std::string budget_reason =
      "all embedded libraries may take " + std::to_string(kInflateMultiple) +
      " times the file's size plus " + std::to_string(kInflateSlack) + " bytes";
  bool found = false;
  // Schematic storages are walked first and PCB ones second, which gives Unpacked::libraries its
  // order.
  for (const EmbeddedKind kind : {EmbeddedKind::Schematic, EmbeddedKind::Pcb}) {
    const std::string wanted = kind == EmbeddedKind::Schematic ? "schlib" : "pcblib";
    for (const pinmorph::cfb::Entry& storage : pinmorph::cfb::root_children(*file)) {
      // Storage names are compared in lower case, and every matching storage is visited, so
      // "SchLib" and "SCHLIB" would both contribute.
      if (!storage.is_storage || pinmorph::ascii_lower(storage.name) != wanted) continue;
      const pinmorph::cfb::DirEntry& dir = file->entries[storage.id];
      std::vector<std::string> names;
      for (std::uint32_t child : dir.children)
        if (file->entries[child].type == 2) names.push_back(file->entries[child].name);
      std::sort(names.begin(), names.end(), stream_number_less);
      // Sorting puts equal names next to each other, so a name listed twice is opened only once.
      names.erase(std::unique(names.begin(), names.end()), names.end());
      for (const std::string& name : names) {
        // This is set before the stream is read, so a file whose streams all fail still succeeds,
        // with only problems recorded.
        found = true;
        const std::string path = "/" + storage.name + "/" + name;
        pinmorph::Result<pinmorph::cfb::Stream> s =
            pinmorph::cfb::open_child_stream(*file, storage.id, name);
        pinmorph::Result<std::string> data =
            s ? pinmorph::cfb::read_stream(*file, *s) : pinmorph::Result<std::string>(s.error());
        if (!data) {
          out.problems.push_back({"stream " + path, data.error().message() + ": left out", false});
          continue;
        }
        pinmorph::Result<std::vector<std::uint8_t>> inflated =
            pinmorph::inflate_bounded(pinmorph::byte_span(*data), budget, budget_reason);
        if (!inflated) {
          out.problems.push_back(
              {"stream " + path, inflated.error().message() + ": left out", false});
          continue;
        }
        budget -= inflated->size();
        out.libraries.push_back({kind, path, std::move(*inflated)});
      }
    }
  }
  // This fails only when no stream existed below any matching storage.
  if (!found) return pinmorph::Error("no embedded libraries found in IntLib");
  return out;
}

void link_footprints(Library& lib) {
  std::map<std::string, const pinmorph::parts::Footprint*> exact;
  std::map<std::string, std::vector<const pinmorph::parts::Footprint*>> folded;
  for (const auto& fp : lib.footprints) {
    // emplace keeps the first footprint of a repeated name; only the name's presence is used.
    exact.emplace(fp.source_name, &fp);
    folded[pinmorph::ascii_lower(fp.source_name)].push_back(&fp);
  }
  auto link_one = [&](pinmorph::parts::FootprintLink& link) {
    // An empty name is never linked, even when some footprint has an empty source_name.
    if (link.name.empty()) return;
    if (exact.contains(link.name)) {
      link.internal = true;
      return;
    }
    auto it = folded.find(pinmorph::ascii_lower(link.name));
    // A single case-insensitive match renames the link, so "soic8" becomes "SOIC8". With both
    // "SOIC8" and "Soic8" present, "soic8" stays as it was.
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

pinmorph::Result<Library> read_intlib_library(std::span<const std::uint8_t> bytes,
                                              unsigned workers) {
  pinmorph::Result<Unpacked> unpacked = unpack_intlib(bytes);
  if (!unpacked) return std::move(unpacked).error();
  Library lib;
  lib.format = "Altium IntLib";
  // Unpacking problems come first among the notes, ahead of any note from the embedded libraries.
  lib.notes = std::move(unpacked->problems);
  for (Embedded& e : unpacked->libraries) {
    const bool schematic = e.kind == EmbeddedKind::Schematic;
    // Libraries are read one at a time in unpacked order; `workers` only applies within each one.
    pinmorph::Result<Library> part = schematic
                                         ? altium_schlib::read_schlib_library(e.bytes, workers)
                                         : altium_pcblib::read_pcblib_library(e.bytes, workers);
    if (!part) {
      lib.notes.push_back({(schematic ? "schematic library " : "PCB library ") + e.stream,
                           part.error().alternate() + ": left out", false});
      continue;
    }
    add_library(lib, std::move(*part), e.stream);
  }
  // Linking runs after every library is merged, so a symbol can match a footprint from any
  // embedded PCB library.
  link_footprints(lib);
  return lib;
}

}  // namespace intlib
