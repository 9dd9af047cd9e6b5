// The colours of the pictures, close to KiCad's default themes so that the
// previews look familiar, and the order layers are painted in.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts::render {

struct LayerLook {
  Layer layer;
  std::string_view css_class;  // the SVG group's class
  std::string_view label;      // KiCad's name of the layer
  std::string_view colour;
  double opacity = 1;
};

// Footprint layers from the bottom of the picture to its top: the back
// side under the copper, the front side over it, then the board-wide and
// user layers.
inline constexpr std::array<LayerLook, 29> kFootprintLayers = {{
    {Layer::GlueBottom, "glue-bottom", "B.Adhesive", "#0000c2", 0.6},
    {Layer::PasteBottom, "paste-bottom", "B.Paste", "#00c2c2", 0.6},
    {Layer::MaskBottom, "mask-bottom", "B.Mask", "#02ffee", 0.4},
    {Layer::FabBottom, "fab-bottom", "B.Fab", "#585d84", 1},
    {Layer::SilkBottom, "silk-bottom", "B.Silkscreen", "#e8b2a7", 1},
    {Layer::CourtyardBottom, "courtyard-bottom", "B.Courtyard", "#26e9ff", 1},
    {Layer::CopperBottom, "copper-bottom", "B.Cu", "#4d7fc4", 1},
    {Layer::CopperTop, "copper-top", "F.Cu", "#c83434", 1},
    {Layer::GlueTop, "glue-top", "F.Adhesive", "#d500d5", 0.6},
    {Layer::PasteTop, "paste-top", "F.Paste", "#b4a09a", 0.6},
    {Layer::MaskTop, "mask-top", "F.Mask", "#d864ff", 0.4},
    {Layer::FabTop, "fab-top", "F.Fab", "#afafaf", 1},
    {Layer::SilkTop, "silk-top", "F.Silkscreen", "#f2eda1", 1},
    {Layer::CourtyardTop, "courtyard-top", "F.Courtyard", "#ff26e2", 1},
    {Layer::Outline, "outline", "Edge.Cuts", "#d0d2cd", 1},
    {Layer::Margin, "margin", "Margin", "#ff26e2", 1},
    {Layer::Drawings, "drawings", "User.Drawings", "#c2c2c2", 1},
    {Layer::Comments, "comments", "User.Comments", "#5994dc", 1},
    {Layer::Eco1, "eco1", "User.Eco1", "#b4dbd2", 1},
    {Layer::Eco2, "eco2", "User.Eco2", "#d8c852", 1},
    {Layer::User1, "user1", "User.1", "#c2c2c2", 1},
    {Layer::User2, "user2", "User.2", "#89a8d6", 1},
    {Layer::User3, "user3", "User.3", "#d68989", 1},
    {Layer::User4, "user4", "User.4", "#8fd689", 1},
    {Layer::User5, "user5", "User.5", "#d6c689", 1},
    {Layer::User6, "user6", "User.6", "#b889d6", 1},
    {Layer::User7, "user7", "User.7", "#89d6cf", 1},
    {Layer::User8, "user8", "User.8", "#d6a889", 1},
    {Layer::User9, "user9", "User.9", "#a0a0a0", 1},
}};

// The painting position of a layer in kFootprintLayers.
inline std::size_t paint_slot(Layer layer) {
  for (std::size_t i = 0; i < kFootprintLayers.size(); ++i)
    if (kFootprintLayers[i].layer == layer) return i;
  return kFootprintLayers.size() - 1;
}

// Footprint pictures.
inline constexpr std::string_view kBoardBackground = "#001023";
inline constexpr std::string_view kPadNumber = "#ffffff";
inline constexpr std::string_view kPlatedHole = "#e3b72e";
inline constexpr std::string_view kNonPlatedHole = "#1ac4d2";
inline constexpr std::string_view kKeepout = "#e8412e";
inline constexpr std::string_view kOrigin = "#8e8e8e";
inline constexpr std::string_view kBoardCaption = "#dcdcdc";

// Symbol pictures.
inline constexpr std::string_view kSheetBackground = "#f5f4ef";
inline constexpr std::string_view kBody = "#840000";
inline constexpr std::string_view kBodyFill = "#ffffc2";
inline constexpr std::string_view kPin = "#840000";
inline constexpr std::string_view kPinName = "#006464";
inline constexpr std::string_view kPinNumber = "#a90000";
inline constexpr std::string_view kField = "#006464";
inline constexpr std::string_view kSymbolText = "#840000";
inline constexpr std::string_view kHidden = "#5ec2c2";
inline constexpr std::string_view kSheetCaption = "#303030";

}  // namespace pinmorph::parts::render
