// Pins: the binary record and the text record, their per-pin side streams,
// and what the model cannot express.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace schlib_library_test {
namespace {

using testsupport::cfb_stream;

// The low two bits of conglomerate give the orientation (0x18..0x1B). 0x04 marks the pin hidden
// (0x1C). One unit is 0.254 mm. For example, case one points right from x=10 with length 20, so
// the outer end is at 30 units = 7.62 mm, and the angle 180 points back left. Case four points
// down from (5,-5) with length 10, giving (1.27,-3.81) and angle 90.
TEST(Pins, PlacesTheConnectionPointAtTheOuterEnd) {
  // The record's location is where the pin leaves the body; orientation
  // 0..3 is right, up, left, down; the model's angle points back inwards.
  struct Case {
    std::uint8_t conglomerate;
    std::int16_t x, y, length;
    const char* want;
  } cases[] = {
      {0x18, 10, 0, 20, "pin 1 'A' at (7.62,0) a180 len5.08 passive line u1/1"},
      {0x19, 0, 10, 10, "pin 1 'A' at (0,5.08) a270 len2.54 passive line u1/1"},
      {0x1A, -10, 0, 30, "pin 1 'A' at (-10.16,0) a0 len7.62 passive line u1/1"},
      {0x1B, 5, -5, 10, "pin 1 'A' at (1.27,-3.81) a90 len2.54 passive line u1/1"},
      {0x18, 0, 0, 0, "pin 1 'A' at (0,0) a180 len0 passive line u1/1"},
      // A negative length points the other way.
      {0x18, 0, 0, -10, "pin 1 'A' at (-2.54,0) a0 len2.54 passive line u1/1"},
      {0x1C, 0, 0, 10, "pin 1 'A' at (2.54,0) a180 len2.54 passive line hidden u1/1"},
  };
  for (const auto& c : cases) {
    parts::Symbol s = symbol_of(
        binary_pin({.conglomerate = c.conglomerate, .length = c.length, .x = c.x, .y = c.y}));
    ASSERT_EQ(s.pins.size(), 1u);
    EXPECT_EQ(show(s.pins[0]), c.want);
  }
}

// Electrical codes 0..7 map in order to the names in want. Any known code leaves no note.
TEST(Pins, ElectricalTypes) {
  const char* want[] = {"input",          "bidirectional", "output",       "open_collector",
                        "passive",        "tri_state",     "open_emitter", "power_in"};
  for (std::uint8_t e = 0; e < 8; ++e) {
    parts::Symbol s = symbol_of(binary_pin({.electrical = e}));
    // The spaces around the name ensure the whole type word is matched in the shown pin, not just
    // part of another word.
    EXPECT_NE(show(s.pins.at(0)).find(std::string(" ") + want[e] + " "), std::string::npos)
        << int(e) << ": " << show(s.pins[0]);
    EXPECT_TRUE(s.log.notes.empty());
  }
  // Code 9 is outside the known range. The pin becomes Unspecified and gets a note quoting the raw
  // code.
  parts::Symbol s = symbol_of(binary_pin({.electrical = 9}));
  EXPECT_EQ(s.pins.at(0).type, parts::PinType::Unspecified);
  EXPECT_EQ(notes(s), std::vector<std::string>{
                          "~ pin 1 (A): electrical type 9 is unknown; unspecified"});
}

// Each case sets the inner and outer edge symbols and the inner and outer IEEE symbols (all 0
// means none). The cases show which combinations become a KiCad shape. Clock plus an active-low
// output keeps OutputLow and drops the clock with a note. Symbols with no KiCad shape leave a
// plain line and a note. Codes with no known name, such as 200, are quoted as numbers.
TEST(Pins, EdgeSymbolsBecomeShapesOrNotes) {
  struct Case {
    std::uint8_t inner_edge, outer_edge, inner, outer;
    parts::PinShape shape;
    const char* note;  // "" for none
  } cases[] = {
      {0, 0, 0, 0, parts::PinShape::Line, ""},
      {0, 1, 0, 0, parts::PinShape::Inverted, ""},
      {3, 0, 0, 0, parts::PinShape::Clock, ""},
      {3, 1, 0, 0, parts::PinShape::InvertedClock, ""},
      {0, 4, 0, 0, parts::PinShape::InputLow, ""},
      {3, 4, 0, 0, parts::PinShape::ClockLow, ""},
      {0, 17, 0, 0, parts::PinShape::OutputLow, ""},
      {3, 17, 0, 0, parts::PinShape::OutputLow,
       "~ pin 1 (A): clock left out: KiCad has no clock with an active-low output"},
      {0, 0, 0, 6, parts::PinShape::NonLogic, ""},
      {0, 0, 13, 0, parts::PinShape::Line,
       "~ pin 1 (A): IEEE symbol \"Schmitt\" beside the pin left out: KiCad has no such pin shape"},
      {0, 0, 0, 33, parts::PinShape::Line,
       "~ pin 1 (A): IEEE symbol \"left-right signal flow\" beside the pin left out: KiCad has "
       "no such pin shape"},
      {0, 9, 0, 0, parts::PinShape::Line,
       "~ pin 1 (A): outer edge symbol \"open collector\" left out: KiCad has no such pin shape"},
      {7, 0, 0, 0, parts::PinShape::Line,
       "~ pin 1 (A): inner edge symbol \"shift right\" left out: KiCad has no such pin shape"},
      {0, 200, 0, 0, parts::PinShape::Line,
       "~ pin 1 (A): outer edge symbol 200 left out: KiCad has no such pin shape"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.inner_edge) << "/" << int(c.outer_edge) << "/"
                                      << int(c.inner) << "/" << int(c.outer));
    parts::Symbol s = symbol_of(binary_pin(
        {.inner_edge = c.inner_edge, .outer_edge = c.outer_edge, .inner = c.inner, .outer = c.outer}));
    EXPECT_EQ(s.pins.at(0).shape, c.shape);
    // An empty note in the table means the pin must produce no notes at all.
    EXPECT_EQ(notes(s), std::string(c.note).empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.note});
  }
}

// Only pins that have a name and are not hidden count toward name visibility. That is A, B and C:
// two show the name, so names are shown and C is noted. For numbers, A, B, C and D count: only A
// shows its number, so numbers are hidden and A is noted. E is hidden, so it counts for neither.
TEST(Pins, NameAndNumberVisibilityFollowMostPins) {
  // Conglomerate 0x08 shows the name, 0x10 the number.
  parts::Symbol s = symbol_of(concat({
      binary_pin({.conglomerate = 0x18, .name = "A", .designator = "1"}),
      binary_pin({.conglomerate = 0x08, .name = "B", .designator = "2"}),
      binary_pin({.conglomerate = 0x00, .name = "C", .designator = "3"}),
      binary_pin({.conglomerate = 0x00, .name = "", .designator = "4"}),  // no name, no say
      binary_pin({.conglomerate = 0x04, .name = "E", .designator = "5"}),  // hidden, no say
  }));
  EXPECT_TRUE(s.pin_names_visible);
  EXPECT_FALSE(s.pin_numbers_visible);
  EXPECT_EQ(notes(s), (std::vector<std::string>{
                          "~ names of pins 3: hidden in the source, but the symbol shows them: "
                          "KiCad shows names for all pins of a symbol or for none",
                          "~ numbers of pins 1: shown in the source, but the symbol hides them: "
                          "KiCad shows numbers for all pins of a symbol or for none",
                      }));
}

// A backslash after a character puts an overbar on that character and is removed. The bracket
// gives the barred range in bytes. For example, the two-byte Ü followed by a backslash gives
// [0,2). A backslash with nothing to bar before it, or a second backslash, adds no character.
TEST(Pins, OverbarsFromBackslashes) {
  struct Case {
    const char* source;
    const char* want;
  } cases[] = {
      {"RESET", "'RESET'"},
      {"R\\S\\T\\", "'RST'[0,3)"},
      {"\\R\\S\\T\\", "'RST'[0,3)"},  // a leading backslash bars nothing
      {"A/R\\S\\T\\", "'A/RST'[2,5)"},
      {"C\\S\\/D", "'CS/D'[0,2)"},
      {"A\\B\\C\\\\D", "'ABCD'[0,3)"},
      {"\xC3\x9C\\X", "'\xC3\x9CX'[0,2)"},  // a two-byte letter
      {"\\", "''"},
  };
  for (const auto& c : cases) {
    parts::Symbol s = symbol_of(binary_pin({.name = c.source}));
    const std::string pin = show(s.pins.at(0));
    // Offset 6 skips the "pin 1 " prefix. The slice runs up to " at ", leaving the quoted name and
    // any overbar range.
    EXPECT_EQ(pin.substr(6, pin.find(" at ") - 6), c.want) << c.source;
  }
}

// Side-stream keys are zero-based pin positions, so key "1" affects only the second pin. The first
// pin stays at 10+10 = 20 units (5.08 mm).
TEST(Pins, FractionsAndWideTextsFromSideStreams) {
  // Entries are keyed by the pin's position among the component's pins.
  const Bytes pins = concat({
      binary_pin({.length = 10, .x = 10, .name = "N", .designator = "1"}),
      binary_pin({.length = 10, .x = 10, .name = "?", .designator = "2"}),
  });
  const Bytes frac = pin_stream("PinFrac", {{"1", fraction_payload(50000, -25000, 100000)}});
  const Bytes wide = pin_stream(
      "PinWideText", {{"1", wide_text_payload("|DESC=x|NAME=", {0xA9, 0x03, 'z', 0})}});
  parts::Symbol s = symbol_of(pins, {cfb_stream("PinFrac", str(frac)), cfb_stream("PinWideText", str(wide))});
  ASSERT_EQ(s.pins.size(), 2u);
  EXPECT_EQ(show(s.pins[0]), "pin 1 'N' at (5.08,0) a180 len2.54 passive line u1/1");
  // x 10.5, y -0.25, length 11 units; the name in Greek from the wide text.
  EXPECT_EQ(show(s.pins[1]), "pin 2 '\xCE\xA9z' at (5.461,-0.0635) a180 len2.794 passive line u1/1");
  EXPECT_TRUE(s.log.notes.empty());
}

// The stream has three kinds of damage: a valid entry for pin 0, an entry whose key is not a pin
// position, an entry with a 2-byte payload, and one stray byte after the last record. Each damaged
// entry is noted and skipped, while valid entries still apply.
TEST(Pins, BrokenSideStreamEntriesAreNotedAndSkipped) {
  Bytes frac = pin_stream("PinFrac", {{"0", fraction_payload(50000, 0, 0)},
                                      {"x", fraction_payload(1, 1, 1)},
                                      {"1", Bytes{1, 2}}});
  frac.push_back(0x07);  // a stray byte after the last record
  parts::Symbol s = symbol_of(concat({binary_pin({.x = 10}), binary_pin({.x = 20})}),
                              {cfb_stream("PinFrac", str(frac))});
  // Pin 0's valid entry applies: x 10.5 plus length 10 gives 20.5 units = 5.207 mm.
  EXPECT_EQ(num(s.pins.at(0).at.x), "5.207");  // 10.5 + 10 units
  // Pin 1's entry is too short and is skipped. Its whole-unit position 20 + 10 gives 30 units =
  // 7.62 mm.
  EXPECT_EQ(num(s.pins.at(1).at.x), "7.62");
  const std::string per_pin = "~ per-pin data: ";
  const std::string keep = "; those pins keep whole-unit positions and code-page texts";
  EXPECT_EQ(notes(s), (std::vector<std::string>{
                          per_pin + "PinFrac: 1 bytes at offset " + std::to_string(frac.size() - 1) +
                              " are too few for a record header" + keep,
                          per_pin + "PinFrac record 2 names no pin" + keep,
                          per_pin + "PinFrac entry of pin 1 holds 2 bytes, not 12" + keep,
                      }));
}

// Text pin records are read by key. The second record shows that keys are matched regardless of
// case. An unparsable number becomes 0 with a note. Missing keys default to a pin pointing right,
// electrical type input and a plain line.
TEST(Pins, TextPinRecords) {
  parts::Symbol s = symbol_of(concat({
      text("|RECORD=2|OwnerPartId=1|Location.X=10|Location.X_Frac=50000|Location.Y=-20|"
           "PinLength=30|Electrical=2|PinConglomerate=63|Name=OUT|Designator=7|"
           "Symbol_OuterEdge=1"),
      text("|RECORD=2|OWNERPARTID=1|LOCATION.X=1q|PINLENGTH=10|NAME=X|DESIGNATOR=8"),
  }));
  ASSERT_EQ(s.pins.size(), 2u);
  // Conglomerate 63 has low bits 3 (down) and the 0x04 hidden flag set. The outer end is y =
  // -20-30 = -50 units = -12.7 mm, and x = 10 + 0.5 from Location.X_Frac = 2.667 mm. Electrical 2
  // is output, and outer edge 1 is inverted.
  EXPECT_EQ(show(s.pins[0]), "pin 7 'OUT' at (2.667,-12.7) a90 len7.62 output inverted hidden u1/1");
  EXPECT_EQ(show(s.pins[1]), "pin 8 'X' at (2.54,0) a180 len2.54 input line u1/1");
  EXPECT_EQ(notes(s)[0], "~ pin (record 2): LOCATION.X \"1q\" is not a number; read as 0");
}

// The body is cut at every length short of its full size. This shows how much of a pin survives at
// each point the record can end.
TEST(Pins, TruncatedBinaryRecordsConvertAsFarAsTheyRead) {
  const Bytes body = binary_pin_body({.x = 10, .name = "NM", .designator = "12"});
  // Byte 12 is the description's length; 13..21 the types, flags, length
  // and position; 22..25 the colour; then the name and the designator.
  for (std::size_t n = 0; n < body.size(); ++n) {
    SCOPED_TRACE(n);
    Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
    parts::Symbol s = symbol_of(raw_record(cut, 1));
    // From 32 bytes on, the name and designator have been read, so the cut leaves no trace. Every
    // shorter cut gives exactly one note.
    ASSERT_EQ(s.log.notes.size(), n >= 32 ? 0u : 1u) << testing::PrintToString(notes(s));
    if (n == 0) {
      // An empty record ends the stream.
      EXPECT_TRUE(s.pins.empty());
      // A zero-length record with more bytes after it stops the Data stream. The offset quoted is
      // where that empty record sits in the fixture's stream.
      EXPECT_EQ(notes(s)[0], "- records after record 1: the Data stream could not be read "
                             "further: an empty record at offset 45 is followed by further bytes");
    } else if (n < 4) {
      // Too short to say what it is.
      EXPECT_TRUE(s.pins.empty());
      // Fewer than 4 bytes cannot say what kind of record this is, so it is skipped as an unknown
      // record.
      EXPECT_EQ(notes(s)[0], "- binary record without a kind (record 1): a kind of record "
                             "this converter does not know");
    } else if (n < 22) {
      EXPECT_TRUE(s.pins.empty());
      EXPECT_EQ(notes(s)[0], "- pin (record 1): the binary pin record ends after " +
                                 std::to_string(n) + " bytes, before its position");
    } else if (n < 32) {
      // From byte 22 the position is read, so the pin converts at x=10 units (5.08 mm) with a note
      // that the record ended early.
      ASSERT_EQ(s.pins.size(), 1u);
      EXPECT_EQ(num(s.pins[0].at.x), "5.08");
      // Only the note's opening is compared, because the rest of the text changes with n.
      EXPECT_EQ(notes(s)[0].substr(0, 41), "~ pin (record 1): the binary pin record e");
    } else {
      EXPECT_EQ(show(s.pins.at(0)), "pin 12 'NM' at (5.08,0) a180 len2.54 passive line u1/1");
    }
  }
}

// PartCount=3 gives two real parts, as the note's "2 part(s)" shows. Owner part 0 becomes unit 0,
// shared by all units. Display modes 0 and 1 become body styles 1 and 2, and mode 2 is dropped.
// Part 4 raises the unit count to 4 with a note. Part 30000 is dropped.
TEST(Pins, PartsAndDisplayModes) {
  parts::Library lib = read(library({component(
      "P", concat({text("|RECORD=1|LibReference=P|PartCount=3|DisplayModeCount=3|"),
                   binary_pin({.owner_part = 0, .designator = "0"}),
                   binary_pin({.owner_part = 2, .designator = "2"}),
                   binary_pin({.owner_part = 2, .display_mode = 1, .designator = "2"}),
                   binary_pin({.owner_part = 2, .display_mode = 2, .designator = "2"}),
                   binary_pin({.owner_part = 4, .designator = "4"}),
                   binary_pin({.owner_part = 30000, .designator = "X"})}))}));
  const parts::Symbol& s = lib.symbols.at(0);
  std::vector<std::string> where;
  for (const parts::Pin& p : s.pins)
    where.push_back(p.number + " " + std::to_string(p.unit) + "/" + std::to_string(p.body_style));
  EXPECT_EQ(where, (std::vector<std::string>{"0 0/1", "2 2/1", "2 2/2", "4 4/1"}));
  EXPECT_EQ(s.unit_count, 4);
  EXPECT_TRUE(s.has_alternate_body_style);
  // The pin count in source_items includes the two dropped pins: 6 pins were read, but 4 were
  // kept.
  EXPECT_EQ(s.log.source_items.at("pin"), 6u);
  EXPECT_EQ(notes(s),
            (std::vector<std::string>{
                "~ pin 4 (A): it belongs to part 4 of a component of 2 part(s); units were added "
                "up to it",
                "- pin X (A): it belongs to part 30000, beyond any real component's part count",
                "- 1 item(s) of alternate display mode 2: KiCad has one alternate body style; "
                "only the first two display modes are kept",
            }));
}

// OwnerIndex ties each record to the record it belongs to: the map list to its implementation, and
// each map entry (RECORD=47) to the list. DesIntf names the pin's designator, and the DesImp
// values are the pads it maps to.
TEST(Pins, PinMapRenumbersPinsToTheirPads) {
  // Implementation 45 (record 4) owns map list 46 (record 5) holding 47s.
  parts::Symbol s = symbol_of(concat({
      binary_pin({.name = "G", .designator = "G"}),
      binary_pin({.name = "D", .designator = "D"}),
      binary_pin({.name = "S", .designator = "S"}),
      text("|RECORD=44"),
      text("|RECORD=45|OwnerIndex=4|ModelName=DPAK|ModelType=PCBLIB|IsCurrent=T|"
           "ModelDatafile0=C:\\libs\\Power.PcbLib"),
      text("|RECORD=46|OwnerIndex=5"),
      text("|RECORD=47|OwnerIndex=6|DesIntf=G|DesImpCount=1|DesImp0=1"),
      text("|RECORD=47|OwnerIndex=6|DesIntf=D|DesImpCount=2|DesImp0=2|DesImp1=4"),
      text("|RECORD=47|OwnerIndex=6|DesIntf=S|DesImpCount=1|DesImp0=S"),
  }));
  std::vector<std::string> numbers;
  for (const parts::Pin& p : s.pins) numbers.push_back(p.number + "=" + p.name);
  // G takes pad 1. D takes its first pad, 2. S maps to a pad also named S, so it keeps its number
  // and gets no renumbering note.
  EXPECT_EQ(numbers, (std::vector<std::string>{"1=G", "2=D", "S=S"}));
  EXPECT_EQ(s.footprint.name, "DPAK");
  EXPECT_EQ(s.footprint.library, "Power");
  EXPECT_FALSE(s.footprint.internal);
  // D's extra pad 4 is noted before its renumbering. Only renumbered pins and pins with extra pads
  // produce notes.
  EXPECT_EQ(notes(s), (std::vector<std::string>{
                          "~ pin G: numbered 1, the pad it is mapped to in footprint DPAK, since "
                          "KiCad connects pins to pads by number",
                          "~ pin D: also mapped to pad(s) 4 of footprint DPAK: KiCad connects a "
                          "pin to one pad",
                          "~ pin D: numbered 2, the pad it is mapped to in footprint DPAK, since "
                          "KiCad connects pins to pads by number",
                      }));
}

// The notes of a pin map name the feature KiCad lacks and carry the pads
// and footprint as values; the words are the KiCad module's.
TEST(Pins, PinMapNotesCarryPadsAndFootprint) {
  // The map entry gives D three pads. Pad 2 becomes its number, and pads 4 and 5 are the further
  // pads listed in the first note.
  parts::Symbol s = symbol_of(concat({
      binary_pin({.name = "D", .designator = "D"}),
      text("|RECORD=44"),
      text("|RECORD=45|OwnerIndex=2|ModelName=DPAK|ModelType=PCBLIB|IsCurrent=T"),
      text("|RECORD=46|OwnerIndex=3"),
      text("|RECORD=47|OwnerIndex=4|DesIntf=D|DesImpCount=3|DesImp0=2|DesImp1=4|DesImp2=5"),
  }));
  ASSERT_EQ(s.log.notes.size(), 2u);
  EXPECT_EQ(s.log.notes[0].gap, parts::Gap::PinToFurtherPads);
  EXPECT_TRUE(s.log.notes[0].figures ==
              (parts::GapFigures{.value = "4, 5", .second = "DPAK"}));
  EXPECT_EQ(s.log.notes[1].gap, parts::Gap::PinNumberedAfterPad);
  EXPECT_TRUE(s.log.notes[1].figures == (parts::GapFigures{.value = "2", .second = "DPAK"}));
  // Both notes leave reason empty. Their meaning is carried entirely by the gap and its figures.
  for (const parts::Note& n : s.log.notes) EXPECT_EQ(n.reason, "");
}

}  // namespace
}  // namespace schlib_library_test
