// The reasons of notes as shown: a gap of the source (a feature KiCad
// cannot hold) is worded here, from its figures, and the report and the
// gallery show that wording.
#include <gtest/gtest.h>

#include "pinmorph/parts/gallery.h"
#include "pinmorph/parts/kicad_limits.h"
#include "pinmorph/parts/report.h"

namespace {

using namespace pinmorph::parts;

// Each Gap is paired with sample figures and the exact wording shown_reason must give. Figures
// carry the value, a second value, a number and the shown and shared flags that the wording
// quotes. LayerWithoutRole and NonFootprintModel appear twice: shared adds a clause, and an empty
// value drops the kind of model from the sentence.
TEST(ShownReason, EachGapIsWordedWithItsFigures) {
  struct Case {
    Gap gap;
    GapFigures figures;
    const char* shown;
  } cases[] = {
      {Gap::BoardPlaceholder, {.value = ">SHEET"},
       "EAGLE fills in \">SHEET\" on a board; KiCad has no counterpart: kept as plain text"},
      {Gap::SchematicPlaceholder, {.value = ">AUTHOR"},
       "EAGLE fills in \">AUTHOR\" in a schematic; KiCad has no counterpart: kept as plain text"},
      {Gap::PadOfNoSize, {.value = "0", .second = "1.27"},
       "a pad of no size (dx=\"0\", dy=\"1.27\") has no copper: left out, and the pins "
       "connected to it have no pad (KiCad keeps no number on a pad without copper)"},
      {Gap::PinSwapLevel, {}, "swaplevel: KiCad has no groups of swappable pins"},
      {Gap::ManagedLibraryLink, {.value = "urn"},
       "attribute urn: a link to an EAGLE managed library, which has no KiCad equivalent"},
      {Gap::LibraryDescription, {},
       "a description of the whole library has no place in a KiCad library"},
      {Gap::LayerWithoutRole, {.number = 3},
       "drawn on user layer 3: KiCad has no layer of this role"},
      {Gap::LayerWithoutRole, {.number = 9, .shared = true},
       "drawn on user layer 9: KiCad has no layer of this role; shared with every further EAGLE "
       "layer without a role"},
      {Gap::UnitAddLevel, {.value = "request"},
       "addlevel=\"request\": KiCad places every unit alike"},
      {Gap::AnyPadRoute, {},
       "route=\"any\": KiCad expects every pad of the stacked pins to be routed"},
      {Gap::FootprintLinkParameters, {.number = 2},
       "2 parameter(s) of the footprint link: KiCad keeps none"},
      {Gap::FurtherFootprint, {.value = "0805"},
       "a KiCad symbol links one footprint (0805): this one is among its footprint filters"},
      {Gap::NonFootprintModel, {.value = "SIM"}, "a SIM model, which KiCad symbols do not link"},
      {Gap::NonFootprintModel, {}, "a model, which KiCad symbols do not link"},
      {Gap::IeeeSymbol, {.value = "\"Schmitt\""},
       "IEEE symbol \"Schmitt\" has no counterpart in KiCad symbols"},
      {Gap::SymbolImage, {}, "images cannot be part of a KiCad symbol"},
      {Gap::FurtherDisplayModes, {},
       "KiCad has one alternate body style; only the first two display modes are kept"},
      {Gap::PinInnerEdgeSymbol, {.value = "\"shift right\""},
       "inner edge symbol \"shift right\" left out: KiCad has no such pin shape"},
      {Gap::PinOuterEdgeSymbol, {.value = "200"},
       "outer edge symbol 200 left out: KiCad has no such pin shape"},
      {Gap::PinIeeeSymbol, {.value = "\"pi\""},
       "IEEE symbol \"pi\" beside the pin left out: KiCad has no such pin shape"},
      {Gap::ClockWithActiveLowOutput, {},
       "clock left out: KiCad has no clock with an active-low output"},
      {Gap::PinNameVisibility, {.shown = false},
       "hidden in the source, but the symbol shows them: KiCad shows names for all pins of a "
       "symbol or for none"},
      {Gap::PinNumberVisibility, {.shown = true},
       "shown in the source, but the symbol hides them: KiCad shows numbers for all pins of a "
       "symbol or for none"},
      {Gap::PinToFurtherPads, {.value = "3, 4", .second = "DPAK"},
       "also mapped to pad(s) 3, 4 of footprint DPAK: KiCad connects a pin to one pad"},
      {Gap::PinNumberedAfterPad, {.value = "2", .second = "DPAK"},
       "numbered 2, the pad it is mapped to in footprint DPAK, since KiCad connects pins to "
       "pads by number"},
      {Gap::PinParameter, {.value = "x"}, "\"x\": KiCad pins have no parameters"},
      {Gap::HiddenPinNet, {.value = "VDD", .second = "VCC"},
       "the hidden pin joins net \"VDD\" in Altium; KiCad joins only hidden power-input pins, to "
       "the net of their name (\"VCC\")"},
  };
  // Every note has the same item and approximated flag and no reason, so only gap and figures can
  // change the wording. The item "pin 1" never appears in it.
  for (const Case& c : cases) {
    // Names the expected wording, so a failure points to the right case even where two cases share
    // a Gap.
    SCOPED_TRACE(c.shown);
    const Note note{.item = "pin 1", .approximated = true, .gap = c.gap, .figures = c.figures};
    EXPECT_EQ(shown_reason(note), c.shown);
  }
}

// Without a gap, the note's own reason is returned unchanged; with neither a gap nor a reason, the
// result is empty.
TEST(ShownReason, ANoteWithoutAGapShowsItsOwnReason) {
  EXPECT_EQ(shown_reason({.item = "wire 1", .reason = "not a number"}), "not a number");
  EXPECT_EQ(shown_reason({.item = "wire 1"}), "");
}

// A symbol note with a gap and figures but no reason, so both outputs can only show the gap's
// wording.
TEST(ShownReason, ReportAndGalleryShowTheWording) {
  Library lib;
  Symbol sym;
  sym.source_name = sym.name = "NAND";
  sym.log.notes.push_back(
      {.item = "gate \"P\"", .approximated = true, .gap = Gap::UnitAddLevel,
       .figures = {.value = "can"}});
  lib.symbols.push_back(sym);
  // The quotes are backslash-escaped because the report is JSON text.
  const std::string wording = "addlevel=\\\"can\\\": KiCad places every unit alike";
  const std::string report = report_text(library_report(lib, {}, {}));
  // On failure the whole report is streamed, to show what it held instead.
  EXPECT_NE(report.find("\"reason\": \"" + wording + "\""), std::string::npos) << report;
  // The gallery is built with the arguments lib, lib.previews and an empty third argument.
  const std::string html = gallery_page(lib, {"lib", "lib.previews", ""}).html;
  // In the HTML the quotes become &quot;, the item and the wording are joined by an em dash, and
  // the note ends its list item.
  EXPECT_NE(html.find("gate &quot;P&quot; \xE2\x80\x94 addlevel=&quot;can&quot;: KiCad places "
                      "every unit alike</li>"),
            std::string::npos);
}

}  // namespace
