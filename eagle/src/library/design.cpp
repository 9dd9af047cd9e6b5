// EAGLE designs: the libraries a schematic or board embeds, read like a
// library file each and merged into one Library.
//
// Merging: parts are grouped by name. A name whose copies are all the same
// (equal source text, and for symbols the same footprint) stays as it is and
// is written once; a name with copies that differ is qualified by library,
// "NAME@LIBRARY", each content taking the smallest library name among its
// copies. Parts are ordered by their merged name (then by content), so
// names and order do not depend on the order of the libraries in the file.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "document.h"
#include "eagle_library.h"
#include "reader.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace eagle {

namespace parts = pinmorph::parts;
using namespace eagle::library;

namespace {

constexpr std::string_view kSchematic = "schematic";
constexpr std::string_view kBoard = "board";

// Source texts by number: equal texts get equal numbers.
class Texts {
 public:
  std::size_t id(std::string text) {
    auto [it, fresh] = ids_.emplace(std::move(text), texts_.size());
    if (fresh) texts_.push_back(&it->first);
    return it->second;
  }
  const std::string& text(std::size_t id) const { return *texts_[id]; }

 private:
  std::map<std::string, std::size_t> ids_;
  std::vector<const std::string*> texts_;
};

// What tells the symbols of a device set apart: its text and the texts of
// the symbols its gates show (numbers of Texts).
struct DevicesetKey {
  std::size_t deviceset = 0;
  std::vector<std::size_t> symbols;
};

// One embedded library as read.
struct Embedded {
  std::string name, urn;
  parts::Library lib;
  std::vector<std::size_t> footprint_keys;  // per footprint: its package's text
  std::vector<std::string> footprint_from;  // per footprint: the design file
  std::vector<DevicesetKey> devicesets;
  std::vector<std::size_t> symbol_deviceset;  // per symbol: into devicesets
};

// A placed part and the names it refers to in its library.
struct Placed {
  parts::Placement placement;
  std::string urn;
  std::string symbol;   // a schematic part's symbol name
  std::string package;  // a board element's package name
};

struct DesignRead {
  std::string version;
  std::string from;  // "schematic", "board", "schematic and board"
  parts::Library shell;  // design-wide counts
  NoteLog notes;
  std::vector<Embedded> libraries;
  std::vector<Placed> placed;
};

std::string lib_item(const std::string& library, std::string_view item) {
  return "library " + quoted(library) + ": " + std::string(item);
}

// An element's "rot": an optional spin "S", a mirror "M" (the bottom side),
// "R" and the angle.
void read_rotation(std::string_view rot, parts::Placement& p) {
  if (rot.starts_with('S')) rot.remove_prefix(1);
  if (rot.starts_with('M')) {
    p.bottom = true;
    rot.remove_prefix(1);
  }
  if (rot.starts_with('R')) rot.remove_prefix(1);
  const std::optional<double> angle = pinmorph::parse_float(rot);
  if (angle && std::abs(*angle) <= 360) p.rotation = *angle;
}

std::optional<double> coordinate(pugi::xml_node node, const char* name) {
  const std::optional<double> v = pinmorph::parse_float(attr(node, name));
  if (!v || !(std::abs(*v) <= 1e6)) return std::nullopt;
  return v;
}

void read_placements(const Document& doc, bool board, DesignRead& d) {
  const std::string from(board ? kBoard : kSchematic);
  for (pugi::xml_node node : doc.design.child(board ? "elements" : "parts").children()) {
    if (node.type() != pugi::node_element || std::string_view(node.name()) != (board ? "element" : "part"))
      continue;
    Placed placed;
    parts::Placement& p = placed.placement;
    p.from = from;
    p.name = attr_utf8(node, "name");
    p.library = attr_utf8(node, "library");
    p.value = attr_utf8(node, "value");
    placed.urn = attr_utf8(node, "library_urn");
    if (board) {
      placed.package = attr_utf8(node, "package");
      p.source = {{"package", placed.package}};
      const std::optional<double> x = coordinate(node, "x"), y = coordinate(node, "y");
      if (x && y) p.at = parts::Point{*x, *y};
      read_rotation(attr(node, "rot"), p);
    } else {
      const std::string deviceset = attr_utf8(node, "deviceset"),
                        device = attr_utf8(node, "device"),
                        technology = attr_utf8(node, "technology");
      placed.symbol = PartNames(deviceset).name(device, technology).text;
      p.source = {{"deviceset", deviceset}, {"device", device}, {"technology", technology}};
    }
    ++d.shell.source_items[board ? "element" : "part"];
    d.placed.push_back(std::move(placed));
  }
}

pinmorph::Result<DesignRead> read_design(std::string_view bytes, Texts& texts) {
  pinmorph::Result<Document> loaded = load_design(bytes);
  if (!loaded) return std::move(loaded).error();
  const Document& doc = *loaded;
  const bool board = std::string_view(doc.design.name()) == kBoard;

  DesignRead d;
  d.from = board ? kBoard : kSchematic;
  if (has_attr(doc.eagle, "version"))
    d.version = shortened(attr(doc.eagle, "version"));
  else
    d.notes.left_out("<eagle>", "no version attribute");
  note_compatibility(doc.eagle, d.shell, d.notes);

  const pugi::xml_node libraries = doc.design.child("libraries");
  std::set<int> used;
  for (pugi::xml_node library : libraries.children("library"))
    used.merge(package_layers(library.child("packages")));
  const LayerMap layers(doc.drawing.child("layers"), used);
  const VerticalText vertical = vertical_text(doc.drawing);
  ExpansionBudget budget{budget_for(bytes.size())};
  for (pugi::xml_node library : libraries.children("library")) {
    Embedded e;
    e.name = attr_utf8(library, "name");
    e.urn = attr_utf8(library, "urn");
    ++d.shell.source_items["library"];
    NoteLog notes;
    note_unknown(library, "<library>",
                 {"description", "packages", "packages3d", "symbols", "devicesets"}, notes,
                 e.lib.source_items);
    note_library_description(library, e.lib, notes);
    PartKeys keys;
    read_library_parts(library, layers, vertical, budget, e.lib, notes, &keys);
    for (std::string& text : keys.footprints) e.footprint_keys.push_back(texts.id(std::move(text)));
    e.footprint_from.assign(e.lib.footprints.size(), d.from);
    std::map<std::string, std::size_t> symbol_ids;
    for (auto& [name, text] : keys.symbols) symbol_ids.emplace(name, texts.id(std::move(text)));
    for (std::size_t k = 0; k < keys.devicesets.size(); ++k) {
      DevicesetKey& key = e.devicesets.emplace_back();
      key.deviceset = texts.id(std::move(keys.devicesets[k]));
      for (const std::string& name : keys.deviceset_symbols[k])
        key.symbols.push_back(symbol_ids.at(name));
    }
    e.symbol_deviceset = std::move(keys.symbol_deviceset);
    e.lib.notes = std::move(notes).take();
    d.libraries.push_back(std::move(e));
  }
  layers.note_layers(d.notes);
  read_placements(doc, board, d);
  return d;
}

// A schematic and its board: the board's copy of a package replaces the
// schematic's where they differ, packages only the board holds are added,
// and the placed parts of both are kept.
void add_board(DesignRead& sch, DesignRead&& brd) {
  sch.from = "schematic and board";
  for (const auto& [kind, n] : brd.shell.source_items) sch.shell.source_items[kind] += n;
  for (parts::Note& n : std::move(brd.notes).take()) sch.notes.add(n);
  for (Embedded& b : brd.libraries) {
    auto same = std::find_if(sch.libraries.begin(), sch.libraries.end(), [&](const Embedded& s) {
      return s.name == b.name && s.urn == b.urn;
    });
    if (same == sch.libraries.end()) {
      sch.libraries.push_back(std::move(b));
      continue;
    }
    Embedded& s = *same;
    for (std::size_t i = 0; i < b.lib.footprints.size(); ++i) {
      parts::Footprint& fp = b.lib.footprints[i];
      std::size_t j = 0;
      while (j < s.lib.footprints.size() && s.lib.footprints[j].source_name != fp.source_name) ++j;
      if (j == s.lib.footprints.size()) {
        s.lib.footprints.push_back(std::move(fp));
        s.footprint_keys.push_back(b.footprint_keys[i]);
        s.footprint_from.emplace_back(kBoard);
      } else if (s.footprint_keys[j] != b.footprint_keys[i]) {
        s.lib.footprints[j] = std::move(fp);
        s.footprint_keys[j] = b.footprint_keys[i];
        s.footprint_from[j] = kBoard;
      }
    }
  }
  for (Placed& p : brd.placed) sch.placed.push_back(std::move(p));
}

// A symbol's content: its device set's and the footprint it links to.
struct SymbolKey {
  std::size_t deviceset = 0;
  std::vector<std::size_t> symbols;
  std::string footprint;
  friend bool operator<(const SymbolKey& a, const SymbolKey& b) {
    return std::tie(a.deviceset, a.symbols, a.footprint) <
           std::tie(b.deviceset, b.symbols, b.footprint);
  }
};

// The copies of one name with one content.
struct Group {
  std::vector<std::pair<std::size_t, std::size_t>> copies;  // (library, part)
  std::string library;                                      // the smallest library name
};

// Merged names in a stable order: `groups` by name, then by content key.
template <typename Key, typename Less>
std::vector<std::pair<std::string, const Group*>> order(
    const std::map<std::string, std::map<Key, Group>>& groups, Less content_less) {
  struct Item {
    std::string name;
    const Key* key;
    const Group* group;
  };
  std::vector<Item> items;
  for (const auto& [name, by_key] : groups)
    for (const auto& [key, group] : by_key)
      items.push_back({by_key.size() == 1 ? name : name + "@" + group.library, &key, &group});
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.name != b.name) return a.name < b.name;
    return content_less(*a.key, *b.key);
  });
  std::vector<std::pair<std::string, const Group*>> out;
  for (Item& i : items) out.emplace_back(std::move(i.name), i.group);
  return out;
}

void add_copy(Group& g, const std::string& library, std::size_t l, std::size_t i) {
  if (g.copies.empty() || library < g.library) g.library = library;
  g.copies.emplace_back(l, i);
}

// The first part of each name in one library (as its devices find them).
template <typename Part>
std::map<std::string, std::size_t> first_by_name(const std::vector<Part>& list) {
  std::map<std::string, std::size_t> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.emplace(list[i].source_name, i);
  return out;
}

parts::Library merge(DesignRead d, const Texts& texts) {
  parts::Library out = std::move(d.shell);
  out.format = "EAGLE" + (d.version.empty() ? "" : " " + d.version) + " " + d.from;
  parts::Design design;
  std::vector<Embedded>& libs = d.libraries;
  for (const Embedded& e : libs) design.libraries.push_back(e.name);

  // Footprints.
  std::map<std::string, std::map<std::size_t, Group>> fp_groups;
  for (std::size_t l = 0; l < libs.size(); ++l)
    for (std::size_t i = 0; i < libs[l].lib.footprints.size(); ++i)
      add_copy(fp_groups[libs[l].lib.footprints[i].source_name][libs[l].footprint_keys[i]],
               libs[l].name, l, i);
  const auto fp_order = order(fp_groups, [&](std::size_t a, std::size_t b) {
    return texts.text(a) < texts.text(b);
  });
  std::vector<std::vector<std::size_t>> fp_index(libs.size());
  for (std::size_t l = 0; l < libs.size(); ++l) fp_index[l].resize(libs[l].lib.footprints.size());
  for (std::size_t k = 0; k < fp_order.size(); ++k)
    for (const auto& [l, i] : fp_order[k].second->copies) fp_index[l][i] = k;

  // Symbols link to their library's footprints under the merged names.
  std::vector<std::map<std::string, std::size_t>> fp_first(libs.size());
  for (std::size_t l = 0; l < libs.size(); ++l) {
    fp_first[l] = first_by_name(libs[l].lib.footprints);
    for (parts::Symbol& sym : libs[l].lib.symbols) {
      if (!sym.footprint.internal) continue;
      auto it = fp_first[l].find(sym.footprint.name);
      if (it != fp_first[l].end()) sym.footprint.name = fp_order[fp_index[l][it->second]].first;
    }
  }
  std::map<std::string, std::map<SymbolKey, Group>> sym_groups;
  for (std::size_t l = 0; l < libs.size(); ++l)
    for (std::size_t i = 0; i < libs[l].lib.symbols.size(); ++i) {
      const parts::Symbol& sym = libs[l].lib.symbols[i];
      const DevicesetKey& set = libs[l].devicesets[libs[l].symbol_deviceset[i]];
      add_copy(sym_groups[sym.source_name][{set.deviceset, set.symbols, sym.footprint.name}],
               libs[l].name, l, i);
    }
  // Copies that differ are ordered by content, never by where they stand.
  const auto sym_order = order(sym_groups, [&](const SymbolKey& a, const SymbolKey& b) {
    if (a.deviceset != b.deviceset) return texts.text(a.deviceset) < texts.text(b.deviceset);
    if (a.symbols != b.symbols)
      return std::lexicographical_compare(
          a.symbols.begin(), a.symbols.end(), b.symbols.begin(), b.symbols.end(),
          [&](std::size_t x, std::size_t y) { return x != y && texts.text(x) < texts.text(y); });
    return a.footprint < b.footprint;
  });
  std::vector<std::vector<std::size_t>> sym_index(libs.size());
  for (std::size_t l = 0; l < libs.size(); ++l) sym_index[l].resize(libs[l].lib.symbols.size());
  for (std::size_t k = 0; k < sym_order.size(); ++k)
    for (const auto& [l, i] : sym_order[k].second->copies) sym_index[l][i] = k;

  // Where every part of every library went, before the parts move.
  for (std::size_t l = 0; l < libs.size(); ++l) {
    for (std::size_t i = 0; i < libs[l].lib.footprints.size(); ++i)
      design.parts.push_back({.kind = "footprint",
                              .library = libs[l].name,
                              .name = libs[l].lib.footprints[i].source_name,
                              .from = libs[l].footprint_from[i],
                              .index = fp_index[l][i]});
    for (std::size_t i = 0; i < libs[l].lib.symbols.size(); ++i)
      design.parts.push_back({.kind = "symbol",
                              .library = libs[l].name,
                              .name = libs[l].lib.symbols[i].source_name,
                              .from = std::string(kSchematic),
                              .index = sym_index[l][i]});
  }

  // Placed parts, found in their library by name (and managed-library urn).
  std::map<std::string, std::size_t> merged_fp;
  for (std::size_t k = 0; k < fp_order.size(); ++k) merged_fp.emplace(fp_order[k].first, k);
  for (Placed& placed : d.placed) {
    parts::Placement& p = placed.placement;
    auto lib = std::find_if(libs.begin(), libs.end(), [&](const Embedded& e) {
      return e.name == p.library && e.urn == placed.urn;
    });
    if (lib == libs.end())
      lib = std::find_if(libs.begin(), libs.end(),
                         [&](const Embedded& e) { return e.name == p.library; });
    if (lib != libs.end()) {
      const std::size_t l = static_cast<std::size_t>(lib - libs.begin());
      if (!placed.symbol.empty()) {
        const auto& symbols = lib->lib.symbols;
        for (std::size_t i = 0; i < symbols.size() && !p.symbol; ++i)
          if (symbols[i].source_name == placed.symbol) p.symbol = sym_index[l][i];
      } else if (auto it = fp_first[l].find(placed.package); it != fp_first[l].end()) {
        p.footprint = fp_index[l][it->second];
      }
    }
    design.placements.push_back(std::move(p));
  }

  for (const auto& [name, group] : fp_order) {
    const auto [l, i] = group->copies.front();
    out.footprints.push_back(std::move(libs[l].lib.footprints[i]));
    out.footprints.back().source_name = name;
  }
  for (const auto& [name, group] : sym_order) {
    const auto [l, i] = group->copies.front();
    out.symbols.push_back(std::move(libs[l].lib.symbols[i]));
    out.symbols.back().source_name = name;
  }
  // A schematic part's footprint is its symbol's; a board element's symbol
  // that of the schematic part of the same name (EAGLE keeps the two alike).
  std::map<std::string, std::size_t> symbol_of_part;
  for (parts::Placement& p : design.placements)
    if (p.symbol && !p.footprint) {
      symbol_of_part.emplace(p.name, *p.symbol);
      const parts::FootprintLink& link = out.symbols[*p.symbol].footprint;
      if (auto it = merged_fp.find(link.name); link.internal && it != merged_fp.end())
        p.footprint = it->second;
    }
  for (parts::Placement& p : design.placements)
    if (p.from == kBoard)
      if (auto it = symbol_of_part.find(p.name); it != symbol_of_part.end()) p.symbol = it->second;

  NoteLog& notes = d.notes;
  for (Embedded& e : libs) {
    for (const auto& [kind, n] : e.lib.source_items) out.source_items[kind] += n;
    for (parts::Note n : e.lib.notes) {
      n.item = lib_item(e.name, n.item);
      notes.add(n);
    }
    for (parts::Failure& f : e.lib.failures) {
      f.reason = "in library " + quoted(e.name) + ": " + f.reason;
      out.failures.push_back(std::move(f));
    }
  }
  out.notes = std::move(notes).take();
  out.design = std::move(design);
  return out;
}

}  // namespace

pinmorph::Result<parts::Library> read_eagle_design(std::string_view bytes) {
  Texts texts;
  pinmorph::Result<DesignRead> d = read_design(bytes, texts);
  if (!d) return std::move(d).error();
  return merge(std::move(d).value(), texts);
}

pinmorph::Result<parts::Library> read_eagle_design_pair(std::string_view schematic,
                                                        std::string_view board) {
  Texts texts;
  pinmorph::Result<DesignRead> sch = read_design(schematic, texts);
  if (!sch) return std::move(sch).error().context("reading the schematic");
  if (sch->from != kSchematic)
    return pinmorph::Error("the schematic given holds a board, not a schematic");
  pinmorph::Result<DesignRead> brd = read_design(board, texts);
  if (!brd) return std::move(brd).error().context("reading the board");
  if (brd->from != kBoard)
    return pinmorph::Error("the board given holds a schematic, not a board");
  add_board(*sch, std::move(brd).value());
  return merge(std::move(sch).value(), texts);
}

}  // namespace eagle
