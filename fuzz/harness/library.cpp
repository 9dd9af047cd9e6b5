/*
 * Runs, in memory, the steps `convert-library` takes on a library once it is read, and checks each
 * output as it is made. `assign_names` runs first because it takes the library by non-const
 * reference, and every later step reads the names it leaves there. After it come the name rules,
 * the KiCad symbol library and each footprint file (checked as s-expressions), the footprint and
 * symbol previews (checked as SVG), and the report (checked as JSON). The report also uses the
 * name mappings that `assign_names` returns.
 */
#include "library.h"

#include <set>
#include <string>

#include "checks.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/names.h"
#include "pinmorph/parts/render.h"
#include "pinmorph/parts/report.h"
#include "pinmorph/text.h"

namespace fuzz {

namespace {

using pinmorph::parts::Library;

// Every footprint name is a file name of its own in the footprint folder:
// not empty, no separator or NUL, not a dot folder, unique without regard
// to ASCII letter case; every symbol name unique.
void check_names(const Library& lib) {
  // Footprint names are stored lowered and symbol names as given, so the two sets keep different
  // rules.
  std::set<std::string> footprints, symbols;
  for (const pinmorph::parts::Footprint& fp : lib.footprints) {
    const std::string& n = fp.name;
    // The `find` for '\0' works because a `std::string` can hold NUL bytes inside it.
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos ||
        n.find('\0') != std::string::npos)
      fail("footprint name", "not a safe file name: \"" + pinmorph::decode_utf8_lossy(n) + "\"");
    check_utf8("footprint name", n);
    // Names are lowered before insertion, so "SOT23" and "sot23" count as the same name and the
    // second one fails.
    if (!footprints.insert(pinmorph::ascii_lower(n)).second)
      fail("footprint name", "given twice: \"" + pinmorph::decode_utf8_lossy(n) + "\"");
  }
  for (const pinmorph::parts::Symbol& s : lib.symbols) {
    check_utf8("symbol name", s.name);
    // Symbol names are compared exactly, so "R" and "r" may both appear.
    if (!symbols.insert(s.name).second)
      fail("symbol name", "given twice: \"" + pinmorph::decode_utf8_lossy(s.name) + "\"");
  }
}

}  // namespace

void convert_library(Library& lib, std::string_view name) {
  // The mappings are kept until the report at the end, which takes them with the library.
  const std::vector<pinmorph::parts::NameMapping> names = pinmorph::parts::assign_names(lib, name);
  check_names(lib);
  // The whole symbol library is one text, while footprints are checked one file each below.
  check_sexpr("symbol library", pinmorph::parts::kicad_symbol_library(lib));
  for (const pinmorph::parts::Footprint& fp : lib.footprints)
    check_sexpr("footprint " + fp.name, pinmorph::parts::kicad_footprint(fp));
  for (const pinmorph::parts::Footprint& fp : lib.footprints)
    check_svg("preview of footprint " + fp.name, pinmorph::parts::footprint_svg(fp));
  // A symbol gets one preview for each view `symbol_views` returns, which is one per unit and body
  // style it lists.
  for (const pinmorph::parts::Symbol& s : lib.symbols)
    for (const pinmorph::parts::SymbolView& v : pinmorph::parts::symbol_views(s))
      check_svg("preview of symbol " + s.name,
                pinmorph::parts::symbol_svg(s, v.unit, v.body_style));
  // The paths are constant, so the report's text varies only with the library and the name
  // mappings.
  const pinmorph::parts::ReportPaths paths{.input = "in.lib",
                                           .symbol_library = "out/lib.kicad_sym",
                                           .footprint_library = "out/lib.pretty"};
  check_json("report",
             pinmorph::parts::report_text(pinmorph::parts::library_report(lib, names, paths)));
}

}  // namespace fuzz
