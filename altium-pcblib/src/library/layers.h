// Altium layer numbers: their names, and the model layer each one goes to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pinmorph/parts/model.h"

namespace altium_pcblib::library {

namespace altium_layer {
constexpr std::uint8_t kTop = 1;
constexpr std::uint8_t kBottom = 32;
constexpr std::uint8_t kTopOverlay = 33;
constexpr std::uint8_t kTopPaste = 35;
constexpr std::uint8_t kBottomPaste = 36;
constexpr std::uint8_t kTopSolder = 37;
constexpr std::uint8_t kBottomSolder = 38;
constexpr std::uint8_t kKeepOut = 56;
constexpr std::uint8_t kMultiLayer = 74;
}  // namespace altium_layer

// The layer's name as Altium shows it ("Top Overlay", "Mechanical 13"), or
// "layer N" for a number without one.
std::string altium_layer_name(std::uint8_t layer);

// The model layer drawings on `layer` go to; nothing when the layer has no
// counterpart (inner copper, planes, most system layers, mechanical layers
// above 16). Keep-Out and Multi-Layer have none either: callers turn their
// items into keep-out areas and through-hole pads.
std::optional<pinmorph::parts::Layer> model_layer(std::uint8_t layer);

}  // namespace altium_pcblib::library
