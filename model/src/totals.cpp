/*
 * Totals a library's notes from its own list, each footprint's log and each symbol's log, and
 * counts its failures.
 */
#include "pinmorph/parts/model.h"

namespace pinmorph::parts {

Totals library_totals(const Library& lib) {
  Totals t;
  t.failed = lib.failures.size();
  auto tally = [&](const std::vector<Note>& notes) {
    // Each note counts once: as approximated when flagged, otherwise as left out.
    for (const Note& n : notes) ++(n.approximated ? t.approximated : t.left_out);
  };
  tally(lib.notes);
  for (const Footprint& fp : lib.footprints) tally(fp.log.notes);
  for (const Symbol& sym : lib.symbols) tally(sym.log.notes);
  return t;
}

}  // namespace pinmorph::parts
