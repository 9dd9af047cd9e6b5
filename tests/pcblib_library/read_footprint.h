// Reading one footprint from stream bytes built by records.h, and looking
// into its notes, for the reader's tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../../altium-pcblib/src/library/footprint.h"
#include "pinmorph/bytes.h"
#include "records.h"

namespace pcblib_library_test {

using altium_pcblib::library::FootprintStreams;
using altium_pcblib::library::ModelNames;
using altium_pcblib::library::read_footprint;
using pinmorph::parts::Footprint;

// One internal unit in millimetres: a mil is 0.0254 mm, so 1/10000 mil is 2.54e-6 mm.
inline constexpr double kUnit = 2.54e-6;
inline constexpr double kTol = 1e-6;

// Frames the records as a data stream under the storage name "NAME BLOCK" and reads it with the
// given model names. A failed read is recorded as a non-fatal test failure, and the test still
// goes on with an empty Footprint.
inline Footprint read(const std::vector<Bytes>& records, std::string_view params = "",
               std::string_view wide = "", const ModelNames& models = {}) {
  const Bytes data = pcblib_test::data_stream("NAME BLOCK", records);
  // An empty argument gives an empty span, not a stream holding length 1 and a lone zero byte.
  // This lets tests leave the parameter or wide-string stream out entirely.
  const std::string p = params.empty() ? std::string() : param_stream(params);
  const std::string w = wide.empty() ? std::string() : param_stream(wide);
  pinmorph::Result<Footprint> fp = read_footprint(
      {.storage_name = "STORAGE", .data = data, .parameters = pinmorph::byte_span(p),
       .wide_strings = pinmorph::byte_span(w)},
      models);
  EXPECT_TRUE(fp.ok());
  // On failure the EXPECT_TRUE above has already marked the test failed. The default Footprint
  // only keeps later checks from dereferencing an error.
  return fp ? std::move(*fp) : Footprint{};
}

// Builds streams for tests that call read_footprint themselves with raw bytes, leaving parameters
// and wide strings empty.
inline FootprintStreams data_only(const Bytes& data) {
  return {.storage_name = "S", .data = data, .parameters = {}, .wide_strings = {}};
}

// The notes as "item: reason" lines, for readable failures.
inline std::string notes_of(const Footprint& fp) {
  // Lines keep the order of fp.log.notes, and each one ends in a line feed, so an empty log gives
  // an empty string.
  std::string out;
  for (const auto& n : fp.log.notes) out += n.item + ": " + n.reason + "\n";
  return out;
}

// Both parts must be found in the same note, as substrings. An empty part matches every note,
// since find("") returns 0.
inline bool has_note(const Footprint& fp, std::string_view item_part, std::string_view reason_part) {
  for (const auto& n : fp.log.notes)
    if (n.item.find(item_part) != std::string::npos &&
        n.reason.find(reason_part) != std::string::npos)
      return true;
  return false;
}


}  // namespace pcblib_library_test
