// Output names for the parts of a library: every footprint gets a name that
// is also a safe file name, unique without regard to letter case; every
// symbol a unique name. Links from symbols to footprints of the same
// library follow the footprints' new names.
//
//   std::vector<NameMapping> changed = assign_names(lib, "mylib");
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

// One part whose output name differs from its source name.
struct NameMapping {
  std::string kind;    // "footprint" or "symbol"
  std::string source;  // the name in the source
  std::string output;  // the name written
};

// Sets Footprint::name and Symbol::name, and points every internal
// FootprintLink at its footprint's output name in the footprint library
// `footprint_library`. Returns every name that changed, in part order.
std::vector<NameMapping> assign_names(Library& lib, std::string_view footprint_library);

// `name` made a safe file name by the rules footprint names follow (it may
// still need a suffix to be unique).
std::string safe_file_name(std::string_view name);

}  // namespace pinmorph::parts
