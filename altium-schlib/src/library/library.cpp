// A schematic library: the font table of its FileHeader stream, and one
// storage per component holding a Data stream (and, in newer files, PinFrac
// and PinWideText streams).
#include <algorithm>
#include <optional>
#include <set>

#include "altium_schlib_library.h"
#include "component.h"
#include "pinmorph/altium/container.h"
#include "pinmorph/bytes.h"
#include "pinmorph/cfb.h"
#include "pinmorph/parallel.h"

namespace altium_schlib {

namespace {

namespace parts = pinmorph::parts;
namespace cfb = pinmorph::cfb;
using namespace detail;

// The FileHeader's first record: fonts and the list of components.
Properties header_properties(const std::string& stream) {
  // Only the first record's body is parsed; an empty stream, as when FileHeader is missing or
  // unreadable, gives no records and so empty properties.
  const pinmorph::altium::SchRecordStream records = pinmorph::altium::split_sch_records(pinmorph::byte_span(stream));
  if (records.records.empty()) return {};
  const pinmorph::altium::SchRecord& first = records.records.front();
  return parse_properties(
      std::string_view(reinterpret_cast<const char*>(first.body.data()), first.body.size()));
}

// Both optional streams are tried in turn: one that fails to read adds a problem and the other is
// still read, and one that is absent is skipped without a note.
void read_pin_extras(const cfb::File& file, std::uint32_t storage, PinExtras& extras) {
  for (std::string_view name : {"PinFrac", "PinWideText"}) {
    pinmorph::Result<std::optional<std::string>> data =
        pinmorph::altium::read_child_stream(file, storage, name);
    if (!data) {
      extras.problems.push_back(std::string(name) + ": " + data.error().alternate());
      continue;
    }
    if (!*data) continue;
    if (name == "PinFrac")
      read_pin_fractions(pinmorph::byte_span(**data), extras);
    else
      read_pin_wide_texts(pinmorph::byte_span(**data), extras);
  }
}

// Components the header lists that no storage holds.
void check_listing(parts::Library& lib, const Properties& header,
                   const std::set<std::string>& seen) {
  Fields f{header, {}};
  // Each listed component needs its own LIBREF property, so COMPCOUNT is clamped to the property
  // count; a negative count lists nothing.
  const std::int64_t n = std::clamp<std::int64_t>(
      integer(f, "COMPCOUNT"), 0, static_cast<std::int64_t>(header.items.size()));
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string name = text_value(header, "LIBREF" + std::to_string(i));
    // A name counts as held when it matches either a storage name or a converted symbol's source
    // name.
    if (!name.empty() && !seen.count(name))
      lib.notes.push_back({"component " + name,
                           "the library's header lists it, but no storage holds it", false});
  }
}

}  // namespace

pinmorph::Result<parts::Library> read_schlib_library(std::span<const std::uint8_t> bytes,
                                                    unsigned workers) {
  std::vector<std::uint8_t> padded;
  pinmorph::Result<cfb::File> file = pinmorph::altium::open_container(bytes, padded);
  // A container that does not open fails the whole library; past this point, problems only add
  // notes or failures.
  if (!file) return std::move(file).error();
  parts::Library lib;
  lib.format = "Altium SchLib";

  Properties header;
  std::vector<std::string> font_problems;
  // Entry 0 is the container's root storage, where FileHeader sits beside the component storages.
  pinmorph::Result<std::optional<std::string>> file_header =
      pinmorph::altium::read_child_stream(*file, 0, "FileHeader");
  std::string header_bytes;
  if (!file_header)
    lib.notes.push_back({"FileHeader", "does not read (" + file_header.error().alternate() +
                                           "); texts take the default font", true});
  else if (!*file_header)
    lib.notes.push_back({"FileHeader", "missing; texts take the default font", true});
  else
    header_bytes = std::move(**file_header);
  // This runs even with empty header bytes, giving an empty header, default fonts and no listing
  // to check.
  header = header_properties(header_bytes);
  const Fonts fonts = read_fonts(header, font_problems);
  for (std::string& p : font_problems) lib.notes.push_back({"FileHeader", std::move(p), true});

  // Each component reads on its own, on the threads given; they are
  // gathered in the storages' order.
  struct Converted {
    std::optional<parts::Symbol> symbol;
    std::string failure;  // why there is no symbol
  };
  const std::vector<cfb::Entry> storages = pinmorph::altium::part_storages(*file);
  // Sized up front so that each task writes only its own slot, converted[i], and results can be
  // gathered by index.
  std::vector<Converted> converted(storages.size());
  pinmorph::parallel_for(storages.size(), workers, [&](std::size_t i) {
    const cfb::Entry& storage = storages[i];
    pinmorph::Result<std::optional<std::string>> data =
        pinmorph::altium::read_child_stream(*file, storage.id, "Data");
    // A missing Data stream and one that fails to read both leave the slot without a symbol and
    // with a failure text.
    if (!data || !*data) {
      converted[i].failure = data ? std::string("its storage has no Data stream")
                                  : "its Data stream does not read: " + data.error().alternate();
      return;
    }
    ComponentStreams streams{storage.name, pinmorph::byte_span(**data), {}};
    // Per-pin extras are read before conversion because convert_component takes them through
    // streams.
    read_pin_extras(*file, storage.id, streams.extras);
    pinmorph::Result<parts::Symbol> symbol = convert_component(streams, fonts);
    if (symbol)
      converted[i].symbol = std::move(*symbol);
    else
      converted[i].failure = symbol.error().alternate();
  });
  std::set<std::string> seen;
  // Gathered in one pass after all tasks end, so symbols and failures keep storage order whatever
  // order the threads finished in.
  for (std::size_t i = 0; i < storages.size(); ++i) {
    // Failed storages are marked as seen too, so check_listing does not also report them as
    // missing from the container.
    seen.insert(storages[i].name);
    std::optional<parts::Symbol>& symbol = converted[i].symbol;
    if (!symbol) {
      lib.failures.push_back({"symbol", storages[i].name, std::move(converted[i].failure)});
      continue;
    }
    // Both names are recorded: the header may list a component by its source name when that
    // differs from its storage name.
    seen.insert(symbol->source_name);
    // Per-kind counts of source items are summed over all converted symbols.
    for (const auto& [kind, n] : symbol->log.source_items) lib.source_items[kind] += n;
    lib.symbols.push_back(std::move(*symbol));
  }
  check_listing(lib, header, seen);
  return lib;
}

}  // namespace altium_schlib
