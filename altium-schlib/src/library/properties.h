// The properties of Altium text records ("|KEY=value|KEY=value..."), and
// typed reads of them that collect what does not read.
//
//   Properties p = parse_properties(body);
//   Fields f{p};
//   double x = length(f, "LOCATION.X");    // with LOCATION.X_FRAC, in mm
//   if (!f.problems.empty()) ...          // e.g. "LOCATION.X \"1q\" is not a number"
//
// Keys are matched without regard to ASCII letter case (Altium writes both
// "Location.X" and "LOCATION.X"). A missing key reads as Altium's default:
// 0, false or "", since Altium leaves out properties that hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/altium/properties.h"
#include "pinmorph/altium/records.h"

namespace altium_schlib::detail {

using pinmorph::altium::decode_altium_text;
using pinmorph::altium::kSchMmPerFraction;
using pinmorph::altium::kSchMmPerUnit;

struct Property {
  std::string_view key;    // as written, without a "%UTF8%" prefix
  std::string_view value;  // raw bytes
  bool utf8 = false;       // written as "%UTF8%KEY": the value is UTF-8
  std::uint32_t order = 0;  // position in the record
  std::uint64_t head = 0;   // the key's first 8 bytes upper-cased, for quick comparisons
};

// A record's properties sorted by key (by length, then without regard to
// ASCII case); equal keys keep record order.
struct Properties {
  std::vector<Property> items;
};

// The properties of a text record's body (trailing NULs are ignored), as
// pinmorph::altium::next_property splits them.
Properties parse_properties(std::string_view body);

// The first plain value of `key`, absent when there is none.
std::optional<std::string_view> raw_value(const Properties& p, std::string_view key);

// The text of `key`: its "%UTF8%" copy when the record holds one, else the
// plain value as UTF-8 when it is valid UTF-8, else as Windows-1252 (the
// code page Altium writes on Western systems). "" when absent.
std::string text_value(const Properties& p, std::string_view key);

// Typed reads of one record; each value that is present but does not read
// adds a message to `problems`, and the read gives the default.
struct Fields {
  const Properties& props;
  std::vector<std::string> problems;
  // Problems of properties that only change the look (widths, colours,
  // fonts): the item keeps a default instead.
  std::vector<std::string> cosmetic = {};
};

std::int64_t integer(Fields& f, std::string_view key, std::int64_t fallback = 0);
double real(Fields& f, std::string_view key, double fallback = 0);
// A length or coordinate: `key` in Altium units (10 mil) plus `key`_FRAC in
// 1/100000 of a unit, in millimetres.
double length(Fields& f, std::string_view key);
// "T" or "TRUE" (any case) is true.
bool flag(const Fields& f, std::string_view key);
std::string text(const Fields& f, std::string_view key);
// The record's problems joined by "; ", for a note.
std::string problems_text(const Fields& f);

}  // namespace altium_schlib::detail
