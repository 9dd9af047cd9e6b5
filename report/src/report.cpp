/*
 * Turns a converted Library into the ordered JSON report. library_report builds arrays for
 * footprints, symbols, name mappings and failures, then inserts the top-level keys in a fixed
 * sequence that ordered_json keeps when printed. Each part entry counts its converted items with a
 * Tally, whose output order comes from kKinds rather than from map order. Every string passes
 * through utf8 first, so bad bytes from a reader cannot make printing fail, and report_text adds
 * the replace handler as a second guard.
 */
#include "pinmorph/parts/report.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <variant>

#include "pinmorph/parts/kicad_limits.h"
#include "pinmorph/text.h"

namespace pinmorph::parts {

namespace {

using Json = nlohmann::ordered_json;

// Readers hand over UTF-8, but a report must never fail to print.
std::string utf8(std::string_view text) {
  // Valid text is copied unchanged; anything else goes through the lossy decode instead of being
  // passed on.
  return is_valid_utf8(text) ? std::string(text) : decode_utf8_lossy(text);
}

// An empty path means that output was not written (see ReportPaths), so it becomes JSON null
// rather than "".
Json path_or_null(const std::string& path) { return path.empty() ? Json() : Json(utf8(path)); }

// Keys come out in the map's sorted order, and kinds with a count of zero are kept, unlike in
// Tally::json.
Json counts(const std::map<std::string, std::size_t>& items) {
  Json out = Json::object();
  for (const auto& [kind, n] : items) out[utf8(kind)] = n;
  return out;
}

// The reason shown is shown_reason(n), not a raw field of the note.
Json notes(const std::vector<Note>& list) {
  Json out = Json::array();
  for (const Note& n : list)
    out.push_back({{"item", utf8(n.item)}, {"reason", utf8(shown_reason(n))},
                   {"approximated", n.approximated}});
  return out;
}

// What a part holds, counted by kind of item, in this order.
constexpr std::string_view kKinds[] = {
    "pads",     "pins",      "lines",   "arcs",     "circles",  "rectangles", "polygons",
    "polylines", "beziers",  "ellipses", "texts",   "keepouts", "fields",
    "3d models", "generated 3d bodies",
};

// The counts are keyed by string_view, which holds only because every caller passes a string
// literal; a kind built from a temporary string would leave a dangling key.
class Tally {
 public:
  void add(std::string_view kind, std::size_t n = 1) { counts_[kind] += n; }
  // A Polygon counts as "polygons" when closed and as "polylines" when open; each other listed
  // shape type adds one to its own kind.
  void add_graphic(const Graphic& g) {
    std::visit(
        [&](const auto& shape) {
          using T = std::decay_t<decltype(shape)>;
          if constexpr (std::is_same_v<T, Line>) add("lines");
          if constexpr (std::is_same_v<T, Arc>) add("arcs");
          if constexpr (std::is_same_v<T, Circle>) add("circles");
          if constexpr (std::is_same_v<T, Rect>) add("rectangles");
          if constexpr (std::is_same_v<T, Polygon>) add(shape.closed ? "polygons" : "polylines");
          if constexpr (std::is_same_v<T, Bezier>) add("beziers");
          if constexpr (std::is_same_v<T, Ellipse>) add("ellipses");
        },
        g.shape);
  }
  // The kinds with any items.
  Json json() const {
    Json out = Json::object();
    // Walking kKinds fixes the printed order and drops zero counts, so a kind added to the tally
    // but missing from kKinds is never printed.
    for (std::string_view kind : kKinds)
      if (auto it = counts_.find(kind); it != counts_.end() && it->second > 0)
        out[std::string(kind)] = it->second;
    return out;
  }

 private:
  std::map<std::string_view, std::size_t> counts_;
};

Json footprint_entry(const Footprint& fp, const ReportPaths& paths) {
  Tally t;
  t.add("pads", fp.pads.size());
  for (const Graphic& g : fp.graphics) t.add_graphic(g);
  t.add("texts", fp.texts.size());
  t.add("keepouts", fp.keepouts.size());
  t.add("fields", fp.fields.size());
  // A body that is not a ModelBody was generated from its outline. A ModelBody with a file counts
  // as a "3d model". One without a file is counted nowhere here and shows up only in the library's
  // files_to_supply.
  for (const Body& body : fp.bodies) {
    const auto* m = std::get_if<ModelBody>(&body.shape);
    if (!m) t.add("generated 3d bodies");
    else if (m->file) t.add("3d models");
  }
  // For example, "out/lib.pretty" and the name "SO8" give "out/lib.pretty/SO8.kicad_mod". An empty
  // footprint_library gives "", which path_or_null turns into null.
  const std::string file = paths.footprint_library.empty()
                               ? std::string()
                               : paths.footprint_library + "/" + fp.name + ".kicad_mod";
  return {{"source_name", utf8(fp.source_name)}, {"name", utf8(fp.name)},
          {"file", path_or_null(file)},          {"source_items", counts(fp.log.source_items)},
          {"converted", t.json()},               {"notes", notes(fp.log.notes)}};
}

Json symbol_entry(const Symbol& sym) {
  Tally t;
  t.add("pins", sym.pins.size());
  for (const SymbolGraphic& g : sym.graphics) t.add_graphic(g.graphic);
  t.add("texts", sym.texts.size());
  t.add("fields", sym.fields.size());
  const FootprintLink& link = sym.footprint;
  Json footprint;  // null when the symbol names none
  // For example, library "Pkg" and name "SO8" give "Pkg:SO8"; with no library the result is just
  // "SO8".
  if (!link.name.empty())
    footprint = utf8(link.library.empty() ? link.name : link.library + ":" + link.name);
  return {{"source_name", utf8(sym.source_name)},
          {"name", utf8(sym.name)},
          {"units", sym.unit_count},
          {"footprint", footprint},
          {"source_items", counts(sym.log.source_items)},
          {"converted", t.json()},
          {"notes", notes(sym.log.notes)}};
}

// This reads p.at without checking it, so callers must first make sure it is set, as design_entry
// does.
Json position(const Placement& p) {
  return {{"x", p.at->x}, {"y", p.at->y}, {"rotation", p.rotation},
          {"side", p.bottom ? "bottom" : "top"}};
}

// What a design adds: where each part of its libraries went, and what each
// placed part maps to (output names, null when there is none).
Json design_entry(const Library& lib, const Design& design) {
  Json libraries = Json::array();
  for (const std::string& name : design.libraries) libraries.push_back(utf8(name));
  // A missing index or one past the end gives null rather than an error. Any kind other than
  // "symbol" is looked up among the footprints.
  auto output_name = [&](const std::string& kind, std::optional<std::size_t> index) -> Json {
    if (!index) return Json();
    if (kind == "symbol")
      return *index < lib.symbols.size() ? Json(utf8(lib.symbols[*index].name)) : Json();
    return *index < lib.footprints.size() ? Json(utf8(lib.footprints[*index].name)) : Json();
  };
  Json parts = Json::array();
  for (const SourcePart& p : design.parts)
    parts.push_back({{"kind", utf8(p.kind)},
                     {"library", utf8(p.library)},
                     {"source_name", utf8(p.name)},
                     {"from", utf8(p.from)},
                     {"name", output_name(p.kind, p.index)}});
  Json placed = Json::array();
  for (const Placement& p : design.placements) {
    Json entry = {{"from", utf8(p.from)}, {"name", utf8(p.name)}, {"library", utf8(p.library)}};
    // Later assignments overwrite earlier ones, so a source key named "value", "position",
    // "symbol" or "footprint" is replaced by the entries written below it.
    for (const auto& [key, value] : p.source) entry[utf8(key)] = utf8(value);
    entry["value"] = utf8(p.value);
    if (p.at) entry["position"] = position(p);
    entry["symbol"] = output_name("symbol", p.symbol);
    entry["footprint"] = output_name("footprint", p.footprint);
    placed.push_back(std::move(entry));
  }
  return {{"libraries", std::move(libraries)},
          {"parts", std::move(parts)},
          {"placed_parts", std::move(placed)}};
}

// The 3D bodies of the library's footprints: how many the source held, how
// many show a model the library holds, how many became models made from
// their outlines, how many were left out, and the model files a user must
// supply (the footprints refer to them where they are to go).
Json models_entry(const Library& lib) {
  std::size_t linked = 0, generated = 0;
  // The std::set sorts the names and removes duplicates, so a model missing from several
  // footprints is listed once.
  std::set<std::string> to_supply;
  for (const Footprint& fp : lib.footprints)
    for (const Body& body : fp.bodies) {
      const auto* m = std::get_if<ModelBody>(&body.shape);
      if (!m) ++generated;
      else if (m->file) ++linked;
      else to_supply.insert(m->name);
    }
  const auto it = lib.source_items.find("3d body");
  // The body total is the reader's "3d body" source count, not a count of the converted bodies.
  const std::size_t bodies = it == lib.source_items.end() ? 0 : it->second;
  Json files = Json::array();
  for (const std::string& name : to_supply) files.push_back(utf8(name));
  // left_out is clamped at zero. For example, 5 bodies, 2 linked and 2 generated give 1; if linked
  // plus generated ever exceeded bodies, the min stops the unsigned subtraction from wrapping.
  return {{"bodies", bodies},
          {"models", linked},
          {"generated", generated},
          {"left_out", bodies - std::min(bodies, linked + generated)},
          {"files_to_supply", std::move(files)}};
}

}  // namespace

Json library_report(const Library& lib, const std::vector<NameMapping>& names,
                    const ReportPaths& paths) {
  Json footprints = Json::array();
  for (const Footprint& fp : lib.footprints) footprints.push_back(footprint_entry(fp, paths));
  Json symbols = Json::array();
  for (const Symbol& sym : lib.symbols) symbols.push_back(symbol_entry(sym));
  Json mappings = Json::array();
  for (const NameMapping& m : names)
    mappings.push_back(
        {{"kind", utf8(m.kind)}, {"source", utf8(m.source)}, {"output", utf8(m.output)}});
  Json failures = Json::array();
  for (const Failure& f : lib.failures)
    failures.push_back({{"kind", utf8(f.kind)},
                        {"source_name", utf8(f.source_name)},
                        {"reason", utf8(f.reason)}});

  // Keys appear in insertion order, so the order of these assignments is the report's documented
  // key order.
  Json report;
  report["input"] = utf8(paths.input);
  report["format"] = utf8(lib.format);
  report["outputs"] = {{"symbol_library", path_or_null(paths.symbol_library)},
                       {"footprint_library", path_or_null(paths.footprint_library)}};
  const Totals totals = library_totals(lib);
  report["totals"] = {{"footprints", lib.footprints.size()},
                      {"symbols", lib.symbols.size()},
                      {"failed", totals.failed},
                      {"left_out", totals.left_out},
                      {"approximated", totals.approximated}};
  // The section appears whenever the reader recorded a "3d body" count, even a count of zero.
  if (lib.source_items.contains("3d body")) report["3d_bodies"] = models_entry(lib);
  report["source_items"] = counts(lib.source_items);
  report["notes"] = notes(lib.notes);
  report["name_mappings"] = std::move(mappings);
  report["failures"] = std::move(failures);
  report["footprints"] = std::move(footprints);
  report["symbols"] = std::move(symbols);
  // The design section is present only when the library came out of a design.
  if (lib.design) report["design"] = design_entry(lib, *lib.design);
  return report;
}

std::string report_text(const Json& report) {
  // The arguments are an indent of 2, no ASCII escaping so UTF-8 stays as it is, and a replace
  // handler that substitutes invalid bytes instead of throwing.
  return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace pinmorph::parts
