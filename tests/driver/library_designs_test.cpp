// convert-library on EAGLE designs and folders, run as users run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "run_program.h"
#include "support/eagle_text.h"

namespace {

namespace fs = std::filesystem;
using testsupport::eagle_design;
using testsupport::embedded_library;
using testsupport::run_program;
using testsupport::slurp;
using testsupport::TempDir;
using testsupport::write_text;

// The separator between an input and its outputs in every result line.
const std::string kArrow = "\xE2\x86\x92";

// Builds a one-pad package; pad_x sets the pad's x, so packages with the same name in different
// libraries differ in content.
std::string package(std::string_view name, std::string_view pad_x) {
  return "<package name=\"" + std::string(name) + "\"><smd name=\"1\" x=\"" + std::string(pad_x) +
         "\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/></package>\n";
}

const std::string kSymbol =
    R"(<symbol name="S"><pin name="A" x="-5" y="0" length="short"/></symbol>)";
// The device set's only device uses package SO8 and connects symbol pin A to pad 1.
const std::string kChip = R"(<deviceset name="CHIP" prefix="U"><gates><gate name="G" symbol="S" x="0" y="0"/></gates>
<devices><device name="" package="SO8"><connects><connect gate="G" pin="A" pad="1"/></connects>
</device></devices></deviceset>)";

// Two embedded libraries, alpha and beta, both define SO8 and CHIP, with their pads at x 0 and x
// 1; only beta's CHIP is placed, as U1.
std::string schematic() {
  return eagle_design(
      false,
      embedded_library("alpha", package("SO8", "0"), kSymbol, kChip) +
          embedded_library("beta", package("SO8", "1"), kSymbol, kChip),
      R"(<part name="U1" library="beta" deviceset="CHIP" device="" value="V"/>)");
}

// Here alpha's SO8 has its pad at x 2, unlike the schematic's 0, while beta's matches at 1; U1 is
// placed with rotation MR180.
std::string board() {
  return eagle_design(true,
                      embedded_library("alpha", package("SO8", "2")) +
                          embedded_library("beta", package("SO8", "1")),
                      R"(<element name="U1" library="beta" package="SO8" value="V" x="1" y="2" rot="MR180"/>)");
}

TEST(ConvertLibraryDesigns, ASchematicAndItsBoardMakeOneLibrary) {
  TempDir dir;
  write_text(dir.path / "x.sch", schematic());
  write_text(dir.path / "x.brd", board());
  testsupport::ProgramRun run = run_program({"convert-library", "x.sch", "x.brd"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  // A schematic and a board with the same base name become one library named x; the parts are
  // named with an @library suffix, so alpha's and beta's SO8 both survive.
  EXPECT_EQ(testsupport::result_lines(run.out), "OK: x.sch + x.brd " + kArrow +
                         " x.kicad_sym (2 symbols) + x.pretty (2 footprints) + x.report.json\n");
  EXPECT_TRUE(fs::exists(dir.path / "x.pretty" / "SO8@alpha.kicad_mod"));
  // alpha's package is the board's, which differs from the schematic's.
  EXPECT_NE(slurp(dir.path / "x.pretty" / "SO8@alpha.kicad_mod").find("(at 2 0)"),
            std::string::npos);
  const std::string symbols = slurp(dir.path / "x.kicad_sym");
  // The symbol's footprint link uses the library name x and the suffixed footprint name.
  EXPECT_NE(symbols.find("\"x:SO8@beta\""), std::string::npos) << symbols;

  const nlohmann::json report = nlohmann::json::parse(slurp(dir.path / "x.report.json"));
  EXPECT_EQ(report["input"], "x.sch + x.brd");
  EXPECT_EQ(report["format"], "EAGLE 9.6.2 schematic and board");
  const nlohmann::json& placed = report["design"]["placed_parts"];
  ASSERT_EQ(placed.size(), 2u);
  // The schematic's placements are listed first, then the board's, each with the symbol and
  // footprint it maps to.
  EXPECT_EQ(placed[0], nlohmann::json::parse(R"({"from": "schematic", "name": "U1",
      "library": "beta", "deviceset": "CHIP", "device": "", "technology": "", "value": "V",
      "symbol": "CHIP@beta", "footprint": "SO8@beta"})"));
  // MR180 is reported as a rotation of 180 on the bottom side.
  EXPECT_EQ(placed[1], nlohmann::json::parse(R"({"from": "board", "name": "U1",
      "library": "beta", "package": "SO8", "value": "V",
      "position": {"x": 1.0, "y": 2.0, "rotation": 180.0, "side": "bottom"},
      "symbol": "CHIP@beta", "footprint": "SO8@beta"})"));
  // The report records that alpha's footprint came from the board.
  EXPECT_EQ(report["design"]["parts"][0], nlohmann::json::parse(R"({"kind": "footprint",
      "library": "alpha", "source_name": "SO8", "from": "board", "name": "SO8@alpha"})"));

  // Run again: the same bytes.
  const std::string first = slurp(dir.path / "x.report.json");
  ASSERT_EQ(run_program({"convert-library", "x.sch", "x.brd"}, dir.path).status, 0);
  EXPECT_EQ(slurp(dir.path / "x.report.json"), first);
  EXPECT_EQ(slurp(dir.path / "x.kicad_sym"), symbols);
}

TEST(ConvertLibraryDesigns, ABoardAloneGivesFootprintsOnly) {
  TempDir dir;
  write_text(dir.path / "x.brd", board());
  testsupport::ProgramRun run = run_program({"convert-library", "x.brd"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testsupport::result_lines(run.out), "OK: x.brd " + kArrow + " x.pretty (2 footprints) + x.report.json\n");
  // The board alone has packages and no device sets, so no symbol library is written.
  EXPECT_FALSE(fs::exists(dir.path / "x.kicad_sym"));
}

TEST(ConvertLibraryDesigns, AFolderConvertsEveryLibraryAndDesignUnderIt) {
  TempDir dir;
  const fs::path top = dir.path / "top";
  fs::create_directories(top / "sub");
  write_text(top / "lib.lbr", testsupport::eagle_library(package("P", "0")));
  write_text(top / "sub" / "x.sch", schematic());
  write_text(top / "sub" / "x.brd", board());
  write_text(top / "sub" / "y.sch", board());  // named wrongly: read as the board it is
  write_text(top / "notes.txt", "not a library");
  // The program reports these bytes as a binary EAGLE file, as the expected error below shows, and
  // the other inputs still convert.
  write_text(top / "old.lbr", std::string("\x10\x80\x00\x00", 4));
  // A link back up the tree; the walk must not follow it in a loop, and the result lines show no
  // input reached through it.
  fs::create_directory_symlink("..", top / "sub" / "loop");

  testsupport::ProgramRun run = run_program({"convert-library", "top"}, dir.path);
  // old.lbr fails, so the status is 1 while the other inputs still convert.
  EXPECT_EQ(run.status, 1);
  // x.sch and x.brd are paired into one line; y.sch, which holds a board, is converted alone and
  // gives footprints only.
  EXPECT_EQ(testsupport::result_lines(run.out),
            "OK: top/lib.lbr " + kArrow + " top/lib.pretty (1 " +
                "footprint) + top/lib.report.json\n" +
                "OK: top/sub/x.sch + top/sub/x.brd " + kArrow +
                " top/sub/x.kicad_sym (2 symbols) + top/sub/x.pretty (2 footprints) + "
                "top/sub/x.report.json\n" +
                "OK: top/sub/y.sch " + kArrow +
                " top/sub/y.pretty (2 footprints) + top/sub/y.report.json\n" +
                "FOLDER: top " + kArrow + " 4 libraries and designs, 2 other files skipped\n");
  EXPECT_EQ(run.err,
            "ERROR: top/old.lbr: binary EAGLE file (EAGLE 5 or older): only the XML files of "
            "EAGLE 6 and later can be read; open and save it in EAGLE 6 or later first\n");

  // With --out-dir, files of the same name clash as named inputs do.
  write_text(top / "sub" / "lib.lbr", testsupport::eagle_library(package("Q", "0")));
  run = run_program({"convert-library", "top", "--out-dir", "out"}, dir.path);
  EXPECT_NE(run.err.find("ERROR: top/sub/lib.lbr: its outputs out/lib.* are those of top/lib.lbr"),
            std::string::npos)
      << run.err;
  // The clash refuses only the later file; the designs under sub still convert into out.
  EXPECT_TRUE(fs::exists(dir.path / "out" / "x.pretty" / "SO8@beta.kicad_mod"));
}

}  // namespace
