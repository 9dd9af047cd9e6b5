// Implementations: the models a component links to (footprints, simulation
// and signal-integrity models, 3D bodies). Records: 44 lists the
// implementations (45); each owns a list of pin maps (46, holding 47) and a
// list of parameters (48). Ownership is by OWNERINDEX, the index of the
// owning record in the stream.
#include <algorithm>

#include "converters.h"
#include "pinmorph/text.h"

namespace altium_schlib::detail {

namespace {

// "C:\Libs\Passives.PcbLib" -> "Passives".
std::string library_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const std::size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return std::string(path);
}

struct Implementation {
  const Item* item = nullptr;
  std::string name, type, library;  // type as written ("PCBLIB", "SIM")
  bool current = false;
  std::size_t parameters = 0;  // its model's parameters
};

std::int64_t owner_of(const Item& item) {
  Properties props = properties_of(*item.record);
  Fields f{props, {}};
  return integer(f, "OWNERINDEX", -1);
}

// The owners of the lists (46, 48), each read once: many entries may share
// one list.
std::map<std::size_t, std::int64_t> list_owners(const Build& b) {
  std::map<std::size_t, std::int64_t> out;
  for (const Item& item : b.items)
    if (item.kind == kMapDefinerList || item.kind == kImplementationParameters)
      out[item.record->index] = owner_of(item);
  return out;
}

// The pins of the implementation in record `impl` and the pads each maps to.
std::map<std::string, std::vector<std::string>> pad_map(
    const Build& b, std::size_t impl, const std::map<std::size_t, std::int64_t>& lists) {
  std::map<std::string, std::vector<std::string>> out;
  for (const Item& item : b.items) {
    if (item.kind != kMapDefiner) continue;
    const Properties props = properties_of(*item.record);
    Fields f{props, {}};
    const std::int64_t list = integer(f, "OWNERINDEX", -1);
    auto owner = list < 0 ? lists.end() : lists.find(static_cast<std::size_t>(list));
    if (owner == lists.end() || owner->second != static_cast<std::int64_t>(impl)) continue;
    if (b.items[static_cast<std::size_t>(list)].kind != kMapDefinerList) continue;
    const std::string pin = text(f, "DESINTF");
    // Each pad takes a property; a larger count cannot be real.
    const std::int64_t n = std::clamp<std::int64_t>(integer(f, "DESIMPCOUNT"), 0,
                                                    static_cast<std::int64_t>(props.items.size()));
    std::vector<std::string>& pads = out[pin];
    for (std::int64_t i = 0; i < n; ++i) pads.push_back(text(f, "DESIMP" + std::to_string(i)));
  }
  return out;
}

}  // namespace

void read_implementations(Build& b) {
  std::vector<Implementation> impls;
  for (const Item& item : b.items) {
    if (item.kind == kMapDefiner) count(b, "pin map entry");
    if (item.kind != kImplementation) continue;
    count(b, "implementation");
    const Properties props = properties_of(*item.record);
    Fields f{props, {}};
    Implementation impl;
    impl.item = &item;
    impl.name = text(f, "MODELNAME");
    if (impl.name.empty()) impl.name = text(f, "MODELDATAFILEENTITY0");
    impl.type = text(f, "MODELTYPE");
    impl.library = library_name(text(f, "MODELDATAFILE0"));
    impl.current = flag(f, "ISCURRENT");
    impls.push_back(std::move(impl));
  }
  // Model parameters belong to an implementation or to its parameter list.
  const std::map<std::size_t, std::int64_t> lists = list_owners(b);
  std::map<std::size_t, std::size_t> parameters;  // implementation record -> count
  for (const auto& [owner, n] : b.model_parameters) {
    auto list = lists.find(owner);
    if (list == lists.end())
      parameters[owner] += n;
    else if (list->second >= 0)
      parameters[static_cast<std::size_t>(list->second)] += n;
  }
  for (Implementation& impl : impls) impl.parameters = parameters[impl.item->record->index];
  const Implementation* chosen = nullptr;
  for (const Implementation& impl : impls)
    if (pinmorph::ascii_lower(impl.type) == "pcblib" && (!chosen || (impl.current && !chosen->current))) chosen = &impl;
  if (chosen) {
    b.symbol.footprint = {chosen->name, chosen->library, false};
    std::map<std::string, std::vector<std::string>> pads = pad_map(b, chosen->item->record->index, lists);
    if (!pads.empty()) b.pad_map = PadMap{chosen->name, std::move(pads)};
    if (chosen->parameters > 0)
      left_out(b, describe("implementation " + chosen->name, *chosen->item),
               parts::Gap::FootprintLinkParameters, {.number = chosen->parameters});
  }
  for (const Implementation& impl : impls) {
    if (&impl == chosen) continue;
    std::string what = describe("implementation " + impl.name, *impl.item);
    if (impl.parameters > 0)
      what += " with " + std::to_string(impl.parameters) + " parameter(s)";
    if (pinmorph::ascii_lower(impl.type) == "pcblib") {
      if (!impl.name.empty()) b.symbol.other_footprints.push_back({impl.name, impl.library, false});
      approximated(b, what, parts::Gap::FurtherFootprint, {.value = chosen->name});
    } else
      left_out(b, what, parts::Gap::NonFootprintModel, {.value = impl.type});
  }
}

}  // namespace altium_schlib::detail
