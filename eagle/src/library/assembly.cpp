#include "assembly.h"

#include <map>
#include <set>

#include "pinmorph/text.h"

namespace eagle::library {

namespace parts = pinmorph::parts;

namespace {

bool same_place(const parts::Text& a, const parts::Field& f) {
  return a.at == f.at && a.style.size == f.style.size && a.style.rotation == f.style.rotation &&
         a.style.h_align == f.style.h_align && a.style.v_align == f.style.v_align;
}

std::string gate_item(const Gate& gate, std::string_view item) {
  std::string out = "gate ";
  pinmorph::append(out, quoted(gate.name));
  if (gate.draft) pinmorph::append(out, " (symbol ", quoted(gate.draft->name), ")");
  pinmorph::append(out, " ", item);
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Whether the units may stand in for each other: EAGLE says so by giving
// gates one swap level above 0; without swap levels, units drawn from one
// symbol are taken as alike, as KiCad's libraries take them.
bool interchangeable(const std::vector<Gate>& gates) {
  if (gates.size() < 2) return false;
  std::map<std::string, std::size_t> levels;
  bool any_level = false;
  for (const Gate& gate : gates) {
    if (gate.swaplevel.empty() || gate.swaplevel == "0") continue;
    any_level = true;
    if (++levels[gate.swaplevel] > 1) return true;
  }
  if (any_level) return false;
  for (const Gate& gate : gates)
    if (!gate.draft || gate.draft != gates[0].draft) return false;
  return true;
}

struct Assembler {
  const PartPlan& plan;
  parts::Symbol& sym;
  NoteLog& notes;
  std::map<std::string, std::size_t> field_of_attribute;  // upper-case name -> index in fields
  std::map<std::string, int> placed_by;  // placeholder name -> the unit that placed its field

  void attributes() {
    for (const Attribute& a : plan.attributes) {
      const std::string key = upper(a.name);
      const std::string item = "attribute " + quoted(a.name);
      if (key == "VALUE") {
        // EAGLE takes an attribute VALUE as the part's initial value.
        sym.value.value = a.value;
      } else if (key == "DATASHEET") {
        sym.datasheet = a.value;
      } else if (key == "DESCRIPTION" && sym.description.empty()) {
        sym.description = a.value;
      } else {
        parts::Field f;
        f.name = a.name;
        f.value = a.value;
        if (key == "DESCRIPTION" || key == "REFERENCE" || key == "FOOTPRINT") {
          f.name += " (attribute)";
          notes.approximated(item,
                             "named like a field every symbol has; renamed " + quoted(f.name));
        }
        field_of_attribute.emplace(key, sym.fields.size());
        sym.fields.push_back(std::move(f));
      }
    }
  }

  void placeholder(const Gate& gate, int unit, const Placeholder& p) {
    parts::Field* field = nullptr;
    if (p.name == "NAME") {
      field = &sym.reference;
    } else if (p.name == "VALUE") {
      field = &sym.value;
    } else if (auto it = field_of_attribute.find(p.name); it != field_of_attribute.end()) {
      field = &sym.fields[it->second];
    }
    const std::string item = gate_item(gate, p.item);
    const parts::TextFill fill = placeholder_fill(p.name, TextPlace::Schematic);
    auto as_text = [&] {
      sym.texts.push_back({.text = p.text.text, .unit = unit, .body_style = 1});
      sym.texts.back().text.fill = fill;
    };
    if (!field) {
      if (fill == parts::TextFill::None)
        notes.approximated(item, parts::Gap::SchematicPlaceholder,
                           {.value = shortened(p.text.raw)});
      as_text();
      return;
    }
    auto [placer, fresh] = placed_by.emplace(p.name, unit);
    if (fresh) {
      field->visible = true;
      field->at = p.text.text.at;
      field->style = p.text.text.style;
    } else if (placer->second == unit && fill != parts::TextFill::None) {
      // A second one in the same symbol shows the field's value there too;
      // KiCad draws the field itself on every unit.
      as_text();
    } else if (!same_place(p.text.text, *field)) {
      notes.approximated(item, quoted(p.text.raw) +
                                   (placer->second == unit ? " a second time in the symbol"
                                                           : " of a further gate") +
                                   ": the field shows at the place the first gives it");
    }
  }

  // KiCad shows or hides pin names and numbers for the whole symbol and
  // lets a pin hide its own: the symbol shows them when any pin does.
  void pin_visibility() {
    bool names = false, numbers = false;
    for (const Gate& gate : *plan.gates) {
      if (!gate.draft) continue;
      for (const DraftPin& p : gate.draft->pins) {
        names = names || p.shows_name;
        numbers = numbers || p.shows_number;
      }
    }
    sym.pin_names_visible = names;
    // Without a package there are no pad numbers to show.
    sym.pin_numbers_visible = plan.has_package && numbers;
  }

  void units() {
    const std::vector<Gate>& gates = *plan.gates;
    sym.unit_count = gates.empty() ? 1 : static_cast<int>(gates.size());
    bool supply_only = !plan.has_package;
    std::size_t pins = 0;
    for (std::size_t g = 0; g < gates.size(); ++g) {
      const Gate& gate = gates[g];
      // A single gate's name ("G$1" mostly) names nothing a user picks.
      if (gates.size() > 1) sym.unit_names.push_back(gate.name);
      if (!gate.draft) continue;
      const int unit = static_cast<int>(g) + 1;
      const SymbolDraft& d = *gate.draft;
      for (const parts::Graphic& graphic : d.graphics)
        sym.graphics.push_back({.graphic = graphic, .unit = unit, .body_style = 1});
      for (const parts::Text& text : d.texts)
        sym.texts.push_back({.text = text, .unit = unit, .body_style = 1});
      for (std::size_t i = 0; i < d.pins.size(); ++i) {
        const DraftPin& p = d.pins[i];
        supply_only = supply_only && p.supply;
        ++pins;
        parts::Pin pin = p.pin;
        pin.unit = unit;
        pin.name_visible = p.shows_name;
        pin.number_visible = p.shows_number;
        if (!plan.has_package) {
          pin.number = p.eagle_name;
          sym.pins.push_back(std::move(pin));
          continue;
        }
        const std::vector<std::string>& pads = (*plan.pads)[g][i];
        if (pads.empty()) {
          notes.approximated(gate_item(gate, "pin " + quoted(p.eagle_name)),
                             "connected to no pad: the pin has no number");
          sym.pins.push_back(std::move(pin));
          continue;
        }
        // A pin on several pads becomes one pin per pad, stacked: the first
        // shows, the others hide under it, as KiCad's own libraries stack
        // pins. They are passive, so that they neither drive the net against
        // the shown one nor, hidden power inputs, join a global net of their
        // name.
        for (const std::string& pad : pads) {
          sym.pins.push_back(pin);
          parts::Pin& stacked = sym.pins.back();
          stacked.number = pad;
          if (&pad != &pads.front()) {
            stacked.visible = false;
            stacked.type = parts::PinType::Passive;
          }
        }
      }
      for (parts::Note note : d.notes) {
        note.item = gate_item(gate, note.item);
        notes.add(note);
      }
    }
    sym.power = supply_only && pins > 0;
    sym.units_interchangeable = interchangeable(gates);
  }
};

// What a part costs wherever it goes besides its drawing: its symbol's
// frame, its entry in the report and, with previews, its tile on the page;
// each of them repeats the part's name, some 20 times in all. A unit costs
// a picture's frame and a unit of the symbol. A library of many small
// parts (a device set of thousands of technologies) is bounded by these,
// not by what its symbols draw.
constexpr std::size_t kPartCost = 2560;
constexpr std::size_t kNameRepeats = 20;
constexpr std::size_t kUnitCost = 1024;

}  // namespace

std::size_t gate_weight(const Gate& gate) {
  return kUnitCost + gate.name.size() + (gate.draft ? gate.draft->weight : 0);
}

std::size_t plan_weight(const PartPlan& plan) {
  std::size_t weight = kPartCost + kNameRepeats * plan.name.size() + plan.description.size();
  for (const Gate& gate : *plan.gates) weight += gate_weight(gate);
  if (plan.has_package)
    for (const auto& gate : *plan.pads)
      for (const auto& pads : gate)
        for (const std::string& pad : pads) weight += 96 + pad.size();
  for (const Attribute& a : plan.attributes) weight += 96 + a.name.size() + a.value.size();
  for (const parts::Note& n : plan.notes) weight += note_weight(n);
  return weight;
}

parts::Symbol assemble_symbol(PartPlan plan) {
  parts::Symbol sym;
  sym.source_name = plan.name;
  sym.description = plan.description;
  sym.footprint = plan.footprint;
  sym.value.value = plan.name;
  NoteLog notes;
  for (const parts::Note& note : plan.notes) notes.add(note);
  Assembler a{plan, sym, notes, {}, {}};
  a.units();
  sym.reference.value = plan.prefix;
  if (sym.power) {
    if (plan.prefix.empty())
      sym.reference.value = "#PWR";
    else if (plan.prefix[0] != '#')
      sym.reference.value = "#" + plan.prefix;
  } else if (plan.prefix.empty()) {
    // EAGLE names parts without a prefix "U$1", "U$2"...
    sym.reference.value = "U";
  }
  a.attributes();
  sym.reference.visible = sym.value.visible = false;
  for (std::size_t g = 0; g < plan.gates->size(); ++g) {
    const Gate& gate = (*plan.gates)[g];
    if (gate.draft)
      for (const Placeholder& p : gate.draft->placeholders)
        a.placeholder(gate, static_cast<int>(g) + 1, p);
  }
  a.pin_visibility();
  sym.log.source_items = std::move(plan.source_items);
  std::erase_if(sym.log.source_items, [](const auto& item) { return item.second == 0; });
  sym.log.notes = std::move(notes).take();
  return sym;
}

}  // namespace eagle::library
