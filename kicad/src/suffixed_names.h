// Names made unique without regard to ASCII letter case by appending "_2",
// "_3", ... to a taken one: the first free suffix is the one given.
//
// Each wanted name (in lower case) remembers the suffix it got last, so the
// search for the next free one starts there: every suffix below it was
// found taken, and taken names stay taken. A name found taken is tried at
// most once (only one wanted name and number spell it), so N names of one
// spelling, or of one spelling in different letter case, take linear
// rather than quadratic time.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "pinmorph/text.h"

namespace pinmorph::parts {

class SuffixedNames {
 public:
  // Marks a name as taken without handing it out.
  void reserve(std::string_view name) { taken_.insert(ascii_lower(name)); }

  std::string claim(const std::string& wanted) {
    const std::string lower = ascii_lower(wanted);
    if (taken_.insert(lower).second) return wanted;
    std::size_t& n = next_[lower];
    if (n < 2) n = 2;
    for (;;) {
      const std::string suffix = "_" + std::to_string(n++);
      if (taken_.insert(lower + suffix).second) return wanted + suffix;
    }
  }

 private:
  std::set<std::string> taken_;
  std::map<std::string, std::size_t> next_;  // by lower-case wanted name
};

}  // namespace pinmorph::parts
