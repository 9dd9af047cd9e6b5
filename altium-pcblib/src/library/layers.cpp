// Where each Altium layer goes. Copper, overlay, paste and solder mask have
// fixed counterparts. Mechanical layers have no fixed meaning in Altium;
// the table follows the conventions most libraries use (the IPC footprint
// wizard's and the component layer pairs), checked against real libraries:
//
//   Altium layer            model layer       what libraries draw there
//   Top / Bottom Layer      CopperTop/Bottom
//   Top / Bottom Overlay    SilkTop/Bottom
//   Top / Bottom Paste      PasteTop/Bottom
//   Top / Bottom Solder     MaskTop/Bottom
//   Mechanical 1            FabTop            body outline, assembly drawing
//   Mechanical 2 / 3        FabTop/Bottom     top / bottom assembly
//   Mechanical 4 / 5        CourtyardTop/Bottom  top / bottom courtyard
//   Mechanical 6..9         User6..User9      3D body outlines, free use
//   Mechanical 10           User1
//   Mechanical 11           FabTop            assembly drawing and designator
//   Mechanical 12           User2
//   Mechanical 13           FabTop            component body outline
//   Mechanical 14           User3
//   Mechanical 15           CourtyardTop      courtyard
//   Mechanical 16           User4             origin marks, free use
//   Drill Guide, Drill Drawing   Drawings
//   Mid-Layers, Internal Planes, Mechanical 17..32 and the system layers
//   have no counterpart: their items are left out and noted.
#include "layers.h"

namespace altium_pcblib::library {

namespace {

using pinmorph::parts::Layer;

constexpr std::uint8_t kMidFirst = 2, kMidLast = 31;
constexpr std::uint8_t kPlaneFirst = 39, kPlaneLast = 54;
constexpr std::uint8_t kMechFirst = 57, kMechLast = 72;
constexpr std::uint8_t kMech17 = 186, kMech32 = 201;
constexpr std::uint8_t kDrillGuide = 55, kDrillDrawing = 73;

// Mechanical 1..16.
constexpr Layer kMechanical[16] = {
    Layer::FabTop,        Layer::FabTop,  Layer::FabBottom, Layer::CourtyardTop,
    Layer::CourtyardBottom, Layer::User6, Layer::User7,     Layer::User8,
    Layer::User9,         Layer::User1,   Layer::FabTop,    Layer::User2,
    Layer::FabTop,        Layer::User3,   Layer::CourtyardTop, Layer::User4,
};

}  // namespace

std::string altium_layer_name(std::uint8_t layer) {
  switch (layer) {
    case altium_layer::kTop: return "Top Layer";
    case altium_layer::kBottom: return "Bottom Layer";
    case altium_layer::kTopOverlay: return "Top Overlay";
    case 34: return "Bottom Overlay";
    case altium_layer::kTopPaste: return "Top Paste";
    case altium_layer::kBottomPaste: return "Bottom Paste";
    case altium_layer::kTopSolder: return "Top Solder";
    case altium_layer::kBottomSolder: return "Bottom Solder";
    case kDrillGuide: return "Drill Guide";
    case altium_layer::kKeepOut: return "Keep-Out Layer";
    case kDrillDrawing: return "Drill Drawing";
    case altium_layer::kMultiLayer: return "Multi-Layer";
    default: break;
  }
  if (layer >= kMidFirst && layer <= kMidLast) return "Mid-Layer " + std::to_string(layer - 1);
  if (layer >= kPlaneFirst && layer <= kPlaneLast)
    return "Internal Plane " + std::to_string(layer - kPlaneFirst + 1);
  if (layer >= kMechFirst && layer <= kMechLast)
    return "Mechanical " + std::to_string(layer - kMechFirst + 1);
  if (layer >= kMech17 && layer <= kMech32)
    return "Mechanical " + std::to_string(layer - kMech17 + 17);
  return "layer " + std::to_string(layer);
}

std::optional<Layer> model_layer(std::uint8_t layer) {
  switch (layer) {
    case altium_layer::kTop: return Layer::CopperTop;
    case altium_layer::kBottom: return Layer::CopperBottom;
    case altium_layer::kTopOverlay: return Layer::SilkTop;
    case 34: return Layer::SilkBottom;
    case altium_layer::kTopPaste: return Layer::PasteTop;
    case altium_layer::kBottomPaste: return Layer::PasteBottom;
    case altium_layer::kTopSolder: return Layer::MaskTop;
    case altium_layer::kBottomSolder: return Layer::MaskBottom;
    case kDrillGuide: case kDrillDrawing: return Layer::Drawings;
    default: break;
  }
  if (layer >= kMechFirst && layer <= kMechLast) return kMechanical[layer - kMechFirst];
  return std::nullopt;
}

}  // namespace altium_pcblib::library
