// Device sets into symbols: one per device and technology.
#include <string>

#include "assembly.h"
#include "reader.h"
#include "pinmorph/text.h"

namespace eagle::library {

namespace parts = pinmorph::parts;

namespace {

// Splits a connect's pad attribute on spaces and tabs, skipping runs of blanks so that no empty
// token is made. For example, " 1  2\t3 " gives "1", "2", "3". Empty or all-blank text gives an
// empty list, which connect() notes as naming no pad.
std::vector<std::string> split_pads(std::string_view text) {
  std::vector<std::string> pads;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    // end equals i only once the text ends in blanks, so this skips that empty last token.
    if (end > i) pads.push_back(utf8(text.substr(i, end - i)));
    i = end;
  }
  return pads;
}

// The parts shared by every device and technology of one set. The gates are read once, and each
// assembled symbol points at this same vector. The set's notes and counts are copied into each
// device's own.
struct DeviceSet {
  std::string name;
  std::string prefix;
  std::string description;
  std::vector<Gate> gates;
  // emplace keeps the first index, so a connect that names a repeated gate reaches the first gate
  // of that name.
  std::map<std::string, std::size_t> gate_index;  // by name, the first of equal names
  // The sum of gate_weight over the gates plus note_weight over the set's notes. refused() checks
  // it once per technology, because every technology's symbol repeats the gates and the copied
  // notes.
  std::size_t weight = 0;  // what the gates and notes cost in every symbol of the set
  std::map<std::string, std::size_t> source_items;
  std::vector<parts::Note> notes;
};

// Each <technology> element gives one of these. A device without technologies gets one placeholder
// with an empty name and in_source false, so its symbol counts zero technologies.
struct Technology {
  std::string name;
  std::vector<Attribute> attributes;
  // Counts every <attribute> element, including the nameless or repeated ones that are left out,
  // so the source counts match the file.
  std::size_t attribute_elements = 0;
  bool in_source = true;           // false for the one implied by a device without technologies
  std::vector<parts::Note> notes;  // of this technology's symbol only
};

// Resolves each gate's symbol by its exact name, then by its lower-case name. A gate whose symbol
// is missing keeps a null draft but is still stored and weighted, so its position still matches
// gate_index. Connects to such a gate are skipped later without a second note.
void read_gates(pugi::xml_node gates, const LibraryIndex& index, DeviceSet& set, NoteLog& notes) {
  for (pugi::xml_node gate : gates.children()) {
    if (gate.type() != pugi::node_element) continue;
    if (std::string_view(gate.name()) != "gate") {
      notes.left_out("<" + shortened(gate.name()) + "> in the gates", "unknown element");
      continue;
    }
    ++set.source_items["gate"];
    Gate g{attr_utf8(gate, "name"), nullptr, std::string(attr(gate, "swaplevel"))};
    const Element e(gate, &notes);
    note_unknown_attributes(e, {"name", "symbol", "x", "y", "addlevel", "swaplevel"});
    const std::string symbol = attr_utf8(gate, "symbol");
    if (auto it = index.symbols.find(symbol); it != index.symbols.end()) {
      g.draft = it->second;
    } else if (auto lower = index.symbols_by_lower_name.find(pinmorph::ascii_lower(symbol));
               lower != index.symbols_by_lower_name.end()) {
      g.draft = lower->second;
      e.approximated("symbol " + quoted(symbol) + " found as " + quoted(g.draft->name) +
                     ", in other letter case");
    } else {
      e.left_out("its symbol " + quoted(symbol) + " is not in the library: the unit is empty");
    }
    const std::string_view addlevel = attr(gate, "addlevel");
    // Only an empty addlevel or "next" is taken as it is; any other value is noted as
    // approximated.
    if (!addlevel.empty() && addlevel != "next")
      e.approximated(parts::Gap::UnitAddLevel, {.value = shortened(addlevel)});
    // A repeated gate is still stored and drawn; only its name lookup leads to the first gate.
    if (!set.gate_index.emplace(g.name, set.gates.size()).second)
      e.approximated("a second gate of this name: connects reach the first");
    set.weight += gate_weight(g);
    set.gates.push_back(std::move(g));
  }
}

// Each technology's notes go to its own log, so they reach only that technology's symbol. Unknown
// sibling elements go to the device's log instead. Repeated technology names are all kept. Within
// one technology, a nameless attribute is dropped, and for a repeated name the first is kept.
std::vector<Technology> read_technologies(pugi::xml_node technologies, NoteLog& notes) {
  std::vector<Technology> out;
  std::set<std::string> names;
  // With no <technologies> element this node is null, and pugixml gives it no children, so the
  // result is empty.
  for (pugi::xml_node t : technologies.children()) {
    if (t.type() != pugi::node_element) continue;
    if (std::string_view(t.name()) != "technology") {
      notes.left_out("<" + shortened(t.name()) + "> in the technologies", "unknown element");
      continue;
    }
    Technology tech;
    tech.name = attr_utf8(t, "name");
    NoteLog own;
    const Element e(t, &own);
    note_unknown_attributes(e, {"name"});
    if (!names.insert(tech.name).second)
      e.approximated("listed twice: both give a symbol of the same name");
    std::set<std::string> attribute_names;
    for (pugi::xml_node a : t.children()) {
      if (a.type() != pugi::node_element) continue;
      if (std::string_view(a.name()) != "attribute") {
        e.left_out("unknown element <" + shortened(a.name()) + ">: not converted");
        continue;
      }
      ++tech.attribute_elements;
      Attribute attribute{attr_utf8(a, "name"), attr_utf8(a, "value")};
      const Element ae(a, &own, 0, &e);
      note_unknown_attributes(ae, {"name", "value", "constant"});
      if (attribute.name.empty())
        ae.left_out("an attribute without a name");
      else if (!attribute_names.insert(attribute.name).second)
        ae.left_out("defined twice in the technology; the first is used");
      else
        tech.attributes.push_back(std::move(attribute));
    }
    tech.notes = std::move(own).take();
    out.push_back(std::move(tech));
  }
  return out;
}

// Holds what every device of one set uses. device() appends the set's symbols to lib.symbols, or a
// failure to lib.failures. One PartNames serves the whole set, so names are built the same way for
// each device.
struct DeviceReader {
  const DeviceSet& set;
  const LibraryIndex& index;
  ExpansionBudget& budget;
  parts::Library& lib;
  PartNames& names;

  void fail(const std::string& name, std::string reason) {
    lib.failures.push_back({.kind = "symbol", .source_name = name, .reason = std::move(reason)});
  }

  // Where each pin goes, from the connects.
  PinPads connect(pugi::xml_node connects, const parts::Footprint* fp, const std::string& package,
                  NoteLog& notes, std::size_t& count) {
    // Indexed [gate][pin], with sizes taken from each gate's draft. A gate without a draft keeps
    // an empty pin list.
    PinPads pads(set.gates.size());
    for (std::size_t g = 0; g < set.gates.size(); ++g)
      if (set.gates[g].draft) pads[g].resize(set.gates[g].draft->pins.size());
    // When the package is not found, fp is null and no pad is checked against a package.
    const std::set<std::string>* known_pads = nullptr;
    const std::set<std::string>* copperless = nullptr;
    if (fp) {
      known_pads = &index.pad_numbers.at(fp);
      copperless = &index.copperless_pads.at(fp);
    }
    // Remembers which "gate.pin" first took each pad, across all connects of the device, so that a
    // pad shared by two pins is noted. For example, gate "A" and pin "VCC" give "A.VCC".
    std::map<std::string, std::string> pin_of_pad;
    for (pugi::xml_node c : connects.children()) {
      if (c.type() != pugi::node_element) continue;
      if (std::string_view(c.name()) != "connect") {
        notes.left_out("<" + shortened(c.name()) + "> in the connects", "unknown element");
        continue;
      }
      // Counts every <connect>, including those skipped below, since the count describes the
      // source.
      ++count;
      const std::string gate = attr_utf8(c, "gate"), pin = attr_utf8(c, "pin");
      const Element e(c, &notes);
      note_unknown_attributes(e, {"gate", "pin", "pad", "route"});
      auto found = set.gate_index.find(gate);
      if (found == set.gate_index.end()) {
        e.left_out("the device set has no such gate");
        continue;
      }
      const std::size_t g = found->second;
      const SymbolDraft* draft = set.gates[g].draft;
      if (!draft) continue;  // the missing symbol is noted with its gate
      auto p = draft->pin_index.find(pin);
      if (p == draft->pin_index.end()) {
        e.left_out("symbol " + quoted(draft->name) + " has no such pin");
        continue;
      }
      std::vector<std::string> named = split_pads(attr(c, "pad"));
      if (named.empty()) e.left_out("names no pad");
      if (attr(c, "route") == "any")
        e.approximated(parts::Gap::AnyPadRoute);
      // A second connect of the same pin adds its pads to those already there.
      std::vector<std::string>& target = pads[g][p->second];
      if (!target.empty() && !named.empty())
        e.approximated("a further connect of the same pin: its pads are added");
      for (std::string& pad : named) {
        // Pads missing from the package, or without copper, are only noted; they are still added
        // to the pin below.
        if (known_pads && !known_pads->count(pad))
          e.approximated("pad " + quoted(pad) + " is not in package " + quoted(package) +
                         "; the pin keeps its number");
        else if (copperless && copperless->count(pad))
          e.approximated("pad " + quoted(pad) + " of package " + quoted(package) +
                         " has no size and is left out; the pin keeps its number");
        auto [it, fresh] = pin_of_pad.emplace(pad, gate + "." + pin);
        if (!fresh)
          e.approximated("pad " + quoted(pad) + " also connects to pin " + quoted(it->second));
        target.push_back(std::move(pad));
      }
    }
    return pads;
  }

  // Refuses the device when drawing its gates once per technology would
  // exceed the budget; the check comes before any work that grows with the
  // gates.
  bool refused(pugi::xml_node device, const std::string& name) {
    // Reads only the technology names, so the check stays cheap. An empty list becomes one unnamed
    // technology, matching the placeholder that device() adds.
    std::vector<std::string> techs;
    for (pugi::xml_node t : device.child("technologies").children("technology"))
      techs.push_back(attr_utf8(t, "name"));
    if (techs.empty()) techs.emplace_back();
    if (budget.allows_each(set.weight, techs.size())) return false;
    fail(names.name(name, techs.front()).text, budget_reason(techs.size()));
    // Spends the rest of the budget, so later checks start from nothing left.
    budget.left = 0;
    return true;
  }

  // The steps run in order. First comes the budget check. Then the notes are seeded with the set's
  // notes, the package is looked up (exact name, then other letter case) and the children are
  // scanned. Then the technologies and connects are read. Last, one symbol is assembled per
  // technology, each with its own budget check.
  void device(pugi::xml_node device) {
    const std::string name = attr_utf8(device, "name");
    const std::string package = attr_utf8(device, "package");
    if (refused(device, name)) return;
    NoteLog notes;
    for (const parts::Note& n : set.notes) notes.add(n);
    const Element e(device, &notes);
    note_unknown_attributes(e, {"name", "package"});
    // A copy of the set's counts, so every device's symbols also carry the set's description,
    // gates and spice counts.
    std::map<std::string, std::size_t> items = set.source_items;

    parts::FootprintLink link;
    const parts::Footprint* fp = nullptr;
    // With no package the link stays default and no connect is read.
    if (!package.empty()) {
      if (auto it = index.packages.find(package); it != index.packages.end()) {
        fp = it->second;
      } else if (auto lower = index.packages_by_lower_name.find(pinmorph::ascii_lower(package));
                 lower != index.packages_by_lower_name.end()) {
        fp = lower->second;
        e.approximated("package " + quoted(package) + " found as " + quoted(fp->source_name) +
                       ", in other letter case");
      } else {
        e.approximated("package " + quoted(package) +
                       " is not in the library: the footprint is named alone");
      }
      // An unfound package keeps its source name with internal false; the design merge renames
      // only internal links.
      link = {.name = fp ? fp->source_name : package, .library = "", .internal = fp != nullptr};
    }

    pugi::xml_node connects, technologies;
    for (pugi::xml_node child : device.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view kind = child.name();
      // Only the first connects and technologies elements are used; a repeated one falls through
      // to the "not converted" note.
      if (kind == "connects" && !connects) {
        connects = child;
      } else if (kind == "technologies" && !technologies) {
        technologies = child;
      } else if (kind == "package3dinstances") {
        for (pugi::xml_node i : child.children("package3dinstance")) {
          ++items["package3dinstance"];
          notes.left_out("3D package " + quoted(attr(i, "package3d_urn")),
                         "the model is online, not in the library: not converted");
        }
      } else {
        e.left_out("element <" + shortened(kind) + ">: not converted");
      }
    }
    std::vector<Technology> techs = read_technologies(technologies, notes);
    if (techs.empty())
      techs.push_back(
          {.name = "", .attributes = {}, .attribute_elements = 0, .in_source = false, .notes = {}});

    std::size_t connect_count = 0;
    PinPads pads;
    if (!package.empty())
      pads = connect(connects, fp, package, notes, connect_count);
    else if (connects.first_child())
      notes.left_out("connects", "the device has no package: its pins are numbered by name");
    items["connect"] += connect_count;
    std::vector<parts::Note> device_notes = std::move(notes).take();

    // Every technology's symbol shares the same gates, link and pads by pointer or copy. Only the
    // name, attributes, technology counts and technology notes differ.
    for (std::size_t t = 0; t < techs.size(); ++t) {
      Technology& tech = techs[t];
      PartPlan plan;
      const PartName part = names.name(name, tech.name);
      plan.name = part.text;
      plan.description = set.description;
      plan.prefix = set.prefix;
      plan.gates = &set.gates;
      plan.has_package = !package.empty();
      plan.footprint = link;
      plan.pads = &pads;
      plan.attributes = std::move(tech.attributes);
      plan.source_items = items;
      // 1 for a real technology, 0 for the placeholder.
      plan.source_items["technology"] = tech.in_source ? 1 : 0;
      plan.source_items["attribute"] = tech.attribute_elements;
      // Each gate adds its draft's counts, so a symbol drawn by two gates counts twice.
      for (const Gate& gate : set.gates)
        if (gate.draft)
          for (const auto& [kind, n] : gate.draft->source_items) plan.source_items[kind] += n;
      plan.notes = device_notes;
      plan.notes.insert(plan.notes.end(), tech.notes.begin(), tech.notes.end());
      if (part.shortened())
        plan.notes.push_back(shortened_name_note(part));
      const std::size_t weight = plan_weight(plan);
      // Symbols already made for earlier technologies stay in lib. For example, with 4
      // technologies failing at t = 1, budget_reason(3) names the 2 after this one.
      if (!budget.allows(weight)) {
        fail(plan.name, budget_reason(techs.size() - t));
        budget.left = 0;
        return;
      }
      budget.take(weight);
      lib.symbols.push_back(assemble_symbol(std::move(plan)));
    }
  }

  // full_size is the length of the uncut name, and text.size() is the length after cutting.
  static parts::Note shortened_name_note(const PartName& part) {
    return {.item = "the part's name",
            .reason = "EAGLE's name for it (the device set's name with the technology and "
                      "device put in) is " +
                      std::to_string(part.full_size) +
                      " bytes long; it is cut to " + std::to_string(part.text.size()) +
                      ", ending in \"...\" and the technology and device",
            .approximated = true};
  }

  // One failure stands for the device's technologies from the one it
  // names on, so that what is left out costs no more than its source.
  static std::string budget_reason(std::size_t technologies) {
    // For one technology the reason has no suffix; for n it mentions n - 1 more.
    std::string reason =
        "the library's devices repeat their symbols so often that converting them all "
        "would take far more memory and output than the file's size warrants; left out";
    if (technologies > 1)
      reason += ", with the device's " + std::to_string(technologies - 1) +
                " technologies after this one";
    return reason;
  }
};

}  // namespace

// Reads the set's children first. It keeps the first <devices> element, collects the set's notes
// and counts their weight. Only then does it turn each <device> into symbols through DeviceReader.
void convert_deviceset(pugi::xml_node deviceset, const LibraryIndex& index, ExpansionBudget& budget,
                       parts::Library& lib, NoteLog& library_notes) {
  DeviceSet set;
  set.name = attr_utf8(deviceset, "name");
  set.prefix = attr_utf8(deviceset, "prefix");
  NoteLog notes;
  const Element e(deviceset, &notes, std::string("device set"));
  note_unknown_attributes(e, {"name", "prefix", "uservalue"});
  pugi::xml_node devices;
  for (pugi::xml_node child : deviceset.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view kind = child.name();
    if (kind == "description") {
      // Each description is counted, and a later one replaces the earlier text.
      set.description = plain_text(utf8(child.text().get()));
      ++set.source_items["description"];
    } else if (kind == "gates") {
      read_gates(child, index, set, notes);
    } else if (kind == "devices" && !devices) {
      devices = child;
    } else if (kind == "spice") {
      ++set.source_items["spice"];
      notes.left_out("spice", "SPICE simulation models are not converted");
    } else {
      e.left_out("element <" + shortened(kind) + ">: not converted");
    }
  }
  // A null devices node has no children, so nothing is noted when the element is missing.
  for (pugi::xml_node device : devices.children())
    if (device.type() == pugi::node_element && std::string_view(device.name()) != "device")
      notes.left_out("<" + shortened(device.name()) + "> in the devices", "unknown element");
  set.notes = std::move(notes).take();
  // Notes add to the weight because every device copies them into each of its symbols.
  for (const parts::Note& n : set.notes) set.weight += note_weight(n);

  // A device set without gates or without devices holds no part EAGLE
  // could place: nothing to convert, which the library's notes say.
  const std::string item = "device set " + quoted(set.name);
  if (set.gates.empty()) {
    library_notes.left_out(item, "it has no gate: there is no symbol to draw");
    return;
  }
  // On a null devices node child() is null as well, so this also covers a set with no <devices>
  // element.
  if (!devices.child("device")) {
    library_notes.left_out(item, "it has no device (package variant): there is no part to place");
    return;
  }
  PartNames names(set.name);
  DeviceReader reader{set, index, budget, lib, names};
  // When no gate found its symbol, each device gets one failure, named with an empty technology,
  // instead of empty symbols.
  bool any_symbol = false;
  for (const Gate& gate : set.gates) any_symbol = any_symbol || gate.draft;
  for (pugi::xml_node device : devices.children("device")) {
    if (any_symbol)
      reader.device(device);
    else
      reader.fail(names.name(attr_utf8(device, "name"), "").text,
                  "no gate of the device set has a symbol in the library");
  }
}

}  // namespace eagle::library
