/*
 * Decides where each EAGLE board layer's items go in a footprint, and words notes about the
 * layers. The constructor keeps the file's layer names and gives every used layer without a fixed
 * role a numbered user layer, in ascending layer number. target consults the fixed kRoles table
 * first and then that assignment; describe builds the labels used in notes. note_layers walks
 * used_ in the same order as the constructor and recomputes the same user-layer numbers, so the
 * two loops must stay in step.
 */
#include "layers.h"

#include <algorithm>

#include "attributes.h"
#include "pinmorph/numbers.h"
#include "pinmorph/text.h"

namespace eagle::library {

namespace parts = pinmorph::parts;
using parts::Layer;

namespace {

// Inner copper layers lie strictly between these two, that is 2 to 15.
constexpr int kTop = 1, kBottom = 16;

// The names EAGLE gives its fixed layers, for files without <layers>.
std::string default_name(int n) {
  // Built once, on first use; a number missing here, such as 50, gets an empty name, so describe
  // shows the number alone.
  static const std::map<int, std::string> kNames = {
      {1, "Top"},        {16, "Bottom"},    {17, "Pads"},      {18, "Vias"},      {19, "Unrouted"},
      {20, "Dimension"}, {21, "tPlace"},    {22, "bPlace"},    {23, "tOrigins"},  {24, "bOrigins"},
      {25, "tNames"},    {26, "bNames"},    {27, "tValues"},   {28, "bValues"},   {29, "tStop"},
      {30, "bStop"},     {31, "tCream"},    {32, "bCream"},    {33, "tFinish"},   {34, "bFinish"},
      {35, "tGlue"},     {36, "bGlue"},     {37, "tTest"},     {38, "bTest"},     {39, "tKeepout"},
      {40, "bKeepout"},  {41, "tRestrict"}, {42, "bRestrict"}, {43, "vRestrict"}, {44, "Drills"},
      {45, "Holes"},     {46, "Milling"},   {47, "Measures"},  {48, "Document"},  {49, "Reference"},
      {51, "tDocu"},     {52, "bDocu"},     {91, "Nets"},      {92, "Busses"},    {93, "Pins"},
      {94, "Symbols"},   {95, "Names"},     {96, "Values"},    {97, "Info"},      {98, "Guide"}};
  auto it = kNames.find(n);
  return it == kNames.end() ? std::string() : it->second;
}

// The role of each EAGLE layer that has one; the others become user layers.
struct Role {
  int eagle;
  LayerTarget target;
};

// Restrict::Top is only a filler here, since the use is Drawing.
constexpr LayerTarget drawn(Layer layer) { return {LayerUse::Drawing, layer, Restrict::Top}; }
constexpr LayerTarget kLeftOut{LayerUse::LeftOut, Layer::User9, Restrict::Top};

// Several EAGLE layers share a target (Dimension and Milling both become the outline; tPlace and
// tNames both become the top silkscreen). Numbers absent from the table, such as inner copper,
// tFinish, tTest or the schematic layers, have no role and get user layers.
constexpr Role kRoles[] = {
    {kTop, drawn(Layer::CopperTop)},
    {kBottom, drawn(Layer::CopperBottom)},
    {17, kLeftOut},               // Pads
    {18, kLeftOut},               // Vias
    {19, kLeftOut},               // Unrouted
    {20, drawn(Layer::Outline)},  // Dimension
    {21, drawn(Layer::SilkTop)},  // tPlace
    {22, drawn(Layer::SilkBottom)},
    {23, kLeftOut},  // tOrigins
    {24, kLeftOut},
    {25, drawn(Layer::SilkTop)},  // tNames
    {26, drawn(Layer::SilkBottom)},
    {27, drawn(Layer::FabTop)},  // tValues
    {28, drawn(Layer::FabBottom)},
    {29, drawn(Layer::MaskTop)},  // tStop
    {30, drawn(Layer::MaskBottom)},
    {31, drawn(Layer::PasteTop)},  // tCream
    {32, drawn(Layer::PasteBottom)},
    {35, drawn(Layer::GlueTop)},  // tGlue
    {36, drawn(Layer::GlueBottom)},
    {39, drawn(Layer::CourtyardTop)},  // tKeepout
    {40, drawn(Layer::CourtyardBottom)},
    {41, {LayerUse::Restrict, Layer::CopperTop, Restrict::Top}},  // tRestrict
    {42, {LayerUse::Restrict, Layer::CopperBottom, Restrict::Bottom}},
    {43, {LayerUse::Restrict, Layer::CopperTop, Restrict::Vias}},  // vRestrict
    {44, kLeftOut},                                                // Drills
    {45, kLeftOut},                                                // Holes
    {46, drawn(Layer::Outline)},                                   // Milling
    {47, drawn(Layer::Drawings)},                                  // Measures
    {48, drawn(Layer::FabTop)},                                    // Document
    {49, drawn(Layer::Drawings)},                                  // Reference
    {51, drawn(Layer::FabTop)},                                    // tDocu
    {52, drawn(Layer::FabBottom)},
};

// A linear scan of the small table; the order of entries does not matter, because each number
// appears once.
std::optional<LayerTarget> fixed_target(int n) {
  for (const Role& r : kRoles)
    if (r.eagle == n) return r.target;
  return std::nullopt;
}

constexpr Layer kUserLayers[] = {Layer::User1, Layer::User2, Layer::User3,
                                 Layer::User4, Layer::User5, Layer::User6,
                                 Layer::User7, Layer::User8, Layer::User9};

bool inner_copper(int n) { return n > kTop && n < kBottom; }

}  // namespace

// A number that does not parse or lies outside 1 to 255 is ignored; a repeated number keeps the
// later name.
LayerMap::LayerMap(pugi::xml_node layers, const std::set<int>& used) : used_(used) {
  for (pugi::xml_node layer : layers.children("layer")) {
    std::optional<std::int64_t> n = pinmorph::parse_i64(attr(layer, "number"));
    if (n && *n >= 1 && *n <= 255) names_[static_cast<int>(*n)] = attr_utf8(layer, "name");
  }
  // User layers are handed out in layer-number order; the ninth and every
  // further one share the last.
  std::size_t next = 0;
  // Example: used {1, 21, 50, 100} gives 1 and 21 their fixed roles, 50 User1 and 100 User2. With
  // ten role-less layers, the ninth and the tenth both get User9.
  for (int n : used_) {
    if (fixed_target(n)) continue;
    user_layers_[n] = kUserLayers[next];
    // next stops at the last index, so every further layer shares User9.
    if (next + 1 < std::size(kUserLayers)) ++next;
  }
}

LayerTarget LayerMap::target(int n) const {
  if (std::optional<LayerTarget> t = fixed_target(n)) return *t;
  // For a layer in used_ without a role, the constructor has always made an entry.
  auto it = user_layers_.find(n);
  // A layer no package uses has no user layer; no item asks for one.
  return {LayerUse::Drawing, it == user_layers_.end() ? Layer::User9 : it->second, Restrict::Top};
}

std::string LayerMap::describe(int n) const {
  auto it = names_.find(n);
  // The file's own name wins over EAGLE's default name.
  std::string name = it != names_.end() ? it->second : default_name(n);
  std::string out = std::to_string(n);
  if (!name.empty()) pinmorph::append(out, " ", shortened(name));
  return out;
}

void LayerMap::note_layers(NoteLog& notes) const {
  const std::size_t last = std::size(kUserLayers) - 1;
  // user_layers_ holds exactly the role-less used layers, so sharing happens only when there are
  // more than nine.
  const bool shared = user_layers_.size() > std::size(kUserLayers);
  std::size_t index = 0;
  for (int n : used_) {
    const std::string item = "EAGLE layer " + describe(n);
    if (std::optional<LayerTarget> t = fixed_target(n)) {
      if (t->use == LayerUse::LeftOut)
        notes.left_out(item,
                       "EAGLE fills this layer by itself (pads, vias, airwires, origins, "
                       "drills, holes); items drawn on it in packages are left out");
      continue;
    }
    // One-based and capped at 9; index advances only for role-less layers, matching the
    // constructor's next.
    const std::size_t user_layer = std::min(index, last) + 1;
    // True from the ninth role-less layer on, the ones that share User9.
    const bool shared_here = shared && index >= last;
    // Inner copper gets its own wording rather than the generic gap.
    if (inner_copper(n)) {
      std::string reason = "drawn on user layer " + std::to_string(user_layer) +
                           ": a footprint here has no inner copper layers";
      if (shared_here) reason += "; shared with every further EAGLE layer without a role";
      notes.approximated(item, std::move(reason));
    } else {
      notes.approximated(item, parts::Gap::LayerWithoutRole,
                         {.number = user_layer, .shared = shared_here});
    }
    ++index;
  }
}

}  // namespace eagle::library
