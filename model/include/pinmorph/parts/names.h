// Output names for the parts of a library: every footprint gets a name that
// is also a file name valid on Linux, Windows and macOS, distinct from the
// others as those systems compare names; every symbol a unique name. Links
// from symbols to footprints of the same library follow the footprints' new
// names.
//
//   std::vector<NameMapping> changed = assign_names(lib, library_file_name("mylib"));
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
//
// Names the same but for letter case or Unicode normalisation are told
// apart by "_2", "_3", ... given in the byte order of their source names,
// so the outcome does not depend on the order of the parts; a name the
// source gives as it is never yields to a numbered one. Linear in the
// number of parts but for sorting.
std::vector<NameMapping> assign_names(Library& lib, std::string_view footprint_library);

// The key under which file systems in common use take two names for the
// same file: the name in Unicode normalisation form C, fully case-folded
// (macOS and Windows compare so, or nearly so). Bytes that are not UTF-8
// are kept, ASCII letters lowered.
std::string file_name_key(std::string_view name);

// `name` made a file name (or stem, when an extension follows) that Linux,
// Windows and macOS all accept: no path separators, control characters or
// characters Windows refuses ('_' instead), no trailing dot or space, not a
// name Windows reserves for a device (CON, NUL, COM1, aux.txt, ...: '_'
// goes after the reserved word), not empty, at most 200 bytes.
std::string safe_file_name(std::string_view name);

// Hands out names distinct under file_name_key: a taken name gets "_2",
// "_3", ... appended, trying each number once per wanted name, so that
// handing out N names is linear in N. The outcome depends on the order of
// the claims.
class NameClaims {
 public:
  std::string claim(const std::string& wanted);

 private:
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, std::size_t> next_;  // wanted key -> next number
};

}  // namespace pinmorph::parts
