// One footprint from its storage's streams; shared by the library reader
// and its tests, which feed streams directly.
#pragma once

#include <set>
#include <string>

#include "pinmorph/error.h"
#include "pinmorph/parts/model.h"
#include "primitives.h"
#include "records.h"

namespace altium_pcblib::library {

struct FootprintStreams {
  std::string storage_name;
  Bytes data;         // the Data stream
  Bytes parameters;   // the Parameters stream; may be empty
  Bytes wide_strings; // the WideStrings stream; may be empty
};

// Decodes the footprint. Records after a broken one are left out with a
// note; fails only when the stream's name block cannot be read. The layers
// whose items were left out for want of a counterpart are added to
// `layers_left_out` when given (the library names each once).
pinmorph::Result<pinmorph::parts::Footprint> read_footprint(
    const FootprintStreams& streams, const ModelNames& model_names,
    std::set<std::string>* layers_left_out = nullptr);

// "|ENCODEDTEXTn=c,c,...": each text's UTF-16 code units by index n.
WideTexts parse_wide_strings(Bytes stream);

}  // namespace altium_pcblib::library
