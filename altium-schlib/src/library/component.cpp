/*
 * Converts one component's Data stream into a Symbol. The stream is split into records, and each
 * is kept as an Item holding only its kind. The component record is found and read first, for the
 * name, description and unit count. Every other text record, and any binary pin, is then parsed in
 * turn and passed by kind to the converters, which all write into the shared Build. Implementation
 * records are skipped in that loop and read afterwards, and only then are pins and fields
 * finished. Notes past the allowance end up as one closing summary note.
 */
#include "component.h"

#include <algorithm>
#include <array>

#include "converters.h"

namespace altium_schlib::detail {

namespace {

// Only the kind is read here, so the loop can dispatch; properties stay empty until the record is
// converted. Each Item points into `stream.records`, which must outlive the items.
std::vector<Item> parse_items(const SchRecordStream& stream) {
  std::vector<Item> items;
  items.reserve(stream.records.size());
  for (const SchRecord& r : stream.records) items.push_back({&r, record_kind(r), {}});
  return items;
}

// The component record: the name, description, parts and display modes.
void read_header(Build& b, const Item& item, std::string_view storage) {
  Fields f{item.props, {}};
  parts::Symbol& s = b.symbol;
  s.source_name = text(f, "LIBREFERENCE");
  s.length_step = kSchMmPerFraction;
  // Without a library reference the storage's name is used, so the symbol is never left unnamed.
  if (s.source_name.empty()) {
    s.source_name = std::string(storage);
    approximated(b, "component", "it has no library reference; named after its storage");
  }
  s.description = text(f, "COMPONENTDESCRIPTION");
  // PARTCOUNT is one more than the number of parts.
  const std::int64_t parts = integer(f, "PARTCOUNT", 2) - 1;
  constexpr std::int64_t kMaxDeclaredUnits = 1024;
  // A count outside 1..1024 (PARTCOUNT 0 gives -1) leaves s.unit_count as it was, so
  // declared_units below takes that value instead.
  if (parts < 1 || parts > kMaxDeclaredUnits)
    approximated(b, "component", "part count " + std::to_string(parts) +
                                     " is not real; units follow the parts its items use");
  else
    s.unit_count = static_cast<int>(parts);
  b.declared_units = s.unit_count;
  for (const std::string& p : f.problems) approximated(b, "component", p);
}

// A negative kind means record_kind found no RECORD property; the same text is both counted and
// used in the note.
void unknown(Build& b, const Item& item) {
  const std::string kind =
      item.kind < 0 ? std::string("record without a kind") : "record " + std::to_string(item.kind);
  count(b, kind);
  left_out(b, describe(kind, item), "a kind of record this converter does not know");
}

// Reached only for binary records that are not pins; their kind is the leading u32.
void binary_unknown(Build& b, const Item& item) {
  const std::string kind = item.kind < 0 ? std::string("binary record without a kind")
                                         : "binary record " + std::to_string(item.kind);
  count(b, kind);
  left_out(b, describe(kind, item), "a kind of record this converter does not know");
}

// Counts a kind of record that has no counterpart and notes it.
void left_out_kind(Build& b, const Item& item, const std::string& counted, std::string_view shown,
                   std::string reason) {
  count(b, counted);
  left_out(b, describe(shown, item), std::move(reason));
}

void left_out_kind(Build& b, const Item& item, const std::string& counted, std::string_view shown,
                   parts::Gap gap, parts::GapFigures figures = {}) {
  count(b, counted);
  left_out(b, describe(shown, item), gap, std::move(figures));
}

// These kinds (44 to 48) are skipped by the main loop and handled by read_implementations.
bool is_implementation_record(std::int64_t kind) {
  switch (kind) {
    case kImplementationList: case kImplementation: case kMapDefinerList: case kMapDefiner:
    case kImplementationParameters:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The SYMBOL value indexes this table: 3 gives "clock" in quotes, while a negative value or one of
// 35 or more, such as 40, gives the bare number "40".
std::string ieee_symbol_name(std::int64_t symbol) {
  static constexpr std::array<std::string_view, 35> kNames = {
      "none", "dot", "right-left signal flow", "clock", "active low input",
      "analog signal in", "not logic connection", "shift right", "postponed output",
      "open collector", "HiZ", "high current", "pulse", "Schmitt", "delay", "group line",
      "group bin", "active low output", "pi", "greater or equal", "less or equal", "sigma",
      "open collector pull up", "open emitter", "open emitter pull up", "digital signal in",
      "and", "invertor", "or", "xor", "shift left", "input/output", "open circuit output",
      "left-right signal flow", "bidirectional signal flow",
  };
  if (symbol >= 0 && static_cast<std::uint64_t>(symbol) < kNames.size())
    return "\"" + std::string(kNames[static_cast<std::size_t>(symbol)]) + "\"";
  return std::to_string(symbol);
}

pinmorph::Result<parts::Symbol> convert_component(const ComponentStreams& in, const Fonts& fonts) {
  // When splitting stops early, `stopped` is set, and the records read before that point are still
  // converted.
  const SchRecordStream stream = pinmorph::altium::split_sch_records(in.data);
  parts::Symbol symbol;
  // `symbol` is local and referred to by `b`, then returned at the end; the note allowance grows
  // with the Data stream's size.
  Build b{.symbol = symbol, .fonts = fonts, .extras = in.extras, .items = parse_items(stream),
          .note_allowance = note_allowance(in.data.size())};
  // Only the first component record is the header; any later one is noted as left out in the loop.
  auto header = std::find_if(b.items.begin(), b.items.end(),
                             [](const Item& i) { return i.kind == kComponent; });
  if (header == b.items.end()) {
    std::string why = "its Data stream holds no component record among " +
                      std::to_string(b.items.size()) + " record(s)";
    if (stream.stopped) why += " (" + stream.stopped->message() + ")";
    return pinmorph::Error(why);
  }
  b.component_record = header->record->index;
  count(b, "component");
  // The header Item is rebuilt with parsed properties, since the stored items hold none.
  read_header(b, {header->record, header->kind, properties_of(*header->record)}, in.storage);
  if (stream.stopped)
    left_out(b, "records after record " + std::to_string(stream.records.size()),
             "the Data stream could not be read further: " + stream.stopped->message());
  // Incremented for every pin record, whether or not convert_pin keeps the pin, so ordinals stay
  // in step with the PinFrac and PinWideText entries.
  std::size_t pin_ordinal = 0;
  for (const Item& listed : b.items) {
    // Compared by address, because the header was already read above.
    if (&listed == &*header) continue;
    // Binary records are never parsed unless they are pins.
    if (listed.record->type != kSchTextRecord && listed.kind != kPin) {
      binary_unknown(b, listed);
      continue;
    }
    // Implementations and their lists are read after the loop, each as it
    // is needed (in some libraries a quarter of the records), not here.
    if (is_implementation_record(listed.kind)) continue;
    // Properties are parsed only here and live for one iteration, so one record's properties are
    // held at a time.
    const Item item{listed.record, listed.kind, properties_of(*listed.record)};
    switch (item.kind) {
      case kComponent:
        left_out_kind(b, item, "component", "component", "a second component record in one storage");
        break;
      case kPin:
        convert_pin(b, item, pin_ordinal++);
        break;
      case kLine: case kPolyline: case kPolygon: case kBezier: case kEllipse: case kArc:
      case kEllipticalArc: case kPieChart: case kRectangle: case kRoundRectangle:
        convert_graphic(b, item);
        break;
      case kLabel: case kTextFrame: case kNote:
        convert_text(b, item);
        break;
      case kDesignator:
        convert_designator(b, item);
        break;
      case kParameter:
        collect_parameter(b, item);
        break;
      case kIeeeSymbol: {
        Fields f{item.props, {}};
        left_out_kind(b, item, "record 3 (IEEE symbol)", "IEEE symbol", parts::Gap::IeeeSymbol,
                      {.value = ieee_symbol_name(integer(f, "SYMBOL"))});
        break;
      }
      case kImage:
        left_out_kind(b, item, "record 30 (image)", "image", parts::Gap::SymbolImage);
        break;
      default:
        unknown(b, item);
    }
  }
  // Implementations come first because finish_pins takes pad numbers from the pin map they yield;
  // finish_fields runs only once every parameter is collected.
  read_implementations(b);
  finish_pins(b);
  finish_fields(b);
  // One note per alternate display mode, giving how many items place() left out for it.
  for (const auto& [mode, n] : b.other_display_modes)
    left_out(b, std::to_string(n) + " item(s) of alternate display mode " + std::to_string(mode),
             parts::Gap::FurtherDisplayModes);
  if (b.notes_dropped > 0)
    symbol.log.notes.push_back({std::to_string(b.notes_dropped) + " further items",
                                "left out or approximated like the items noted above; "
                                "not listed one by one",
                                false});
  return symbol;
}

}  // namespace altium_schlib::detail
