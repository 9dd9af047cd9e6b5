// One footprint from its storage's streams; shared by the library reader
// and its tests, which feed streams directly.
#pragma once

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
// note; fails only when the stream's name block cannot be read.
pinmorph::Result<pinmorph::parts::Footprint> read_footprint(const FootprintStreams& streams,
                                                            const ModelNames& model_names);

// "|ENCODEDTEXTn=c,c,...": each text's UTF-16 code units by index n.
WideTexts parse_wide_strings(Bytes stream);

}  // namespace altium_pcblib::library
