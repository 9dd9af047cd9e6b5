// Device sets into symbols: naming, units, pin numbers, fields, failures.
#include <gtest/gtest.h>

#include "fixture.h"
#include "pinmorph/parts/names.h"
#include "support/floods.h"

namespace {

using namespace pinmorph::parts;
using fixture::eagle_library;
using fixture::find_note;
using fixture::read;

// Two packages share the pad names 1, 2, 7 and 14: one with through-hole pads, one with surface
// pads. Each device can map gate pins to those pads, and device D can name a pad that neither
// package holds.
const char* kPackages = R"(
<package name="DIL14"><pad name="1" x="0" y="0" drill="0.8"/><pad name="2" x="0" y="2.54" drill="0.8"/>
<pad name="7" x="0" y="5" drill="0.8"/><pad name="14" x="0" y="8" drill="0.8"/></package>
<package name="SO14"><smd name="1" x="0" y="0" dx="1" dy="1" layer="1"/><smd name="2" x="0" y="1" dx="1" dy="1" layer="1"/>
<smd name="7" x="0" y="2" dx="1" dy="1" layer="1"/><smd name="14" x="0" y="3" dx="1" dy="1" layer="1"/></package>
)";

// NAND has one wire, two pins and both placeholder texts. PWR has two power pins, one of them
// shown by number only, and only a >NAME placeholder, which stands at a different spot from
// NAND's.
const char* kSymbols = R"(
<symbol name="NAND">
<wire x1="0" y1="0" x2="5" y2="0" width="0.25" layer="94"/>
<pin name="A" x="-5" y="0" length="short" direction="in"/>
<pin name="Y" x="10" y="0" length="middle" direction="out" function="dot" rot="R180"/>
<text x="0" y="3" size="1.778" layer="95">&gt;NAME</text>
<text x="0" y="-3" size="1.778" layer="96">&gt;VALUE</text>
</symbol>
<symbol name="PWR">
<pin name="VCC" x="0" y="5" length="point" direction="pwr" rot="R270"/>
<pin name="GND" x="0" y="-5" length="long" direction="pwr" rot="R90" visible="pad"/>
<text x="2" y="0" size="1.778" layer="95">&gt;NAME</text>
</symbol>
)";

// The set name takes the technology in place of * and the device name in place of ?. Device N with
// LS and HC and device D with LS therefore give three parts. Device N leaves gate B's Y without a
// pad and puts GND on two pads, one shared with gate B's A. Device D names a missing gate, a
// missing pin and a pad outside SO14.
const char* kGate = R"(
<deviceset name="74*00?" prefix="IC">
<description>&lt;b&gt;Quad NAND&lt;/b&gt;</description>
<gates>
<gate name="A" symbol="NAND" x="0" y="0" swaplevel="1"/>
<gate name="B" symbol="NAND" x="0" y="10" swaplevel="1"/>
<gate name="P" symbol="PWR" x="20" y="0" addlevel="request"/>
</gates>
<devices>
<device name="N" package="DIL14">
<connects>
<connect gate="A" pin="A" pad="1"/><connect gate="A" pin="Y" pad="2"/>
<connect gate="B" pin="A" pad="7"/>
<connect gate="P" pin="VCC" pad="14"/><connect gate="P" pin="GND" pad="7 14" route="any"/>
</connects>
<technologies>
<technology name="LS"><attribute name="MPN" value="SN74LS00N"/><attribute name="VALUE" value="74LS00"/></technology>
<technology name="HC"><attribute name="MPN" value="SN74HC00N" constant="no"/></technology>
</technologies>
</device>
<device name="D" package="SO14">
<connects><connect gate="A" pin="A" pad="1"/><connect gate="Q" pin="A" pad="2"/><connect gate="A" pin="Z" pad="2"/>
<connect gate="B" pin="A" pad="99"/></connects>
<technologies><technology name="LS"/></technologies>
</device>
</devices>
</deviceset>
)";

// Reads the quad NAND set and checks one symbol per device and technology, with names, fields,
// units, pins, notes and item counts.
TEST(Devices, OneSymbolPerDeviceAndTechnology) {
  Library lib = read(eagle_library(kPackages, kSymbols, kGate));
  // Two technologies of device N plus one of device D give three symbols: device order first, then
  // technology order.
  ASSERT_EQ(lib.symbols.size(), 3u);
  // Device D's broken connects only add notes; none of them turns its part into a failure.
  EXPECT_TRUE(lib.failures.empty());
  const Symbol& ls = lib.symbols[0];
  // 74*00? with * set to LS and ? set to N gives 74LS00N.
  EXPECT_EQ(ls.source_name, "74LS00N");
  EXPECT_EQ(lib.symbols[1].source_name, "74HC00N");
  EXPECT_EQ(lib.symbols[2].source_name, "74LS00D");
  // The description's markup is stripped down to its text.
  EXPECT_EQ(ls.description, "Quad NAND");
  EXPECT_EQ(ls.reference.value, "IC");
  // An attribute VALUE gives the value; other attributes are hidden fields.
  EXPECT_EQ(ls.value.value, "74LS00");
  // HC has no VALUE attribute, so the value falls back to the part's own name, 74HC00N.
  EXPECT_EQ(lib.symbols[1].value.value, "74HC00N");
  // VALUE is used up as the value, which leaves MPN as the only field.
  ASSERT_EQ(ls.fields.size(), 1u);
  EXPECT_EQ(ls.fields[0].name, "MPN");
  EXPECT_EQ(ls.fields[0].value, "SN74LS00N");
  EXPECT_FALSE(ls.fields[0].visible);
  // constant="no" does not change which attribute becomes the field.
  EXPECT_EQ(lib.symbols[1].fields.at(0).value, "SN74HC00N");
  EXPECT_EQ(ls.footprint.name, "DIL14");
  // internal marks a package found in this same library; the missing QFN99 in a later test is not
  // internal.
  EXPECT_TRUE(ls.footprint.internal);
  EXPECT_EQ(lib.symbols[2].footprint.name, "SO14");

  // Gates become units in gate order.
  EXPECT_EQ(ls.unit_count, 3);
  // Units are numbered from 1 in gate order: A is unit 1, B is 2, P is 3.
  EXPECT_EQ(ls.unit_names, (std::vector<std::string>{"A", "B", "P"}));
  EXPECT_TRUE(ls.units_interchangeable);  // gates A and B may swap
  // addlevel="request" has no counterpart, so it is kept as a note on gate P.
  EXPECT_TRUE(find_note(ls.log.notes, "gate \"P\"", "addlevel=\"request\""));
  // Only NAND has a wire, drawn once for each of its two gates; PWR adds none, and the placeholder
  // texts become fields rather than graphics.
  EXPECT_EQ(ls.graphics.size(), 2u);
  // The second wire copy belongs to gate B, unit 2.
  EXPECT_EQ(ls.graphics[1].unit, 2);

  // A pin on two pads is two stacked pins: the first shows, the second
  // hides under it, passive.
  struct PinCase {
    const char* name;
    // An empty number marks a pin that reaches no pad.
    const char* number;
    int unit;
    PinType type;
    bool visible;
  } pins[] = {
      {"A", "1", 1, PinType::Input, true},      {"Y", "2", 1, PinType::Output, true},
      {"A", "7", 2, PinType::Input, true},      {"Y", "", 2, PinType::Output, true},
      {"VCC", "14", 3, PinType::PowerIn, true}, {"GND", "7", 3, PinType::PowerIn, true},
      {"GND", "14", 3, PinType::Passive, false},
  };
  // Pins come gate by gate in symbol pin order, and a pin on several pads expands in pad order.
  // Gate P's GND on "7 14" therefore gives rows 5 and 6.
  ASSERT_EQ(ls.pins.size(), std::size(pins));
  for (std::size_t i = 0; i < std::size(pins); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ls.pins[i].name, pins[i].name);
    EXPECT_EQ(ls.pins[i].number, pins[i].number);
    EXPECT_EQ(ls.pins[i].unit, pins[i].unit);
    EXPECT_EQ(ls.pins[i].type, pins[i].type);
    EXPECT_EQ(ls.pins[i].visible, pins[i].visible);
  }
  // Gate A's Y, the pin that carries rotation, length and function.
  const Pin& y = ls.pins[1];
  EXPECT_EQ(y.at, (Point{10, 0}));
  // rot="R180" becomes an angle of 180 degrees.
  EXPECT_EQ(y.angle, 180);
  // length="middle" gives 5.08; the checks below show that point gives 0 and long gives 7.62.
  EXPECT_EQ(y.length, 5.08);
  // function="dot" makes the pin inverted.
  EXPECT_EQ(y.shape, PinShape::Inverted);
  EXPECT_EQ(ls.pins[4].length, 0);
  EXPECT_EQ(ls.pins[5].length, 7.62);
  // The hidden GND copy on pad 14 sits exactly on the shown copy on pad 7.
  EXPECT_EQ(ls.pins[5].at, ls.pins[6].at);  // stacked
  // Gate B's Y has no connect in device N, so its number stays empty and a note names it.
  EXPECT_TRUE(
      find_note(ls.log.notes, "gate \"B\" (symbol \"NAND\") pin \"Y\"", "connected to no pad"));
  EXPECT_TRUE(find_note(ls.log.notes, "connect of gate \"P\" pin \"GND\"", "route=\"any\""));
  // Pad 7 carries both gate P's GND and gate B's A; the note names the other pin as gate.pin.
  EXPECT_TRUE(find_note(ls.log.notes, "connect of gate \"P\" pin \"GND\"",
                        "pad \"7\" also connects to pin \"B.A\""));

  const Symbol& so = lib.symbols[2];
  // Gate Q is not in the set, so that connect is left out with a note.
  EXPECT_TRUE(find_note(so.log.notes, "connect of gate \"Q\"", "no such gate"));
  EXPECT_TRUE(find_note(so.log.notes, "connect of gate \"A\" pin \"Z\"", "has no such pin"));
  EXPECT_TRUE(find_note(so.log.notes, "connect of gate \"B\" pin \"A\"",
                        "pad \"99\" is not in package \"SO14\"; the pin keeps its number"));
  // pins[2] is gate B's A, because gate A's A and Y come first. Pad 99 is outside SO14, yet it
  // still becomes the number.
  EXPECT_EQ(so.pins[2].number, "99");

  // Counts are per symbol made. There are 3 gates and 6 pins, two for each gate's symbol. Device N
  // has 5 connects, and only the LS technology with its 2 attributes counts. The NAND wire counts
  // once per NAND gate, and there are 5 texts: two for each NAND gate plus one for P.
  EXPECT_EQ(ls.log.source_items.at("gate"), 3u);
  EXPECT_EQ(ls.log.source_items.at("pin"), 6u);
  EXPECT_EQ(ls.log.source_items.at("connect"), 5u);
  EXPECT_EQ(ls.log.source_items.at("technology"), 1u);
  EXPECT_EQ(ls.log.source_items.at("attribute"), 2u);
  // The HC symbol counts only its own single attribute.
  EXPECT_EQ(lib.symbols[1].log.source_items.at("attribute"), 1u);
  EXPECT_EQ(ls.log.source_items.at("wire"), 2u);
  EXPECT_EQ(ls.log.source_items.at("text"), 5u);
  // Devices are counted for the whole library: N and D.
  EXPECT_EQ(lib.source_items.at("device"), 2u);
}

// What KiCad cannot hold is noted as the source's feature with its values,
// in no words of the reader's.
TEST(Devices, NotesOfWhatKiCadCannotHoldCarryTheFeature) {
  Library lib = read(eagle_library(kPackages, kSymbols, kGate));
  ASSERT_FALSE(lib.symbols.empty());
  // The notes are read from the first symbol, 74LS00N.
  const std::vector<Note>& notes = lib.symbols[0].log.notes;
  struct Case {
    const char* item;
    const char* shown;
    Gap gap;
    // figures holds the source values a note quotes; the whole struct is compared with ==.
    GapFigures figures;
  } cases[] = {
      {"gate \"P\"", "addlevel=", Gap::UnitAddLevel, {.value = "request"}},
      {"connect of gate \"P\" pin \"GND\"", "route=", Gap::AnyPadRoute, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const Note* n = find_note(notes, c.item, c.shown);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->gap, c.gap);
    // addlevel carries "request" in its figures, while route="any" quotes nothing more, so its
    // figures stay empty.
    EXPECT_TRUE(n->figures == c.figures);
    // These notes carry their meaning in gap and figures, so the reason text stays empty.
    EXPECT_EQ(n->reason, "");
    EXPECT_TRUE(n->approximated);
  }
  // Notes of the source alone keep their own words.
  const Note* unrouted = find_note(notes, "pin \"Y\"", "connected to no pad");
  ASSERT_TRUE(unrouted);
  // An unconnected pin is a fact of the source alone, so it carries no gap code.
  EXPECT_EQ(unrouted->gap, Gap::None);
}

// Two NAND gates with no swaplevel, or with an equal swaplevel, may swap, even with a PWR gate
// between them. Gates of different symbols, NAND gates at swaplevels 1 and 2, and a lone gate may
// not.
TEST(Devices, UnitsAreInterchangeableWhenEagleLetsGatesSwap) {
  struct Case {
    const char* gates;
    bool interchangeable;
  } cases[] = {
      {R"(<gate name="A" symbol="NAND" x="0" y="0"/><gate name="B" symbol="NAND" x="0" y="0"/>)",
       true},
      {R"(<gate name="A" symbol="NAND" x="0" y="0"/><gate name="P" symbol="PWR" x="0" y="0"/>)",
       false},
      {R"(<gate name="A" symbol="NAND" x="0" y="0" swaplevel="1"/><gate name="B" symbol="NAND" x="0" y="0" swaplevel="2"/>)",
       false},
      {R"(<gate name="A" symbol="NAND" x="0" y="0" swaplevel="1"/><gate name="P" symbol="PWR" x="0" y="0"/>)"
       R"(<gate name="B" symbol="NAND" x="0" y="0" swaplevel="1"/>)",
       true},
      {R"(<gate name="A" symbol="NAND" x="0" y="0"/>)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gates);
    // Each case wraps the gates in a set with one unnamed device without a package, and that
    // device still yields exactly one symbol.
    Library lib =
        read(eagle_library(kPackages, kSymbols,
                           std::string("<deviceset name=\"X\"><gates>") + c.gates +
                               "</gates><devices><device name=\"\"/></devices></deviceset>"));
    ASSERT_EQ(lib.symbols.size(), 1u);
    EXPECT_EQ(lib.symbols[0].units_interchangeable, c.interchangeable);
  }
}

// Checks that the >NAME and >VALUE placeholders place the reference and value fields once per
// part.
TEST(Devices, PlaceholdersPlaceFieldsOnce) {
  Library lib = read(eagle_library(kPackages, kSymbols, kGate));
  const Symbol& ls = lib.symbols.at(0);
  EXPECT_TRUE(ls.reference.visible);
  // The place and size come from NAND's >NAME text on gate A, which stands at 0,0.
  EXPECT_EQ(ls.reference.at, (Point{0, 3}));
  EXPECT_EQ(ls.reference.style.size, 1.778);
  EXPECT_TRUE(ls.value.visible);
  EXPECT_EQ(ls.value.at, (Point{0, -3}));
  // Gate B shows >NAME at the same place as gate A; gate P elsewhere.
  EXPECT_FALSE(find_note(ls.log.notes, "gate \"B\"", "the field shows at the place"));
  // Gate P's >NAME in PWR lies elsewhere, so the field keeps gate A's place and a note records the
  // placement that was not shown.
  EXPECT_TRUE(find_note(ls.log.notes, "gate \"P\" (symbol \"PWR\") text \">NAME\"",
                        "of a further gate: the field shows at the place the first gives it"));
  // Every placeholder text was taken up as a field, so no free text is left.
  EXPECT_TRUE(ls.texts.empty());
}

// Checks name and number visibility per pin against visible="pad", "pin", "off" and the default,
// and what the symbol shows overall.
TEST(Devices, PinNamesAndNumbersShowPinByPin) {
  const char* symbols = R"(
<symbol name="REG">
<pin name="IN" x="0" y="0" length="short"/>
<pin name="GND" x="0" y="-5" length="short" visible="pad"/>
<pin name="OUT" x="9" y="0" length="short" visible="pin" rot="R180"/>
<pin name="ADJ" x="9" y="-5" length="short" visible="off" rot="R180"/>
</symbol>
<symbol name="JACK"><pin name="T" x="0" y="0" visible="off"/><pin name="R" x="0" y="2" visible="pin"/>
<pin name="S" x="0" y="4" visible="off"/></symbol>
<symbol name="BARE"><pin name="1" x="0" y="0" visible="off"/><pin name="2" x="0" y="2" visible="off"/></symbol>
)";
  std::string devicesets;
  // Builds one set per symbol, each with gate G and an unnamed SO14 device. The pin on pad 1 is
  // picked by the name's first letter: 1 for BARE, T for JACK, IN for REG.
  for (const char* name : {"REG", "JACK", "BARE"})
    devicesets += std::string("<deviceset name=\"") + name + "\"><gates><gate name=\"G\" symbol=\"" +
                  name + "\" x=\"0\" y=\"0\"/></gates><devices><device name=\"\" package=\"SO14\">"
                  "<connects><connect gate=\"G\" pin=\"" + (name[0] == 'B' ? "1" : name[0] == 'J' ? "T" : "IN") +
                  "\" pad=\"1\"/></connects></device></devices></deviceset>";
  Library lib = read(eagle_library(kPackages, symbols, devicesets));
  ASSERT_EQ(lib.symbols.size(), 3u);
  struct Case {
    const char* part;
    bool names, numbers;           // shown for the symbol
    std::vector<bool> pin_names, pin_numbers;
  } cases[] = {
      // The symbol shows what any pin shows; each pin hides the rest.
      {"REG", true, true, {true, false, true, false}, {true, true, false, false}},
      // Only one pin shows a name: the others' names hide by pin.
      {"JACK", true, false, {false, true, false}, {false, false, false}},
      {"BARE", false, false, {false, false}, {false, false}},
  };
  // lib.symbols follows the order in which the sets were built above, so symbol i matches case i.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Symbol& sym = lib.symbols[i];
    SCOPED_TRACE(c.part);
    EXPECT_EQ(sym.source_name, c.part);
    EXPECT_EQ(sym.pin_names_visible, c.names);
    EXPECT_EQ(sym.pin_numbers_visible, c.numbers);
    ASSERT_EQ(sym.pins.size(), c.pin_names.size());
    for (std::size_t p = 0; p < sym.pins.size(); ++p) {
      SCOPED_TRACE(sym.pins[p].name);
      EXPECT_EQ(sym.pins[p].name_visible, c.pin_names[p]);
      EXPECT_EQ(sym.pins[p].number_visible, c.pin_numbers[p]);
    }
    // What KiCad draws matches EAGLE pin by pin: nothing left to report.
    EXPECT_FALSE(find_note(sym.log.notes, "pin", "in EAGLE"));
  }
}

// Checks a frame's borders, ticks and row and column labels, and how placeholder texts in a frame
// symbol fill sheet fields.
TEST(Devices, DrawingFramesKeepTheirFieldsAndSheetTexts) {
  const char* symbols = R"(
<symbol name="A4">
<frame x1="0" y1="0" x2="90" y2="60" columns="3" rows="-2" layer="94" border-right="no"/>
<text x="60" y="10" size="2.54" layer="94">&gt;DRAWING_NAME</text>
<text x="60" y="5" size="2.54" layer="94">&gt;SHEET</text>
<text x="70" y="5" size="2.54" layer="94">&gt;LAST_DATE_TIME</text>
<text x="5" y="5" size="2.54" layer="94">&gt;AUTHOR</text>
<text x="40" y="5" size="2.54" layer="94">&gt;NAME</text>
<text x="40" y="8" size="2.54" layer="94">&gt;NAME</text>
</symbol>
)";
  const char* devicesets = R"(<deviceset name="A4" prefix="FRAME"><gates><gate name="G$1" symbol="A4" x="0" y="0"/></gates>
<devices><device name=""/></devices></deviceset>)";
  Library lib = read(eagle_library("", symbols, devicesets));
  ASSERT_EQ(lib.symbols.size(), 1u);
  const Symbol& sym = lib.symbols[0];
  // Outer and inner border, then the ticks between fields: two columns
  // apart at the top and bottom, one row apart on the left only.
  ASSERT_EQ(sym.graphics.size(), 2u + 2 * 2 + 1);
  // The outer border spans the whole frame, out to 90,60.
  EXPECT_EQ(std::get<Rect>(sym.graphics[0].graphic.shape).b, (Point{90, 60}));
  const Rect inner = std::get<Rect>(sym.graphics[1].graphic.shape);
  // Bands are 3.81 wide, so the inner border starts one band in from the left and the bottom.
  EXPECT_EQ(inner.a, (Point{3.81, 3.81}));
  EXPECT_EQ(inner.b, (Point{90, 60 - 3.81}));  // no band on the right
  // Labels are the one-character texts with no fill, which sets them apart from the placeholder
  // texts.
  std::vector<std::pair<std::string, Point>> labels;
  for (const SymbolText& t : sym.texts)
    if (t.text.fill == TextFill::None && t.text.text.size() == 1)
      labels.emplace_back(t.text.text, t.text.at);
  // Labels centre in their band, 1.905 from the edge. Columns are 30 wide (90/3), so their centres
  // are 15, 45 and 75. Rows are 30 tall (60/2), giving centres 15 and 45.
  const double band = 3.81 / 2;
  const std::vector<std::pair<std::string, Point>> expected = {
      {"1", {15, band}}, {"1", {15, 60 - band}}, {"2", {45, band}},  {"2", {45, 60 - band}},
      {"3", {75, band}}, {"3", {75, 60 - band}},
      // Negative rows letter from the bottom: B on top.
      {"B", {band, 45}}, {"A", {band, 15}},
  };
  ASSERT_EQ(labels.size(), expected.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels[i].first, expected[i].first);
    EXPECT_NEAR(labels[i].second.x, expected[i].second.x, 1e-9);
    EXPECT_NEAR(labels[i].second.y, expected[i].second.y, 1e-9);
  }

  // Finds the fill of the text at an exact point; if there is none, it records a failure without
  // stopping the test.
  auto fill_of = [&](Point at) {
    for (const SymbolText& t : sym.texts)
      if (t.text.at == at) return t.text.fill;
    ADD_FAILURE() << "no text at " << at.x << ", " << at.y;
    return TextFill::None;
  };
  // DRAWING_NAME, SHEET and LAST_DATE_TIME map to the file name, sheet-of-count and date fills.
  EXPECT_EQ(fill_of({60, 10}), TextFill::FileName);
  EXPECT_EQ(fill_of({60, 5}), TextFill::SheetOfCount);
  EXPECT_EQ(fill_of({70, 5}), TextFill::Date);
  // The first >NAME places the field; a second one in the same symbol
  // shows the reference where it stands.
  EXPECT_EQ(sym.reference.at, (Point{40, 5}));
  // The second >NAME, 3 above the first, stays as a text filled with the reference.
  EXPECT_EQ(fill_of({40, 8}), TextFill::Reference);
  // An attribute the part does not have stays as written.
  EXPECT_EQ(fill_of({5, 5}), TextFill::None);
  // >AUTHOR is no attribute of the part, so it keeps its literal text and gets a note.
  EXPECT_TRUE(find_note(sym.log.notes, "text \">AUTHOR\"", "KiCad has no counterpart"));
  // A well-formed frame adds no note at all.
  EXPECT_FALSE(find_note(sym.log.notes, "frame", ""));

  // Counts beyond EAGLE's limits are held to them, so that a number cannot
  // make the drawing grow; a frame too small for its bands has none.
  const char* odd = R"(<symbol name="ODD">
<frame x1="0" y1="0" x2="500" y2="300" columns="500" rows="2.5" layer="94"/>
<frame x1="0" y1="0" x2="5" y2="5" columns="2" rows="2" layer="94"/></symbol>)";
  // Reuses lib for two frames. The first has out-of-range columns and fractional rows. The second
  // is 5 by 5, which two 3.81 bands (7.62 in all) cannot fit.
  lib = read(eagle_library("", odd, R"(<deviceset name="ODD"><gates><gate name="G" symbol="ODD" x="0" y="0"/></gates>
<devices><device name=""/></devices></deviceset>)"));
  ASSERT_EQ(lib.symbols.size(), 1u);
  const Symbol& o = lib.symbols[0];
  // 127 columns and 3 rows: two borders, ticks top and bottom, left and
  // right; then the small frame's outline alone.
  EXPECT_EQ(o.graphics.size(), 2u + 2 * 126 + 2 * 2 + 1);
  // There are labels for each of 127 columns at top and bottom and each of 3 rows at left and
  // right; the small frame adds none.
  EXPECT_EQ(o.texts.size(), 2u * 127 + 2 * 3);
  EXPECT_TRUE(find_note(o.log.notes, "frame",
                        "columns=\"500\" is not a whole number from -127 to 127; 127 used"));
  EXPECT_TRUE(find_note(o.log.notes, "frame", "rows=\"2.5\" is not a whole number"));
  // The second frame is named by its place, frame 2.
  EXPECT_TRUE(find_note(o.log.notes, "frame 2", "too small for its borders"));
}

// Checks a supply set with an empty prefix and two devices that have no package.
TEST(Devices, SupplySymbolsAndDevicesWithoutPackage) {
  const char* symbols = R"(
<symbol name="GND"><pin name="GND" x="0" y="0" visible="off" length="short" direction="sup" rot="R270"/>
<text x="-2" y="-5" size="1.778" layer="96">&gt;VALUE</text></symbol>
<symbol name="LOGO"><pin name="P@1" x="0" y="0" length="short"/><pin name="P@2" x="0" y="5" length="short" rot="R100"/>
<text x="0" y="10" size="2" layer="94">&gt;GATE</text><text x="0" y="12" size="2" layer="94">&gt;MPN</text></symbol>
)";
  const char* devicesets = R"(
<deviceset name="GND" prefix=""><gates><gate name="1" symbol="GND" x="0" y="0"/></gates>
<devices><device name=""><technologies><technology name=""/></technologies></device></devices></deviceset>
<deviceset name="LOGO"><gates><gate name="G$1" symbol="LOGO" x="0" y="0"/></gates>
<devices><device name=""><connects><connect gate="G$1" pin="P@1" pad="1"/></connects>
<technologies><technology name=""><attribute name="MPN" value="X1"/></technology></technologies></device></devices></deviceset>
)";
  Library lib = read(eagle_library("", symbols, devicesets));
  ASSERT_EQ(lib.symbols.size(), 2u);
  const Symbol& gnd = lib.symbols[0];
  // The supply set becomes a power symbol, and its empty prefix gives way to a hidden #PWR
  // reference.
  EXPECT_TRUE(gnd.power);
  EXPECT_EQ(gnd.reference.value, "#PWR");
  EXPECT_FALSE(gnd.reference.visible);
  // The value is the set name, shown where the >VALUE text stands.
  EXPECT_EQ(gnd.value.value, "GND");
  EXPECT_TRUE(gnd.value.visible);
  ASSERT_EQ(gnd.pins.size(), 1u);
  // With no package, the pin name serves as its number.
  EXPECT_EQ(gnd.pins[0].number, "GND");
  // direction="sup" maps to a power input.
  EXPECT_EQ(gnd.pins[0].type, PinType::PowerIn);
  EXPECT_FALSE(gnd.pin_names_visible);
  EXPECT_FALSE(gnd.pin_numbers_visible);
  // Without a package there is no footprint name.
  EXPECT_TRUE(gnd.footprint.name.empty());

  const Symbol& logo = lib.symbols[1];
  EXPECT_FALSE(logo.power);
  EXPECT_EQ(logo.reference.value, "U");  // EAGLE's own default for parts without a prefix
  // Without a package the pins keep their EAGLE names as numbers; the
  // "@" suffix only disappears from the shown name.
  ASSERT_EQ(logo.pins.size(), 2u);
  // The shown name drops "@2" but the number keeps it, so P@1 and P@2 stay distinct.
  EXPECT_EQ(logo.pins[1].name, "P");
  EXPECT_EQ(logo.pins[1].number, "P@2");
  // R100 is not a multiple of 90, so the pin turns to 90 with a note.
  EXPECT_EQ(logo.pins[1].angle, 90);
  EXPECT_TRUE(find_note(logo.log.notes, "pin \"P@2\"", "turned to the nearest"));
  EXPECT_TRUE(logo.pin_names_visible);
  EXPECT_FALSE(logo.pin_numbers_visible);
  // A device with connects but no package gets one note on its connects.
  EXPECT_TRUE(find_note(logo.log.notes, "connects", "the device has no package"));
  // >MPN shows the attribute; >GATE is a text showing the unit.
  ASSERT_EQ(logo.fields.size(), 1u);
  // MPN shows where >MPN stands, at 0,12.
  EXPECT_TRUE(logo.fields[0].visible);
  EXPECT_EQ(logo.fields[0].at, (Point{0, 12}));
  ASSERT_EQ(logo.texts.size(), 1u);
  // >GATE becomes a text filled with the unit and adds no note.
  EXPECT_EQ(logo.texts[0].text.fill, TextFill::Unit);
  EXPECT_FALSE(find_note(logo.log.notes, "text \">GATE\"", ""));
}

// Checks that packages and symbols are found by exact name, then regardless of letter case, and
// what happens when a package is missing.
TEST(Devices, PackagesAndSymbolsAreFoundByNameThenByLetterCase) {
  const char* devicesets = R"(
<deviceset name="X" prefix="U"><gates><gate name="G" symbol="nand" x="0" y="0"/></gates><devices>
<device name="-A" package="so14"><connects><connect gate="G" pin="A" pad="1"/></connects></device>
<device name="-B" package="QFN99"><connects><connect gate="G" pin="A" pad="1"/></connects></device>
</devices></deviceset>
)";
  Library lib = read(eagle_library(kPackages, kSymbols, devicesets));
  ASSERT_EQ(lib.symbols.size(), 2u);
  // The set name has no ? or *, so the device name is appended: X plus -A.
  EXPECT_EQ(lib.symbols[0].source_name, "X-A");
  // so14 resolves to SO14, with a note naming the spelling found.
  EXPECT_EQ(lib.symbols[0].footprint.name, "SO14");
  EXPECT_TRUE(lib.symbols[0].footprint.internal);
  EXPECT_TRUE(find_note(lib.symbols[0].log.notes, "device \"-A\"", "found as \"SO14\""));
  EXPECT_TRUE(
      find_note(lib.symbols[0].log.notes, "gate \"G\"", "symbol \"nand\" found as \"NAND\""));
  // A missing package keeps its name, without a library behind it.
  EXPECT_EQ(lib.symbols[1].footprint.name, "QFN99");
  // QFN99 keeps its name but is not marked internal.
  EXPECT_FALSE(lib.symbols[1].footprint.internal);
  // Pad names still number the pins when the package is missing.
  EXPECT_EQ(lib.symbols[1].pins.at(0).number, "1");
  EXPECT_TRUE(find_note(lib.symbols[1].log.notes, "device \"-B\"", "is not in the library"));
  // Without technologies a device still makes its symbol.
  EXPECT_EQ(lib.symbols[0].log.source_items.count("technology"), 0u);
}

// A device set without gates or devices holds nothing EAGLE could place:
// a library note. One whose gates all miss their symbols is broken: its
// parts are failures.
TEST(Devices, EmptyAndBrokenDeviceSets) {
  const char* devicesets = R"(
<deviceset name="EMPTY"><gates></gates><devices><device name=""/></devices></deviceset>
<deviceset name="LOST"><gates><gate name="G" symbol="NOWHERE" x="0" y="0"/></gates>
<devices><device name="1"/><device name="2"/></devices></deviceset>
<deviceset name="BARE"><gates><gate name="G" symbol="NAND" x="0" y="0"/></gates></deviceset>
)";
  Library lib = read(eagle_library(kPackages, kSymbols, devicesets));
  // None of the three sets makes a symbol.
  EXPECT_TRUE(lib.symbols.empty());
  // Only LOST fails, once per device, and its names append the device names 1 and 2.
  ASSERT_EQ(lib.failures.size(), 2u);
  EXPECT_EQ(lib.failures[0].source_name, "LOST1");
  EXPECT_EQ(lib.failures[1].source_name, "LOST2");
  EXPECT_EQ(lib.failures[1].reason, "no gate of the device set has a symbol in the library");
  EXPECT_EQ(lib.failures[1].kind, "symbol");
  // EMPTY and BARE only add library-wide notes.
  EXPECT_TRUE(find_note(lib.notes, "device set \"EMPTY\"", "no gate: there is no symbol"));
  EXPECT_TRUE(find_note(lib.notes, "device set \"BARE\"", "no device (package variant)"));
  // All three sets are counted, whether or not they converted.
  EXPECT_EQ(lib.source_items.at("deviceset"), 3u);
}

// Checks duplicate and case-only package name clashes, an unknown element and an unnamed package.
TEST(Library, PackageNamesThatClash) {
  // Among them an element that is no package and one without a name: the
  // packages keep their places whether converted on one thread or several.
  const char* packages = R"(
<package name="A"><smd name="1" x="0" y="0" dx="1" dy="1" layer="1"/></package>
<unknown/>
<package name="A"><smd name="1" x="0" y="0" dx="1" dy="1" layer="1"/><smd name="2" x="1" y="0" dx="1" dy="1" layer="1"/></package>
<package name="a"><smd name="1" x="0" y="0" dx="1" dy="1" layer="1"/></package>
<package><smd name="1" x="0" y="0" dx="1" dy="1" layer="1"/></package>
)";
  const char* devicesets = R"(
<deviceset name="D"><gates><gate name="G" symbol="NAND" x="0" y="0"/></gates><devices>
<device name="" package="A"><connects><connect gate="G" pin="A" pad="1"/></connects></device>
</devices></deviceset>
)";
  // The outcome must be identical with one worker and with four.
  for (unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    // This local read hides fixture::read inside the loop; the call passes the worker count
    // directly.
    pinmorph::Result<Library> read =
        eagle::read_eagle_library(eagle_library(packages, kSymbols, devicesets), workers);
    ASSERT_TRUE(read.ok());
    Library& lib = *read;
    // Both packages named A and the one named a become footprints. The unnamed package is the
    // single failure, and <unknown> adds only a note.
    ASSERT_EQ(lib.footprints.size(), 3u);
    // The second A, with two pads, keeps index 1.
    EXPECT_EQ(lib.footprints[1].pads.size(), 2u);
    ASSERT_EQ(lib.failures.size(), 1u);
    EXPECT_EQ(lib.failures[0].kind, "footprint");
    EXPECT_TRUE(find_note(lib.footprints[1].log.notes, "package", "devices use the first"));
    EXPECT_TRUE(find_note(lib.notes, "package \"A\"", "two packages share this name"));
    EXPECT_TRUE(find_note(lib.notes, "package \"a\"", "only in letter case"));
    EXPECT_TRUE(find_note(lib.notes, "<unknown> in the packages", "unknown element"));
    // Every footprint gets a file name of its own; the device keeps the first.
    assign_names(lib, "lib");
    // Names are given by position: the second A becomes A_2, and a, which differs from A only in
    // case, becomes a_3. The device keeps the first A, in library lib.
    EXPECT_EQ(lib.footprints[0].name, "A");
    EXPECT_EQ(lib.footprints[1].name, "A_2");
    EXPECT_EQ(lib.footprints[2].name, "a_3");
    EXPECT_EQ(lib.symbols.at(0).footprint.name, "A");
    EXPECT_EQ(lib.symbols.at(0).footprint.library, "lib");
  }
}

// One symbol per device and technology repeats the symbols' drawings: a
// small file naming a big symbol in many devices would ask for a model far
// beyond its size. The devices past a budget become failures.
TEST(Devices, RepetitionBeyondTheBudgetIsRefused) {
  // BIG has 2000 pins, at y from 0 to 1999.
  std::string symbol = "<symbol name=\"BIG\">";
  for (int i = 0; i < 2000; ++i)
    symbol += "<pin name=\"P" + std::to_string(i) + "\" x=\"0\" y=\"" + std::to_string(i) + "\"/>";
  symbol += "</symbol>";
  std::string devicesets =
      "<deviceset name=\"D?\"><gates><gate name=\"G\" symbol=\"BIG\" x=\"0\" "
      "y=\"0\"/></gates><devices>";
  // 400 devices on the one gate would give 400 parts of 2000 pins each, 800000 pins if every part
  // were made.
  for (int i = 0; i < 400; ++i) devicesets += "<device name=\"" + std::to_string(i) + "\"/>";
  devicesets += "</devices></deviceset>";
  const std::string xml = eagle_library("", symbol, devicesets);
  Library lib = read(xml);
  // Every device ends as either a symbol or a failure.
  EXPECT_EQ(lib.symbols.size() + lib.failures.size(), 400u);
  EXPECT_GT(lib.symbols.size(), 50u);
  ASSERT_FALSE(lib.failures.empty());
  // The budget runs out before the last device, whose name is D? with ? set to 399.
  EXPECT_EQ(lib.failures.back().source_name, "D399");
  EXPECT_NE(lib.failures.back().reason.find("far more memory"), std::string::npos);
  std::size_t pins = 0;
  for (const Symbol& s : lib.symbols) pins += s.pins.size();
  // Bounds the pins kept: at 100 bytes each, they must stay under 16 MiB plus 16 times the file
  // size plus 4000000. For example, 100 symbols of 2000 pins give 200000 pins, or 20000000 on the
  // left.
  EXPECT_LT(pins * 100, (std::size_t{16} << 20) + 16 * xml.size() + 4000000);
}

// What reading a library made, in one text: its parts with their pins and
// notes, its failures and its notes.
std::string outline_of(const Library& lib) {
  // Notes with a gap code have an empty reason, so only their item shows here.
  std::string out;
  for (const Symbol& s : lib.symbols) {
    out += "symbol " + s.source_name + " " + std::to_string(s.pins.size()) + " pins\n";
    for (const Note& n : s.log.notes) out += "  note " + n.item + ": " + n.reason + "\n";
  }
  for (const Failure& f : lib.failures) out += "failure " + f.source_name + ": " + f.reason + "\n";
  for (const Note& n : lib.notes) out += "note " + n.item + ": " + n.reason + "\n";
  return out;
}

// Device sets are read ahead on several threads, each on a budget of its
// own, and taken in the file's order: the library is the same as read on
// one thread, also where the budget runs out part of the way through.
TEST(Library, DeviceSetsReadTheSameOnAnyNumberOfThreads) {
  // The same 2000-pin symbol as in the budget test.
  std::string big = "<symbol name=\"BIG\">";
  for (int i = 0; i < 2000; ++i)
    big += "<pin name=\"P" + std::to_string(i) + "\" x=\"0\" y=\"" + std::to_string(i) + "\"/>";
  big += "</symbol>";
  std::string repeated;  // three device sets of 150 devices showing BIG
  for (int set = 0; set < 3; ++set) {
    repeated += "<deviceset name=\"D" + std::to_string(set) +
                "?\"><gates><gate name=\"G\" symbol=\"BIG\" x=\"0\" y=\"0\"/></gates><devices>";
    // 150 devices per set, 450 in all across the three sets.
    for (int i = 0; i < 150; ++i) repeated += "<device name=\"" + std::to_string(i) + "\"/>";
    repeated += "</devices></deviceset>";
  }
  // Mixes a converting set with two technologies, two sets without gates, a lost symbol, a set
  // without devices and an element that is no device set.
  const char* mixed = R"(
<deviceset name="EMPTY"><gates></gates><devices><device name=""/></devices></deviceset>
<deviceset name="74*00?" prefix="IC"><gates><gate name="A" symbol="NAND" x="0" y="0"/></gates>
<devices><device name="N" package="DIL14"><connects><connect gate="A" pin="A" pad="1"/></connects>
<technologies><technology name="LS"/><technology name="HC"/></technologies></device></devices></deviceset>
<nodeviceset/>
<deviceset name="LOST"><gates><gate name="G" symbol="NOWHERE" x="0" y="0"/></gates>
<devices><device name="1"/></devices></deviceset>
<deviceset name="BARE"><gates><gate name="G" symbol="NAND" x="0" y="0"/></gates></deviceset>
<deviceset name="EMPTY2"><gates></gates><devices><device name=""/></devices></deviceset>
)";
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"a budget spent inside the second of three device sets",
       eagle_library("", big, repeated)},
      {"thousands of small parts past the budget", testsupport::eagle_many_small_parts(600, 10)},
      {"device sets that convert, fail and only make notes", eagle_library(kPackages, kSymbols, mixed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same bytes are read with one worker and with four.
    pinmorph::Result<Library> one = eagle::read_eagle_library(c.file, 1);
    pinmorph::Result<Library> four = eagle::read_eagle_library(c.file, 4);
    ASSERT_TRUE(one.ok() && four.ok());
    // The outline lists symbols, notes and failures in order, so any difference in order or in
    // where the budget cuts off shows up.
    EXPECT_EQ(outline_of(*one), outline_of(*four));
    // Each case converts at least one part.
    EXPECT_FALSE(one->symbols.empty());
  }
}

}  // namespace
