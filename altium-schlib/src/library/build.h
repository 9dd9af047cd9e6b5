// What the conversion of one component shares between its parts (pins,
// graphics, texts, implementations): the records, the symbol being built,
// and the bookkeeping of what was left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fonts.h"
#include "pin_extras.h"
#include "pinmorph/parts/model.h"
#include "pinmorph/altium/records.h"
#include "properties.h"

namespace altium_schlib::detail {

namespace parts = pinmorph::parts;
using pinmorph::altium::kSchBinaryRecord;
using pinmorph::altium::kSchTextRecord;
using pinmorph::altium::SchRecord;
using pinmorph::altium::SchRecordStream;

// Record kinds (the RECORD property of text records; the leading u32 of
// binary ones).
enum RecordKind : std::int64_t {
  kComponent = 1,
  kPin = 2,
  kIeeeSymbol = 3,
  kLabel = 4,
  kBezier = 5,
  kPolyline = 6,
  kPolygon = 7,
  kEllipse = 8,
  kPieChart = 9,
  kRoundRectangle = 10,
  kEllipticalArc = 11,
  kArc = 12,
  kLine = 13,
  kRectangle = 14,
  kTextFrame = 28,
  kImage = 30,
  kDesignator = 34,
  kParameter = 41,
  kImplementationList = 44,
  kImplementation = 45,
  kMapDefinerList = 46,
  kMapDefiner = 47,
  kImplementationParameters = 48,
  kNote = 209,
};

// One record of the Data stream, with its properties when it is a text one.
// The component's items are kept without their properties (a stream of
// tiny records would otherwise need many times its size); each is parsed
// when it is converted.
struct Item {
  const SchRecord* record = nullptr;
  std::int64_t kind = -1;  // -1 when the record names none
  Properties props;        // text records only, when parsed
};

// The record's kind: the RECORD property of a text record, the leading u32
// of a binary one; -1 when it has none.
std::int64_t record_kind(const SchRecord& r);
// The properties of a text record; none for a binary one.
Properties properties_of(const SchRecord& r);

// A parameter of the component, kept until all are known, since one may
// name another ("=Value").
struct Parameter {
  std::size_t record = 0;
  std::string name;
  std::string text;
  parts::Field field;  // placement and style; name and value set later
};

// What a pin's designator is connected to in the footprint, when the
// component maps pins to pads other than by equal names.
struct PadMap {
  std::string footprint;
  std::map<std::string, std::vector<std::string>> pads;  // designator -> pad names
};

struct Build {
  parts::Symbol& symbol;
  const Fonts& fonts;
  const PinExtras& extras;
  std::vector<Item> items;
  std::size_t component_record = 0;  // index of the component record
  int declared_units = 1;            // from PARTCOUNT
  std::vector<Parameter> parameters = {};
  std::optional<PadMap> pad_map = {};
  // Per pin of symbol.pins: whether the source shows its name and number.
  std::vector<bool> name_shown = {}, number_shown = {};
  std::map<std::size_t, std::size_t> pin_of_record = {};  // record index -> index in symbol.pins
  std::map<std::int64_t, std::size_t> other_display_modes = {};  // mode -> items left out
  // Parameters of models, by the record that owns them (an implementation or
  // its parameter list).
  std::map<std::size_t, std::size_t> model_parameters = {};
  // Notes listed one by one (note()); the rest are only counted.
  std::size_t note_allowance = 0;
  std::size_t notes_dropped = 0;
};

// The notes a component lists one by one: a few, and one more per 64 bytes
// of its Data stream, up to a few hundred. A record of 5 bytes can give a
// note that takes hundreds of bytes in the model and the report, so a
// fixed number per symbol would let many small components take many times
// the file's size.
std::size_t note_allowance(std::size_t data_size);

// Where an item goes: its unit and body style in the model.
struct Placement {
  int unit = 0;
  int body_style = 1;
};

// Adds a note; past the allowance they are only counted.
void note(Build& b, parts::Note note);
void left_out(Build& b, std::string item, std::string reason);
void approximated(Build& b, std::string item, std::string reason);
// Notes of what the output cannot hold, given as a gap and its figures.
void left_out(Build& b, std::string item, parts::Gap gap, parts::GapFigures figures = {});
void approximated(Build& b, std::string item, parts::Gap gap, parts::GapFigures figures = {});

// Counts a source item of `kind` ("pin", "line", "record 30 (image)").
void count(Build& b, const std::string& kind);

// "line (record 12)".
std::string describe(std::string_view kind, const Item& item);

// The unit (from OWNERPARTID) and body style (from OWNERPARTDISPLAYMODE) of
// an item; absent, with a note or a count, when the model has no place for
// it.
std::optional<Placement> place(Build& b, std::int64_t owner_part, std::int64_t display_mode,
                               const std::string& item);
std::optional<Placement> place(Build& b, Fields& f, const std::string& item);

// These read properties that only change the look; what does not read is
// added to f.cosmetic and the default taken.
// Line width (LINEWIDTH: smallest, small, medium, large) in mm.
double line_width(Fields& f);
// The fill of a closed shape from ISSOLID and AREACOLOR.
parts::Fill fill(Fields& f);
// Text style from FONTID, ORIENTATION, JUSTIFICATION and ISMIRRORED.
parts::TextStyle text_style(const Build& b, Fields& f);

// Notes the cosmetic problems of an item that was converted.
void note_cosmetic(Build& b, const Fields& f, const std::string& item);

// A number for notes: shortest form of the value rounded to 1e-4.
std::string num(double v);

}  // namespace altium_schlib::detail
