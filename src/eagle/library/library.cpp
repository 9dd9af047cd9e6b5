/*
 * Reads an EAGLE library document into a parts::Library in a fixed order. Unknown and editor-only
 * elements become notes and counts, packages become footprints, and 3D packages become notes. Only
 * then is an index built of the footprints by exact and lower-case name, with their pad numbers.
 * Symbols are read next into drafts the index points at, and then each device set is converted
 * against that index under one shared expansion budget. All notes gather in one NoteLog, which the
 * layer map adds to last before it is moved into the library.
 */
#include <deque>
#include <set>

#include "eagle/library/document.h"
#include "eagle/library/eagle_library.h"
#include "eagle/library/reader.h"
#include "pinmorph/text.h"

namespace eagle {

namespace parts = pinmorph::parts;
using namespace eagle::library;

namespace {

// The model a library may grow to, in units of SymbolDraft::weight (about
// bytes): a fixed allowance plus a multiple of the file's size. Real
// libraries stay far below (at most 4.1 times the file's size in the
// corpus, the device sets with many technologies); a file built to repeat
// huge symbols in countless devices stops here instead of exhausting
// memory.
constexpr std::size_t kBudgetFloor = std::size_t{16} << 20;
// For a 1 MiB file the budget is 16 MiB plus 16 MiB, 32 MiB of weight, shared by all device sets
// of the library.
constexpr std::size_t kBudgetPerByte = 16;

// Down as soon as any <setting> says verticaltext="down"; Up when none does, also when there is no
// <settings> at all.
VerticalText vertical_text(pugi::xml_node drawing) {
  for (pugi::xml_node s : drawing.child("settings").children("setting"))
    if (attr(s, "verticaltext") == "down") return VerticalText::Down;
  return VerticalText::Up;
}

// Only element children are checked; each one whose name is not in known is counted under its
// shortened name, once per occurrence, and noted as left out.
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

// Reads the parts that go straight into lib; footprint_names catches exact repeats of a package
// name, lower_names names that differ only in letter case.
struct LibraryReader {
  parts::Library& lib;
  NoteLog notes;
  std::set<std::string> footprint_names;
  std::map<std::string, std::string> lower_names;  // lower-case name -> first name

  void footprints(pugi::xml_node packages, const LayerMap& layers, VerticalText vertical) {
    for (pugi::xml_node package : packages.children()) {
      if (package.type() != pugi::node_element) continue;
      if (std::string_view(package.name()) != "package") {
        notes.left_out("<" + shortened(package.name()) + "> in the packages", "unknown element");
        continue;
      }
      ++lib.source_items["package"];
      // A nameless package is listed as a failure with an empty source name and is not converted.
      if (!has_attr(package, "name")) {
        lib.failures.push_back({.kind = "footprint",
                                .source_name = "",
                                .reason = "a package without a name attribute"});
        continue;
      }
      parts::Footprint fp = convert_package(package, layers, vertical);
      const std::string item = "package " + quoted(fp.source_name);
      // An exact repeat is still kept, noted in its own log and the library's; the case check runs
      // only for names seen for the first time, so "SO8" then "so8" notes the second as differing
      // from "SO8".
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
    }
  }

  void symbols(pugi::xml_node symbols, VerticalText vertical, std::deque<SymbolDraft>& drafts,
               LibraryIndex& index) {
    for (pugi::xml_node symbol : symbols.children()) {
      if (symbol.type() != pugi::node_element) continue;
      if (std::string_view(symbol.name()) != "symbol") {
        notes.left_out("<" + shortened(symbol.name()) + "> in the symbols", "unknown element");
        continue;
      }
      ++lib.source_items["symbol"];
      // Drafts live in a deque because push_back there leaves earlier elements in place, so the
      // pointers already stored in the index stay valid.
      drafts.push_back(read_symbol(symbol, vertical));
      index.symbols_by_lower_name.emplace(pinmorph::ascii_lower(drafts.back().name),
                                          &drafts.back());
      // Only a repeat that index.symbols rejects is noted, and gates then use the first draft of
      // that name.
      if (!index.symbols.emplace(drafts.back().name, &drafts.back()).second)
        notes.approximated("symbol " + quoted(drafts.back().name),
                           "two symbols share this name: gates use the first");
    }
  }

  void packages3d(pugi::xml_node packages3d) {
    for (pugi::xml_node p : packages3d.children()) {
      if (p.type() != pugi::node_element) continue;
      // Each element child is counted under its own tag, whatever that tag is, and noted as left
      // out, with its urn when it has one.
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

pinmorph::Result<parts::Library> read_eagle_library(std::string_view bytes) {
  pinmorph::Result<Document> loaded = load_document(bytes);
  if (!loaded) return std::move(loaded).error();
  const Document& doc = *loaded;

  parts::Library lib;
  LibraryReader reader{lib, {}, {}, {}};
  NoteLog& notes = reader.notes;
  lib.format = "EAGLE";
  // The format reads "EAGLE" followed by the shortened version attribute, or just "EAGLE" with a
  // note when the attribute is missing.
  if (has_attr(doc.eagle, "version"))
    lib.format += " " + shortened(attr(doc.eagle, "version"));
  else
    notes.left_out("<eagle>", "no version attribute");

  note_unknown(doc.eagle, "<eagle>", {"drawing", "compatibility"}, notes, lib.source_items);
  note_unknown(doc.drawing, "<drawing>", {"settings", "grid", "layers", "library"}, notes,
               lib.source_items);
  note_unknown(doc.library, "<library>",
               {"description", "packages", "packages3d", "symbols", "devicesets"}, notes,
               lib.source_items);
  note_unknown_attributes(Element(doc.library, &notes, std::string("<library>")), {"name"});
  for (const char* editor : {"settings", "grid", "layers"})
    if (doc.drawing.child(editor)) ++lib.source_items[editor];
  for (pugi::xml_node note : doc.eagle.child("compatibility").children("note")) {
    ++lib.source_items["compatibility note"];
    notes.left_out("compatibility note " +
                       quoted(pinmorph::trim_white_space(utf8(note.text().get()))),
                   "EAGLE's advice for opening the file in older EAGLE versions");
  }
  if (doc.library.child("description")) {
    ++lib.source_items["library description"];
    notes.left_out("library description",
                   "a description of the whole library has no place "
                   "in a KiCad library");
  }

  const VerticalText vertical = vertical_text(doc.drawing);
  const pugi::xml_node packages = doc.library.child("packages");
  // The layer map takes the drawing's layers and those the packages use, and must exist before the
  // footprints are converted with it.
  const LayerMap layers(doc.drawing.child("layers"), package_layers(packages));
  reader.footprints(packages, layers, vertical);
  reader.packages3d(doc.library.child("packages3d"));

  // Built only after every footprint is in lib.footprints: the index holds pointers into that
  // vector, which a later push_back could move.
  LibraryIndex index;
  for (const parts::Footprint& fp : lib.footprints) {
    index.packages.emplace(fp.source_name, &fp);
    index.packages_by_lower_name.emplace(pinmorph::ascii_lower(fp.source_name), &fp);
    std::set<std::string>& pads = index.pad_numbers[&fp];
    for (const parts::Pad& pad : fp.pads) pads.insert(pad.number);
  }
  std::deque<SymbolDraft> drafts;
  reader.symbols(doc.library.child("symbols"), vertical, drafts, index);

  ExpansionBudget budget{kBudgetFloor + kBudgetPerByte * bytes.size()};
  for (pugi::xml_node deviceset : doc.library.child("devicesets").children()) {
    if (deviceset.type() != pugi::node_element) continue;
    if (std::string_view(deviceset.name()) != "deviceset") {
      notes.left_out("<" + shortened(deviceset.name()) + "> in the device sets", "unknown element");
      continue;
    }
    ++lib.source_items["deviceset"];
    // Devices are counted before conversion, so the counts hold whatever convert_deviceset makes
    // of them.
    for (pugi::xml_node device : deviceset.child("devices").children("device")) {
      (void)device;
      ++lib.source_items["device"];
    }
    convert_deviceset(deviceset, index, budget, lib, notes);
  }

  // Layer notes come last, after every package and device set has used the map; notes is moved out
  // here, so nothing may add to it afterwards.
  layers.note_layers(notes);
  lib.notes = std::move(notes).take();
  return lib;
}

}  // namespace eagle
