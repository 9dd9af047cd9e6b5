#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "document.h"
#include "eagle_library.h"
#include "reader.h"
#include "pinmorph/parallel.h"
#include "pinmorph/text.h"

namespace eagle::library {

namespace parts = pinmorph::parts;

namespace {

// The model a library may grow to, in units of SymbolDraft::weight (about
// a byte of output): a fixed allowance plus a multiple of the file's size.
// Real libraries stay below (all their outputs, previews included, are 3
// to 13 times the file's size in the corpus); a file built to repeat huge
// symbols in countless devices, or to make thousands of parts of a few
// bytes each, stops here instead of exhausting memory and disk.
constexpr std::size_t kBudgetFloor = std::size_t{16} << 20;
constexpr std::size_t kBudgetPerByte = 16;

}  // namespace

std::size_t budget_for(std::size_t file_size) { return kBudgetFloor + kBudgetPerByte * file_size; }

namespace {

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

std::size_t saturating_sum(std::size_t a, std::size_t b) { return b > kUnbounded - a ? kUnbounded : a + b; }

}  // namespace

bool ExpansionBudget::allows(std::size_t cost) {
  needed = std::max(needed, saturating_sum(spent, cost));
  return cost <= left;
}

bool ExpansionBudget::allows_each(std::size_t each, std::size_t count) {
  if (count == 0) return true;
  needed = std::max(needed, saturating_sum(spent, each > kUnbounded / count ? kUnbounded : each * count));
  return each <= left / count;
}

VerticalText vertical_text(pugi::xml_node drawing) {
  for (pugi::xml_node s : drawing.child("settings").children("setting"))
    if (attr(s, "verticaltext") == "down") return VerticalText::Down;
  return VerticalText::Up;
}

void note_compatibility(pugi::xml_node eagle, parts::Library& lib, NoteLog& notes) {
  for (pugi::xml_node note : eagle.child("compatibility").children("note")) {
    ++lib.source_items["compatibility note"];
    notes.left_out("compatibility note " +
                       quoted(pinmorph::trim_white_space(utf8(note.text().get()))),
                   "EAGLE's advice for opening the file in older EAGLE versions");
  }
}

void note_unknown(pugi::xml_node parent, std::string_view where,
                  std::initializer_list<std::string_view> known, NoteLog& notes,
                  std::map<std::string, std::size_t>& items) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    bool is_known = false;
    for (std::string_view k : known) is_known = is_known || k == name;
    if (is_known) continue;
    ++items[shortened(name)];
    notes.left_out("<" + shortened(name) + "> in " + std::string(where),
                   "unknown element: not converted");
  }
}

namespace {

struct LibraryReader {
  parts::Library& lib;
  NoteLog notes;
  std::set<std::string> footprint_names;
  std::map<std::string, std::string> lower_names;  // lower-case name -> first name
  std::vector<std::set<std::string>> copperless_pads;  // per footprint

  void footprints(pugi::xml_node packages, const LayerMap& layers, VerticalText vertical,
                  unsigned workers) {
    // Each named package converts on its own, on the threads given; what
    // it means for the library is then taken in the file's order.
    std::vector<pugi::xml_node> named;
    for (pugi::xml_node package : packages.children("package"))
      if (package.type() == pugi::node_element && has_attr(package, "name"))
        named.push_back(package);
    std::vector<std::optional<ConvertedPackage>> converted(named.size());
    pinmorph::parallel_for(named.size(), workers, [&](std::size_t i) {
      converted[i] = convert_package(named[i], layers, vertical);
    });
    std::size_t next = 0;
    for (pugi::xml_node package : packages.children()) {
      if (package.type() != pugi::node_element) continue;
      if (std::string_view(package.name()) != "package") {
        notes.left_out("<" + shortened(package.name()) + "> in the packages", "unknown element");
        continue;
      }
      ++lib.source_items["package"];
      if (!has_attr(package, "name")) {
        lib.failures.push_back({.kind = "footprint",
                                .source_name = "",
                                .reason = "a package without a name attribute"});
        continue;
      }
      ConvertedPackage& package_converted = *converted[next++];
      parts::Footprint& fp = package_converted.footprint;
      const std::string item = "package " + quoted(fp.source_name);
      if (!footprint_names.insert(fp.source_name).second) {
        fp.log.notes.push_back({.item = "package",
                                .reason = "a second package of this name: "
                                          "devices use the first; this one gets a name of its own",
                                .approximated = true});
        notes.approximated(item, "two packages share this name");
      } else if (auto [it, fresh] =
                     lower_names.emplace(pinmorph::ascii_lower(fp.source_name), fp.source_name);
                 !fresh) {
        notes.approximated(item, "its name differs from package " + quoted(it->second) +
                                     " only in letter case: file names tell them apart by a "
                                     "number");
      }
      lib.footprints.push_back(std::move(fp));
      copperless_pads.push_back(std::move(package_converted.copperless_pads));
      converted[next - 1].reset();
    }
  }

  void symbols(pugi::xml_node symbols, VerticalText vertical, std::deque<SymbolDraft>& drafts,
               LibraryIndex& index, unsigned workers) {
    // Each symbol is read on its own, on the threads given; what it means
    // for the library is then taken in the file's order.
    std::vector<pugi::xml_node> nodes;
    for (pugi::xml_node symbol : symbols.children("symbol"))
      if (symbol.type() == pugi::node_element) nodes.push_back(symbol);
    std::vector<SymbolDraft> read(nodes.size());
    pinmorph::parallel_for(nodes.size(), workers,
                           [&](std::size_t i) { read[i] = read_symbol(nodes[i], vertical); });
    std::size_t next = 0;
    for (pugi::xml_node symbol : symbols.children()) {
      if (symbol.type() != pugi::node_element) continue;
      if (std::string_view(symbol.name()) != "symbol") {
        notes.left_out("<" + shortened(symbol.name()) + "> in the symbols", "unknown element");
        continue;
      }
      ++lib.source_items["symbol"];
      drafts.push_back(std::move(read[next++]));
      index.symbols_by_lower_name.emplace(pinmorph::ascii_lower(drafts.back().name),
                                          &drafts.back());
      if (!index.symbols.emplace(drafts.back().name, &drafts.back()).second)
        notes.approximated("symbol " + quoted(drafts.back().name),
                           "two symbols share this name: gates use the first");
    }
  }

  void packages3d(pugi::xml_node packages3d) {
    for (pugi::xml_node p : packages3d.children()) {
      if (p.type() != pugi::node_element) continue;
      ++lib.source_items[shortened(p.name())];
      // A 3D package names a model kept online by its urn: the library
      // file does not hold the model.
      const std::string urn(attr(p, "urn"));
      notes.left_out("3D package " + quoted(attr(p, "name")),
                     "the model is online" + (urn.empty() ? std::string() : " (" + urn + ")") +
                         ", not in the library: not converted; supply it as a STEP file");
    }
  }
};

}  // namespace

void note_library_element(pugi::xml_node library, parts::Library& lib, NoteLog& notes) {
  note_unknown(library, "<library>",
               {"description", "packages", "packages3d", "symbols", "devicesets"}, notes,
               lib.source_items);
  note_unknown_attributes(Element(library, &notes, std::string("<library>")), {"name"});
}

void note_library_description(pugi::xml_node library, parts::Library& lib, NoteLog& notes) {
  if (!library.child("description")) return;
  ++lib.source_items["library description"];
  notes.left_out("library description", parts::Gap::LibraryDescription);
}

std::string xml_text(pugi::xml_node node) {
  struct Writer : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
      text.append(static_cast<const char*>(data), size);
    }
  } writer;
  node.print(writer, "", pugi::format_raw);
  return std::move(writer.text);
}

namespace {

// A device set converted ahead, on a budget of its own: what it made, and
// what its budget's checks asked for.
struct Speculation {
  bool converted = false;
  ExpansionBudget budget;
  parts::Library parts;
  NoteLog notes;
};

// The library's device sets converted ahead on the threads given, each on
// a budget of `left`, in the order <devicesets> holds them. One whose
// budget's needs the library's budget still meets when its turn comes
// converts to just what it made ahead (see ExpansionBudget); the others are
// converted again in turn. The work done ahead stops once it has spent
// `left` in all, so a file that exhausts the budget costs at most one
// budget more per thread.
std::vector<Speculation> speculate_devicesets(pugi::xml_node devicesets, const LibraryIndex& index,
                                              std::size_t left, unsigned workers) {
  std::vector<pugi::xml_node> nodes;
  for (pugi::xml_node deviceset : devicesets.children("deviceset")) nodes.push_back(deviceset);
  std::vector<Speculation> out;
  if (workers < 2 || nodes.size() < 2) return out;
  out.resize(nodes.size());
  std::atomic<std::size_t> spent{0};
  pinmorph::parallel_for(nodes.size(), workers, [&](std::size_t i) {
    if (spent.load() >= left) return;
    Speculation& s = out[i];
    s.budget.left = left;
    convert_deviceset(nodes[i], index, s.budget, s.parts, s.notes);
    s.converted = true;
    spent += s.budget.spent;
  });
  return out;
}

}  // namespace

void read_library_parts(pugi::xml_node library, const LayerMap& layers, VerticalText vertical,
                        ExpansionBudget& budget, parts::Library& lib, NoteLog& notes,
                        PartKeys* keys, unsigned workers) {
  LibraryReader reader{lib, std::move(notes), {}, {}, {}};
  const std::size_t first_footprint = lib.footprints.size();
  const pugi::xml_node packages = library.child("packages");
  reader.footprints(packages, layers, vertical, workers);
  reader.packages3d(library.child("packages3d"));
  if (keys)
    for (pugi::xml_node package : packages.children("package"))
      if (has_attr(package, "name")) keys->footprints.push_back(xml_text(package));

  LibraryIndex index;
  for (std::size_t i = first_footprint; i < lib.footprints.size(); ++i) {
    const parts::Footprint& fp = lib.footprints[i];
    index.packages.emplace(fp.source_name, &fp);
    index.packages_by_lower_name.emplace(pinmorph::ascii_lower(fp.source_name), &fp);
    std::set<std::string>& pads = index.pad_numbers[&fp];
    for (const parts::Pad& pad : fp.pads) pads.insert(pad.number);
    std::set<std::string>& copperless = reader.copperless_pads[i - first_footprint];
    pads.insert(copperless.begin(), copperless.end());
    index.copperless_pads[&fp] = std::move(copperless);
  }
  std::deque<SymbolDraft> drafts;
  const pugi::xml_node symbols = library.child("symbols");
  reader.symbols(symbols, vertical, drafts, index, workers);

  std::map<std::string_view, pugi::xml_node> symbol_nodes;  // by name, the first of equal names
  if (keys)
    for (pugi::xml_node symbol : symbols.children("symbol"))
      symbol_nodes.emplace(attr(symbol, "name"), symbol);

  std::vector<Speculation> early =
      speculate_devicesets(library.child("devicesets"), index, budget.left, workers);
  std::size_t next = 0;
  for (pugi::xml_node deviceset : library.child("devicesets").children()) {
    if (deviceset.type() != pugi::node_element) continue;
    if (std::string_view(deviceset.name()) != "deviceset") {
      reader.notes.left_out("<" + shortened(deviceset.name()) + "> in the device sets",
                            "unknown element");
      continue;
    }
    ++lib.source_items["deviceset"];
    for (pugi::xml_node device : deviceset.child("devices").children("device")) {
      (void)device;
      ++lib.source_items["device"];
    }
    const std::size_t before = lib.symbols.size();
    Speculation* done = next < early.size() ? &early[next] : nullptr;
    ++next;
    if (done && done->converted && done->budget.needed <= budget.left) {
      budget.take(done->budget.spent);
      for (parts::Symbol& symbol : done->parts.symbols) lib.symbols.push_back(std::move(symbol));
      for (parts::Failure& failure : done->parts.failures) lib.failures.push_back(std::move(failure));
      for (const parts::Note& note : std::move(done->notes).take()) reader.notes.add(note);
      done->parts = {};
    } else {
      if (done) done->parts = {};
      convert_deviceset(deviceset, index, budget, lib, reader.notes);
    }
    if (keys && lib.symbols.size() > before) {
      // The device set, and the symbols its gates show by name (each
      // symbol's text is kept once, in keys->symbols).
      keys->devicesets.push_back(xml_text(deviceset));
      std::vector<std::string>& shown = keys->deviceset_symbols.emplace_back();
      for (pugi::xml_node gate : deviceset.child("gates").children("gate")) {
        shown.push_back(attr_utf8(gate, "symbol"));
        if (keys->symbols.count(shown.back())) continue;
        auto node = symbol_nodes.find(attr(gate, "symbol"));
        keys->symbols.emplace(shown.back(),
                              node == symbol_nodes.end() ? std::string() : xml_text(node->second));
      }
      keys->symbol_deviceset.resize(lib.symbols.size(), keys->devicesets.size() - 1);
    }
  }
  notes = std::move(reader.notes);
}

}  // namespace eagle::library

namespace eagle {

namespace parts = pinmorph::parts;
using namespace eagle::library;

pinmorph::Result<parts::Library> read_eagle_library(std::string_view bytes, unsigned workers) {
  pinmorph::Result<Document> loaded = load_document(bytes);
  if (!loaded) return std::move(loaded).error();
  const Document& doc = *loaded;

  parts::Library lib;
  NoteLog notes;
  lib.format = "EAGLE";
  if (has_attr(doc.eagle, "version"))
    lib.format += " " + shortened(attr(doc.eagle, "version"));
  else
    notes.left_out("<eagle>", "no version attribute");

  note_unknown(doc.eagle, "<eagle>", {"drawing", "compatibility"}, notes, lib.source_items);
  note_unknown(doc.drawing, "<drawing>", {"settings", "grid", "layers", "library"}, notes,
               lib.source_items);
  note_library_element(doc.library, lib, notes);
  for (const char* editor : {"settings", "grid", "layers"})
    if (doc.drawing.child(editor)) ++lib.source_items[editor];
  note_compatibility(doc.eagle, lib, notes);
  note_library_description(doc.library, lib, notes);

  const VerticalText vertical = vertical_text(doc.drawing);
  const LayerMap layers(doc.drawing.child("layers"), package_layers(doc.library.child("packages")));
  ExpansionBudget budget{budget_for(bytes.size())};
  read_library_parts(doc.library, layers, vertical, budget, lib, notes, nullptr, workers);
  layers.note_layers(notes);
  lib.notes = std::move(notes).take();
  return lib;
}

}  // namespace eagle
