// Where the items of EAGLE's board layers go in a footprint. Each EAGLE
// layer a package uses plays a role: copper, silkscreen (tPlace, tNames),
// fabrication (tValues, tDocu, Document), mask, paste, glue, courtyard
// (tKeepout: EAGLE checks these areas of parts against each other), board
// outline (Dimension, Milling), keepout areas (tRestrict, bRestrict,
// vRestrict). Layers EAGLE draws by itself (Pads, Vias, Unrouted, Origins,
// Drills, Holes) are left out; inner copper and layers without a role go to
// the numbered user layers, one per EAGLE layer while they last.
#pragma once

#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "notes.h"
#include "pinmorph/parts/model.h"

namespace eagle::library {

enum class LayerUse : std::uint8_t {
  Drawing,   // items are graphics and texts on `layer`
  Restrict,  // closed shapes become keepout areas
  LeftOut,
};

// Which copper a restrict layer keeps free: tRestrict the top, bRestrict
// the bottom, vRestrict vias everywhere.
enum class Restrict : std::uint8_t { Top, Bottom, Vias };

struct LayerTarget {
  LayerUse use = LayerUse::LeftOut;
  pinmorph::parts::Layer layer = pinmorph::parts::Layer::User9;
  Restrict restrict = Restrict::Top;
};

class LayerMap {
 public:
  // `layers` is the drawing's <layers> element (for the layers' names);
  // `used` the layer numbers the library's packages draw on.
  LayerMap(pugi::xml_node layers, const std::set<int>& used);

  LayerTarget target(int eagle_layer) const;
  // "21 tPlace", or the number alone for a layer the file does not name.
  std::string describe(int eagle_layer) const;
  // One library note per used layer that is left out or only approximated.
  void note_layers(NoteLog& library_notes) const;

 private:
  std::map<int, std::string> names_;
  std::map<int, pinmorph::parts::Layer> user_layers_;
  std::set<int> used_;
};

}  // namespace eagle::library
