/*
 * Tests the JSON report that library_report builds and report_text prints. A hand-built library
 * holds library-level notes, a failure, one footprint, an annotated symbol and a bare symbol, and
 * its report is compared with the whole expected text. Further tests check single fields:
 * unwritten outputs, the count of every kind of converted item, and strings with invalid UTF-8.
 * Each test calls small_library for its own copy, so a test that changes the library does not
 * affect the others. In the expected text, source_items keys come out sorted by name, while
 * converted keeps a fixed order of kinds.
 */
#include "pinmorph/parts/report.h"

#include <gtest/gtest.h>

#include "every_item.h"

namespace {

using namespace pinmorph::parts;

// The counts set here are exactly what the expected report in AccountsForTheLibraryAndEachPart
// must show, so a change to this fixture means changing that text too.
Library small_library() {
  Library lib;
  lib.format = "EAGLE 9.6.2";
  // Given as package, symbol, frame; the report lists them as frame, package, symbol.
  lib.source_items = {{"package", 2}, {"symbol", 1}, {"frame", 1}};
  lib.notes.push_back({.item = "<frame> at (1, 2)", .reason = "frames are not part of a symbol",
                       .approximated = false});
  // The failed footprint shows in totals.failed and in failures, but totals.footprints counts only
  // the one entry of lib.footprints.
  lib.failures.push_back({.kind = "footprint", .source_name = "BROKEN", .reason = "no pads"});

  Footprint fp;
  fp.source_name = "SO-8";
  fp.name = "SO-8";
  // Eight default pads are enough to give converted.pads 8; their contents are not looked at.
  fp.pads.resize(8);
  // The report counts these three shapes as one line, one polygon and one polyline, so the second
  // field of Polygon decides which of the last two kinds a polygon counts as.
  fp.graphics.push_back({.shape = Line{}, .width = 0, .fill = Fill::None, .layer = {}});
  fp.graphics.push_back({.shape = Polygon{{}, false}, .width = 0, .fill = Fill::None,
                         .layer = {}});
  fp.graphics.push_back({.shape = Polygon{{}, true}, .width = 0, .fill = Fill::None,
                         .layer = {}});
  fp.log.source_items = {{"smd", 8}, {"wire", 2}, {"polygon", 1}};
  // The expected totals are left_out 2 and approximated 1: this note and the library's frame note
  // carry approximated false, and only the symbol's text note carries true.
  fp.log.notes.push_back({.item = "<wire> on layer 200", .reason = "layer has no KiCad role",
                          .approximated = false});
  lib.footprints.push_back(fp);

  Symbol sym;
  sym.source_name = "OP/AMP";
  sym.name = "OP_AMP";
  sym.unit_count = 2;
  // Shown in the report as library and name joined by a colon, lib:SO-8.
  sym.footprint = {.name = "SO-8", .library = "lib", .internal = true};
  sym.pins.resize(3);
  sym.texts.resize(1);
  sym.fields.resize(1);
  sym.log.source_items = {{"pin", 3}, {"text", 1}};
  sym.log.notes.push_back({.item = "<text> \"x\"", .reason = "rotated 45 degrees: turned to 0",
                           .approximated = true});
  lib.symbols.push_back(sym);
  // A symbol with only its names set: the report shows units 1, footprint null, and empty
  // source_items, converted and notes.
  Symbol bare;
  bare.source_name = bare.name = "BARE";
  lib.symbols.push_back(bare);
  return lib;
}

TEST(Report, AccountsForTheLibraryAndEachPart) {
  const Library lib = small_library();
  // name_mappings echoes this list as kind, source and output; no mapping is added for BARE or
  // SO-8.
  const std::vector<NameMapping> names{{"symbol", "OP/AMP", "OP_AMP"}};
  const ReportPaths paths{.input = "in/lib.lbr", .symbol_library = "out/lib.kicad_sym",
                          .footprint_library = "out/lib.pretty"};
  // A footprint's file is the footprint library path, then the name plus .kicad_mod. The printed
  // text ends with a newline after the closing brace.
  EXPECT_EQ(report_text(library_report(lib, names, paths)), R"json({
  "input": "in/lib.lbr",
  "format": "EAGLE 9.6.2",
  "outputs": {
    "symbol_library": "out/lib.kicad_sym",
    "footprint_library": "out/lib.pretty"
  },
  "totals": {
    "footprints": 1,
    "symbols": 2,
    "failed": 1,
    "left_out": 2,
    "approximated": 1
  },
  "source_items": {
    "frame": 1,
    "package": 2,
    "symbol": 1
  },
  "notes": [
    {
      "item": "<frame> at (1, 2)",
      "reason": "frames are not part of a symbol",
      "approximated": false
    }
  ],
  "name_mappings": [
    {
      "kind": "symbol",
      "source": "OP/AMP",
      "output": "OP_AMP"
    }
  ],
  "failures": [
    {
      "kind": "footprint",
      "source_name": "BROKEN",
      "reason": "no pads"
    }
  ],
  "footprints": [
    {
      "source_name": "SO-8",
      "name": "SO-8",
      "file": "out/lib.pretty/SO-8.kicad_mod",
      "source_items": {
        "polygon": 1,
        "smd": 8,
        "wire": 2
      },
      "converted": {
        "pads": 8,
        "lines": 1,
        "polygons": 1,
        "polylines": 1
      },
      "notes": [
        {
          "item": "<wire> on layer 200",
          "reason": "layer has no KiCad role",
          "approximated": false
        }
      ]
    }
  ],
  "symbols": [
    {
      "source_name": "OP/AMP",
      "name": "OP_AMP",
      "units": 2,
      "footprint": "lib:SO-8",
      "source_items": {
        "pin": 3,
        "text": 1
      },
      "converted": {
        "pins": 3,
        "texts": 1,
        "fields": 1
      },
      "notes": [
        {
          "item": "<text> \"x\"",
          "reason": "rotated 45 degrees: turned to 0",
          "approximated": true
        }
      ]
    },
    {
      "source_name": "BARE",
      "name": "BARE",
      "units": 1,
      "footprint": null,
      "source_items": {},
      "converted": {},
      "notes": []
    }
  ]
}
)json");
}

TEST(Report, OutputsNotWrittenAreNull) {
  const Library lib = small_library();
  // Empty strings stand for outputs not written, and each becomes null rather than an empty string
  // or a path built from one.
  const auto report = library_report(lib, {}, {.input = "x.lbr", .symbol_library = "",
                                               .footprint_library = ""});
  EXPECT_TRUE(report["outputs"]["symbol_library"].is_null());
  EXPECT_TRUE(report["outputs"]["footprint_library"].is_null());
  EXPECT_TRUE(report["footprints"][0]["file"].is_null());
}

TEST(Report, EveryKindOfItemIsCounted) {
  Library lib;
  lib.footprints.push_back(parts_fixture::every_item_footprint());
  lib.symbols.push_back(parts_fixture::every_item_symbol());
  // With an empty ReportPaths no paths are reported, and only the converted counts are compared.
  // Kinds with no items are left out, as BARE's empty converted shows, so the symbol has no
  // keepouts key.
  const auto report = library_report(lib, {}, ReportPaths{});
  EXPECT_EQ(report["footprints"][0]["converted"].dump(),
            R"({"pads":10,"lines":30,"arcs":2,"circles":2,"rectangles":2,"polygons":1,)"
            R"("polylines":1,"beziers":1,"ellipses":3,"texts":3,"keepouts":3,"fields":2})");
  EXPECT_EQ(report["symbols"][0]["converted"].dump(),
            R"({"pins":13,"lines":1,"arcs":1,"circles":1,"rectangles":2,"polygons":1,)"
            R"("polylines":1,"beziers":1,"ellipses":2,"texts":2,"fields":2})");
}

TEST(Report, InvalidUtf8IsReplacedNotThrown) {
  Library lib = small_library();
  // Invalid bytes are planted in the format, a source_items key, a note reason, a name mapping and
  // the input path. Each must come out as U+FFFD (EF BF BD) instead of making the dump throw.
  lib.format = "bad \xFF";
  // A lone lead byte, with no continuation bytes after it.
  lib.footprints[0].log.source_items["\xC3"] = 1;
  // A three-byte sequence cut after its second byte.
  lib.symbols[0].log.notes[0].reason = "cut \xE2\x82";
  const auto report = library_report(lib, {{"footprint", "\xFE", "_"}}, {.input = "\xC0.lbr", .symbol_library = "", .footprint_library = ""});
  std::string text;
  ASSERT_NO_THROW(text = report_text(report));
  // Replacement already happens in the report object, not only when it is printed.
  EXPECT_EQ(report["format"], "bad \xEF\xBF\xBD");
  EXPECT_EQ(report["input"], "\xEF\xBF\xBD.lbr");
  EXPECT_EQ(report["name_mappings"][0]["source"], "\xEF\xBF\xBD");
  // The symbol note's reason is only checked in the printed text, so find is used instead of
  // indexing.
  EXPECT_NE(text.find("cut \xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
