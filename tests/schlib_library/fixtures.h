// Fixtures for the schematic library reader: records of a component's Data
// stream, per-pin side streams, whole libraries, and short printouts of the
// model to compare with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pinmorph/parts/model.h"
#include "support/cfb_writer.h"

namespace schlib_library_test {

using Bytes = std::vector<std::uint8_t>;
namespace parts = pinmorph::parts;

// A text record: "|KEY=value|..." and a NUL, behind a header of type 0.
Bytes text(std::string_view properties);
// A record of `type` holding `body` as is.
Bytes raw_record(const Bytes& body, std::uint8_t type);

// The binary pin record's fields (units of 10 mil).
struct BinaryPin {
  std::int16_t owner_part = 1;
  std::uint8_t display_mode = 0;
  std::uint8_t inner_edge = 0, outer_edge = 0, inner = 0, outer = 0;
  std::string description = "";
  std::uint8_t electrical = 4;     // passive
  std::uint8_t conglomerate = 0x18;  // right, name and number shown
  std::int16_t length = 10, x = 0, y = 0;
  std::string name = "A", designator = "1";
};
Bytes binary_pin_body(const BinaryPin& pin);
Bytes binary_pin(const BinaryPin& pin);

Bytes concat(std::initializer_list<Bytes> parts);
std::string str(const Bytes& b);

// A per-pin stream ("PinFrac", "PinWideText"): its header record, then per
// entry the pin's position and the zlib-compressed payload.
Bytes pin_stream(std::string_view header, const std::vector<std::pair<std::string, Bytes>>& entries);
Bytes fraction_payload(std::int32_t x, std::int32_t y, std::int32_t length);
// A u32 byte count and the UTF-16LE text (ASCII `text` widened, plus any
// raw UTF-16LE bytes in `extra`).
Bytes wide_text_payload(std::string_view text, const Bytes& extra = {});

// A component storage holding `data` as its Data stream, and further streams.
testsupport::CfbNode component(const std::string& storage, const Bytes& data,
                               std::vector<testsupport::CfbNode> streams = {});
// A library file: the storages and a FileHeader stream of `header` properties.
std::vector<std::uint8_t> library(std::vector<testsupport::CfbNode> storages,
                                  std::string_view header = "|HEADER=Protel for Windows - "
                                                            "Schematic Library Editor Binary File "
                                                            "Version 5.0|FontIdCount=1|Size1=10|");

// Reads a library that must read; fails the test otherwise.
parts::Library read(const std::vector<std::uint8_t>& bytes);
// The one symbol of a library of one component whose Data stream holds the
// component record "|RECORD=1|LibReference=PART|" followed by `records`.
parts::Symbol symbol_of(const Bytes& records, std::vector<testsupport::CfbNode> streams = {});

// Printouts: "line (0,0)-(2.54,0) w0.254 fill none u1/1", "pin 1 'A' at
// (2.54,0) a180 len2.54 passive line u1/1", "~ item: reason".
std::string show(const parts::SymbolGraphic& g);
std::string show(const parts::Pin& p);
std::string show(const parts::SymbolText& t);
std::string show(const parts::Field& f);
std::vector<std::string> shown(const std::vector<parts::SymbolGraphic>& gs);
std::vector<std::string> notes(const parts::Symbol& s);
// Shortest form rounded to 1e-4.
std::string num(double v);

}  // namespace schlib_library_test
