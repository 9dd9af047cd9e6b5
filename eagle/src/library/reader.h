// The steps of reading a library, shared by its files: packages become
// footprints; symbols are read once into drafts; device sets combine
// drafts, connects and technologies into symbols.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "conventions.h"
#include "layers.h"
#include "texts.h"
#include "pinmorph/parts/model.h"

namespace eagle::library {

// --- Packages ----------------------------------------------------------------

// The layer numbers the elements of all packages draw on.
std::set<int> package_layers(pugi::xml_node packages);

// A package, and the names of its pads of no size: those have no copper
// and are left out (KiCad keeps no number on a pad without copper), but
// connects may still name them.
struct ConvertedPackage {
  pinmorph::parts::Footprint footprint;
  std::set<std::string> copperless_pads;
};
ConvertedPackage convert_package(pugi::xml_node package, const LayerMap& layers,
                                 VerticalText vertical);

// --- Symbols -----------------------------------------------------------------

struct DraftPin {
  std::string eagle_name;    // unique within the symbol, "GND@2"
  pinmorph::parts::Pin pin;  // name as shown, no number yet
  bool shows_name = true;
  bool shows_number = true;
  bool supply = false;  // direction "sup": the pin of a supply symbol
};

// A text EAGLE fills in (">NAME", ">VALUE", ">ATTRIBUTE"...).
struct Placeholder {
  std::string name;  // upper case, without ">"
  ReadText text;
  std::string item;
};

// An EAGLE symbol, read once and used by every gate that shows it.
struct SymbolDraft {
  std::string name;
  std::vector<DraftPin> pins;
  std::vector<pinmorph::parts::Graphic> graphics;
  std::vector<pinmorph::parts::Text> texts;
  std::vector<Placeholder> placeholders;
  std::map<std::string, std::size_t> pin_index;  // by EAGLE name, the first of equal names
  std::vector<pinmorph::parts::Note> notes;      // items named within the symbol
  std::map<std::string, std::size_t> source_items;
  std::size_t weight = 0;  // a measure of the model size one use of it makes
};

SymbolDraft read_symbol(pugi::xml_node symbol, VerticalText vertical);

// --- Device sets -------------------------------------------------------------

// What device sets refer to by name; the first of equal names wins.
struct LibraryIndex {
  std::map<std::string, const SymbolDraft*> symbols;
  std::map<std::string, const SymbolDraft*> symbols_by_lower_name;
  std::map<std::string, const pinmorph::parts::Footprint*> packages;
  std::map<std::string, const pinmorph::parts::Footprint*> packages_by_lower_name;
  std::map<const pinmorph::parts::Footprint*, std::set<std::string>> pad_numbers;
  std::map<const pinmorph::parts::Footprint*, std::set<std::string>> copperless_pads;
};

// How much model the device sets may still produce, in units of
// SymbolDraft::weight: one symbol per device and technology repeats its
// gates' drawings, so a small file could otherwise ask for a huge model.
//
// Besides what is left, a budget keeps what its checks asked for: `needed`
// is the least `left` it could have started with and passed every check
// made so far, given what was taken in between. A device set converted on
// its own budget is thereby known to convert the same on any budget of at
// least `needed`.
struct ExpansionBudget {
  std::size_t left = 0;
  std::size_t spent = 0;
  std::size_t needed = 0;

  // Whether `cost` can be taken now.
  bool allows(std::size_t cost);
  // Whether `count` pieces of `each` can be taken now.
  bool allows_each(std::size_t each, std::size_t count);
  void take(std::size_t cost) {
    left -= cost;
    spent += cost;
  }
};

// Adds the symbols of one device set to `lib` (or its failures); a device
// set without gates or devices is only a library note.
void convert_deviceset(pugi::xml_node deviceset, const LibraryIndex& index, ExpansionBudget& budget,
                       pinmorph::parts::Library& lib, NoteLog& library_notes);

// --- Whole libraries ---------------------------------------------------------

// The model budget of a file of `file_size` bytes: a fixed allowance plus a
// multiple of the size.
std::size_t budget_for(std::size_t file_size);

VerticalText vertical_text(pugi::xml_node drawing);

// Notes every child element of `parent` not in `known` (counted in `items`).
void note_unknown(pugi::xml_node parent, std::string_view where,
                  std::initializer_list<std::string_view> known, NoteLog& notes,
                  std::map<std::string, std::size_t>& items);
// EAGLE's compatibility notes under <eagle>.
void note_compatibility(pugi::xml_node eagle, pinmorph::parts::Library& lib, NoteLog& notes);
// A <library> element's unknown children and attributes, and its description.
void note_library_element(pugi::xml_node library, pinmorph::parts::Library& lib, NoteLog& notes);
void note_library_description(pugi::xml_node library, pinmorph::parts::Library& lib,
                              NoteLog& notes);

// An element as compact XML text: two elements with equal text are the same.
std::string xml_text(pugi::xml_node node);

// What tells parts apart: a footprint by its package, a symbol by its
// device set together with the symbols its gates show (as XML text).
struct PartKeys {
  std::vector<std::string> footprints;        // per footprint added
  std::vector<std::string> devicesets;        // per device set that gave symbols
  std::vector<std::vector<std::string>> deviceset_symbols;  // per device set: its gates' symbols
  std::map<std::string, std::string> symbols;  // symbol name -> text (the first of the name)
  std::vector<std::size_t> symbol_deviceset;  // per symbol: into devicesets
};

// Reads the packages, symbols and device sets of one <library> element into
// `lib` (footprints, symbols, failures, counts) and `notes`; with `keys`
// also what tells its parts apart. The packages convert on up to `workers`
// threads; the result is the same however many.
void read_library_parts(pugi::xml_node library, const LayerMap& layers, VerticalText vertical,
                        ExpansionBudget& budget, pinmorph::parts::Library& lib, NoteLog& notes,
                        PartKeys* keys, unsigned workers = 1);

}  // namespace eagle::library
