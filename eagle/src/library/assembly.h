// One symbol assembled from what a device set, one of its devices and one
// technology say: the gates' drafts as units, pins numbered by the
// connects, placeholders placing the fields, attributes as fields.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "reader.h"

namespace eagle::library {

struct Gate {
  std::string name;
  const SymbolDraft* draft = nullptr;  // null when its symbol is missing
  std::string swaplevel;               // gates of one level above "0" may swap
};

// The pads each pin of each gate connects to: pads[gate][pin].
using PinPads = std::vector<std::vector<std::vector<std::string>>>;

struct Attribute {
  std::string name;
  std::string value;
};

struct PartPlan {
  std::string name;
  std::string description;
  std::string prefix;
  const std::vector<Gate>* gates = nullptr;
  bool has_package = false;  // else pins are numbered by their names
  pinmorph::parts::FootprintLink footprint;
  const PinPads* pads = nullptr;      // when has_package
  std::vector<Attribute> attributes;  // of the technology
  std::map<std::string, std::size_t> source_items;
  std::vector<pinmorph::parts::Note> notes;  // of the device set, device, technology
};

// The size a gate makes in each symbol, and the whole plan, in units of
// SymbolDraft::weight: about a byte of what is written for it.
std::size_t gate_weight(const Gate& gate);
std::size_t plan_weight(const PartPlan& plan);

pinmorph::parts::Symbol assemble_symbol(PartPlan plan);

}  // namespace eagle::library
