// Designs: the libraries a schematic or board embeds, merged into one
// library with stable names; a schematic with its board; placed parts.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/names.h"

namespace {

using namespace pinmorph::parts;
using testsupport::eagle_design;
using testsupport::embedded_library;

// Builds one package with a 1 by 1 SMD pad at pad_x and a wire on layer 21; packages of equal name
// and pad_x come out identical, while a different pad_x makes them differ.
std::string package(std::string_view name, double pad_x) {
  return "<package name=\"" + std::string(name) + "\"><smd name=\"1\" x=\"" +
         std::to_string(pad_x) +
         "\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/>"
         "<wire x1=\"0\" y1=\"1\" x2=\"2\" y2=\"1\" width=\"0.1\" layer=\"21\"/></package>\n";
}

// Its single pin A is the one kChip connects from gate G to pad 1.
const std::string kSymbol =
    R"(<symbol name="S"><pin name="A" x="-5" y="0" length="short"/></symbol>)";

// A device set "CHIP" with one device on package SO8.
const std::string kChip = R"(<deviceset name="CHIP" prefix="U"><gates><gate name="G" symbol="S" x="0" y="0"/></gates>
<devices><device name="" package="SO8"><connects><connect gate="G" pin="A" pad="1"/></connects>
<technologies><technology name=""/></technologies></device></devices></deviceset>)";

// Two libraries with a different SO8 each (so CHIP differs too, by its
// footprint) and the same SHARED package.
std::string alpha() {
  // alpha's SO8 has its pad at x 0 and beta's at x 1, so they differ; SHARED sits at x 5 in both
  // and is identical. The two libraries also list their packages in opposite order.
  return embedded_library("alpha", package("SO8", 0) + package("SHARED", 5), kSymbol, kChip);
}
std::string beta() {
  return embedded_library("beta", package("SHARED", 5) + package("SO8", 1), kSymbol, kChip);
}

// On a read error, records the failure and returns an empty Library, so the caller's own checks
// report what is missing.
Library read_design(const std::string& xml) {
  pinmorph::Result<Library> lib = eagle::read_eagle_design(xml);
  if (!lib) {
    ADD_FAILURE() << lib.error().message();
    return {};
  }
  return std::move(lib).value();
}

std::vector<std::string> footprint_names(const Library& lib) {
  std::vector<std::string> names;
  for (const Footprint& fp : lib.footprints) names.push_back(fp.name);
  return names;
}

// On a miss, returns a static default Footprint after recording a failure, so the caller still has
// an object to read.
const Footprint& footprint_named(const Library& lib, std::string_view name) {
  static const Footprint none;
  for (const Footprint& fp : lib.footprints)
    if (fp.name == name) return fp;
  ADD_FAILURE() << "no footprint " << name;
  return none;
}

// The output name of a source part (library, name) of the given kind.
std::string output_of(const Library& lib, std::string_view kind, std::string_view library,
                      std::string_view name) {
  // Matches a source part on kind, library and name, then follows its index into symbols or
  // footprints; "(none)" makes a missing part fail the caller's comparison.
  for (const SourcePart& p : lib.design->parts)
    if (p.kind == kind && p.library == library && p.name == name)
      return kind == "symbol" ? lib.symbols[p.index].name : lib.footprints[p.index].name;
  return "(none)";
}

// SHARED is identical in both libraries and is kept once under its bare name; SO8 differs, so each
// copy is qualified with its library, and CHIP differs through its footprint and is qualified too.
// The expected list is in name order.
TEST(Design, SameNamesAcrossLibrariesAreKeptOnceOrQualified) {
  Library lib = read_design(eagle_design(false, alpha() + beta()));
  assign_names(lib, "proj");
  ASSERT_TRUE(lib.design);
  EXPECT_EQ(lib.format, "EAGLE 9.6.2 schematic");
  EXPECT_EQ(lib.design->libraries, (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(footprint_names(lib), (std::vector<std::string>{"SHARED", "SO8@alpha", "SO8@beta"}));
  ASSERT_EQ(lib.symbols.size(), 2u);
  EXPECT_EQ(lib.symbols[0].name, "CHIP@alpha");
  EXPECT_EQ(lib.symbols[0].footprint.name, "SO8@alpha");
  EXPECT_EQ(lib.symbols[1].name, "CHIP@beta");
  EXPECT_EQ(lib.symbols[1].footprint.name, "SO8@beta");
  // assign_names sets "proj" as the library that symbols refer to for their footprints.
  EXPECT_EQ(lib.symbols[1].footprint.library, "proj");
  // A pad x of 1 shows that SO8@beta holds beta's copy and not alpha's.
  EXPECT_EQ(footprint_named(lib, "SO8@beta").pads.at(0).at.x, 1);

  // Every source part maps to its output; both SHARED copies to the one kept.
  struct Case {
    const char *kind, *library, *name, *output;
  } cases[] = {
      {"footprint", "alpha", "SO8", "SO8@alpha"}, {"footprint", "beta", "SO8", "SO8@beta"},
      {"footprint", "alpha", "SHARED", "SHARED"}, {"footprint", "beta", "SHARED", "SHARED"},
      {"symbol", "alpha", "CHIP", "CHIP@alpha"},  {"symbol", "beta", "CHIP", "CHIP@beta"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(output_of(lib, c.kind, c.library, c.name), c.output) << c.library << " " << c.name;
  // One source part per package and per device set: four packages and two device sets give six.
  EXPECT_EQ(lib.design->parts.size(), std::size(cases));
}

// The order of the libraries in the file changes nothing written.
TEST(Design, OutputsDoNotDependOnTheOrderOfLibraries) {
  // gamma's SO8 has its pad at x 0, the same as alpha's, so the two merge; gamma's OTHER is new.
  const std::string gamma =
      embedded_library("gamma", package("SO8", 0) + package("OTHER", 2), kSymbol, kChip);
  Library one = read_design(eagle_design(false, alpha() + beta() + gamma));
  Library two = read_design(eagle_design(false, gamma + beta() + alpha()));
  assign_names(one, "proj");
  assign_names(two, "proj");
  // The whole KiCad output text is compared, so any difference caused by library order, in names
  // or content, would show up here.
  EXPECT_EQ(kicad_symbol_library(one), kicad_symbol_library(two));
  ASSERT_EQ(footprint_names(one), footprint_names(two));
  for (std::size_t i = 0; i < one.footprints.size(); ++i)
    EXPECT_EQ(kicad_footprint(one.footprints[i]), kicad_footprint(two.footprints[i]));
  // alpha's and gamma's SO8 are the same: named after the smaller library.
  EXPECT_EQ(footprint_names(one),
            (std::vector<std::string>{"OTHER", "SHARED", "SO8@alpha", "SO8@beta"}));
  // gamma's parts map to the alpha-named outputs whichever order the libraries come in.
  EXPECT_EQ(output_of(one, "footprint", "gamma", "SO8"), "SO8@alpha");
  EXPECT_EQ(output_of(two, "symbol", "gamma", "CHIP"), "CHIP@alpha");
}

TEST(Design, PlacedPartsMapToTheirSymbolAndFootprint) {
  // U3 names a library the file does not embed, so it can have neither symbol nor footprint.
  const std::string parts =
      R"(<part name="U1" library="beta" deviceset="CHIP" device="" value="X1"/>
<part name="U2" library="alpha" deviceset="CHIP" device=""/>
<part name="U3" library="nowhere" deviceset="CHIP" device=""/>)";
  Library lib = read_design(eagle_design(false, alpha() + beta(), parts));
  assign_names(lib, "proj");
  const std::vector<Placement>& placed = lib.design->placements;
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].from, "schematic");
  EXPECT_EQ(placed[0].name, "U1");
  EXPECT_EQ(placed[0].value, "X1");
  // The first source entry records the device set the part came from.
  EXPECT_EQ(placed[0].source.at(0), (std::pair<std::string, std::string>{"deviceset", "CHIP"}));
  ASSERT_TRUE(placed[0].symbol && placed[0].footprint);
  EXPECT_EQ(lib.symbols[*placed[0].symbol].name, "CHIP@beta");
  EXPECT_EQ(lib.footprints[*placed[0].footprint].name, "SO8@beta");
  EXPECT_EQ(lib.symbols[*placed[1].symbol].name, "CHIP@alpha");
  EXPECT_FALSE(placed[2].symbol);
  EXPECT_FALSE(placed[2].footprint);
  // Schematic parts carry no position.
  EXPECT_FALSE(placed[0].at);
}

TEST(Design, BoardElementsHavePositionAndSide) {
  // R1's "MR90" gives rotation 90 on the bottom side; R2 has no rot and stays on top; R3 has an
  // unreadable x, a rot of "SR45" and a package alpha lacks.
  const std::string elements =
      R"(<element name="R1" library="beta" package="SO8" value="10k" x="10.5" y="-2" rot="MR90"/>
<element name="R2" library="alpha" package="SHARED" value="" x="1" y="2"/>
<element name="R3" library="alpha" package="GONE" value="" x="bad" y="2" rot="SR45"/>)";
  Library lib = read_design(eagle_design(true, alpha() + beta(), elements));
  assign_names(lib, "proj");
  EXPECT_EQ(lib.format, "EAGLE 9.6.2 board");
  const std::vector<Placement>& placed = lib.design->placements;
  ASSERT_EQ(placed.size(), 3u);
  ASSERT_TRUE(placed[0].at && placed[0].footprint);
  EXPECT_EQ(placed[0].at->x, 10.5);
  EXPECT_EQ(placed[0].at->y, -2);
  EXPECT_EQ(placed[0].rotation, 90);
  EXPECT_TRUE(placed[0].bottom);
  EXPECT_EQ(lib.footprints[*placed[0].footprint].name, "SO8@beta");
  EXPECT_FALSE(placed[1].bottom);
  EXPECT_EQ(lib.footprints[*placed[1].footprint].name, "SHARED");
  EXPECT_FALSE(placed[2].at);  // an unreadable coordinate
  EXPECT_EQ(placed[2].rotation, 45);
  EXPECT_FALSE(placed[2].footprint);
}

// With its board, a schematic's footprints are the board's where the
// board's copy differs; packages only the board has are added.
TEST(Design, BoardCopiesOfPackagesReplaceTheSchematics) {
  // The board's alpha SO8 has its pad at x 3, unlike the schematic's x 0, so the board copy wins;
  // beta's SO8 matches the schematic's; EXTRA and delta's SOLO exist only on the board and are
  // added.
  const std::string board_libs =
      embedded_library("alpha", package("SO8", 3) + package("SHARED", 5)) +
      embedded_library("beta", package("SO8", 1) + package("EXTRA", 0)) +
      embedded_library("delta", package("SOLO", 0));
  const std::string elements =
      R"(<element name="R1" library="delta" package="SOLO" value="" x="0" y="0"/>)";
  pinmorph::Result<Library> read = eagle::read_eagle_design_pair(
      eagle_design(false, alpha() + beta(), R"(<part name="U1" library="alpha" deviceset="CHIP" device=""/>)"),
      eagle_design(true, board_libs, elements));
  ASSERT_TRUE(read) << read.error().message();
  Library lib = std::move(read).value();
  assign_names(lib, "proj");
  EXPECT_EQ(lib.format, "EAGLE 9.6.2 schematic and board");
  EXPECT_EQ(footprint_names(lib),
            (std::vector<std::string>{"EXTRA", "SHARED", "SO8@alpha", "SO8@beta", "SOLO"}));
  EXPECT_EQ(footprint_named(lib, "SO8@alpha").pads.at(0).at.x, 3);  // the board's
  // The schematic's CHIP@alpha now points at the board's SO8 copy under the same qualified name.
  EXPECT_EQ(lib.symbols.at(0).footprint.name, "SO8@alpha");
  auto from = [&](std::string_view library, std::string_view name) {
    for (const SourcePart& p : lib.design->parts)
      if (p.kind == "footprint" && p.library == library && p.name == name) return p.from;
    return std::string("(none)");
  };
  // from records which file a kept copy came from: the board where it replaced or added a package,
  // the schematic where both were equal.
  EXPECT_EQ(from("alpha", "SO8"), "board");
  EXPECT_EQ(from("beta", "SO8"), "schematic");  // the same in both
  EXPECT_EQ(from("beta", "EXTRA"), "board");
  EXPECT_EQ(from("delta", "SOLO"), "board");
  // The schematic's part U1 comes first, then the board's element R1.
  ASSERT_EQ(lib.design->placements.size(), 2u);
  EXPECT_EQ(lib.design->placements[0].from, "schematic");
  EXPECT_EQ(lib.footprints[*lib.design->placements[0].footprint].name, "SO8@alpha");
  EXPECT_EQ(lib.footprints[*lib.design->placements[1].footprint].name, "SOLO");
  EXPECT_FALSE(lib.design->placements[1].symbol);  // no schematic part R1
}

TEST(Design, FilesThatAreNoDesign) {
  const std::string sch = eagle_design(false, alpha());
  const std::string brd = eagle_design(true, alpha());
  struct Case {
    // The binary case is built with an explicit length so the zero bytes inside it are kept; a
    // plain literal would end at the first of them.
    std::string schematic, board;  // board empty: read alone
    const char* message;
  } cases[] = {
      {fixture::eagle_library(""), "", "not an EAGLE design: the EAGLE file holds a library"},
      {"<eagle><drawing/></eagle>", "", "not an EAGLE design: the EAGLE file holds no schematic or board"},
      {std::string("\x10\x80\x00\x00", 4), "",
       "binary EAGLE file (EAGLE 5 or older): only the XML files of EAGLE 6 and later can be "
       "read; open and save it in EAGLE 6 or later first"},
      {brd, brd, "the schematic given holds a board, not a schematic"},
      {sch, sch, "the board given holds a schematic, not a board"},
      {sch, "<eagle", "reading the board: malformed XML at line 1, column 6: error parsing start element tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Error texts are compared through alternate(); for the paired reader, board errors carry the
    // "reading the board" prefix.
    pinmorph::Result<Library> lib = c.board.empty()
                                        ? eagle::read_eagle_design(c.schematic)
                                        : eagle::read_eagle_design_pair(c.schematic, c.board);
    ASSERT_FALSE(lib);
    EXPECT_EQ(lib.error().alternate(), c.message);
  }
}

// Every cut of a design fails naming its broken XML, and a cut board is
// named as the board.
TEST(Design, TruncatedDesignsFailCleanly) {
  const std::string sch = eagle_design(
      false, alpha() + beta(), R"(<part name="U1" library="beta" deviceset="CHIP" device=""/>)");
  const std::string brd = eagle_design(
      true, alpha(), R"(<element name="U1" library="alpha" package="SO8" x="1" y="2"/>)");
  // Prefixes grow in steps of 7 from the empty string and stop at least two characters short of
  // the full text; each one must fail as malformed XML.
  for (std::size_t n = 0; n + 1 < sch.size(); n += 7) {
    pinmorph::Result<Library> lib = eagle::read_eagle_design(std::string_view(sch).substr(0, n));
    ASSERT_FALSE(lib) << n;
    EXPECT_TRUE(lib.error().message().starts_with("malformed XML")) << n;
  }
  for (std::size_t n = 0; n + 1 < brd.size(); n += 7) {
    // The schematic stays whole while the board is cut, so any failure must be blamed on the
    // board.
    pinmorph::Result<Library> lib =
        eagle::read_eagle_design_pair(sch, std::string_view(brd).substr(0, n));
    ASSERT_FALSE(lib) << n;  // the cut always breaks the board's XML
    EXPECT_TRUE(lib.error().alternate().starts_with("reading the board: malformed XML")) << n;
  }
}

}  // namespace
