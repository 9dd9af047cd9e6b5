// Real libraries of the shared corpus: every file converts and previews
// without fault, and the counts of converted items match what is known of
// each library's first package and first symbol.
#include "support/corpus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "eagle.h"
#include "pinmorph/fileio.h"
#include "pinmorph/text.h"
#include "xml_check.h"

namespace eagle {
namespace {

// Overlapping hits count too, since each search resumes one byte past the start of the last hit
// rather than past its end.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
    ++n;
  return n;
}

// Counts in the first package (SMD pads, through-hole pads, wires on the
// outline layers) and the first symbol (pins).
struct Facts {
  // smd, tht and lines are matched against pad and fp_line entries in the footprint text, and smd
  // plus tht against the rounded pad rects of its preview; pins are matched against bidirectional
  // pin entries in the symbol.
  std::size_t smd, tht, lines, pins;
};

// Keyed by file name with its extension, as path.filename() gives it; the all-zero entry stands
// for a library with nothing to convert, so both texts and both previews must come out empty.
const std::map<std::string, Facts> kFacts = {
    {"sparkfun__SparkFun-Connectors.lbr", {6, 0, 16, 6}},
    {"LibrePCB__testlibrary.lbr", {8, 9, 5, 8}},
    {"Ell-i__ELL-i-DigitalIC.lbr", {25, 0, 11, 25}},
    {"nonNoise__Akizuki.lbr", {0, 3, 13, 3}},
    {"RoboJackets__RoboJackets-Capacitors.lbr", {0, 2, 8, 2}},
    {"Seeed-Studio__OPL_Relay.lbr", {0, 5, 4, 5}},
    {"clueboard__Headers.lbr", {0, 510, 308, 52}},
    {"MacroFab__MF_IC_Analog.lbr", {0, 0, 0, 0}},
    {"MacroYau__energy-harvesting-pmic.lbr", {21, 0, 4, 19}},
    {"aidanchandra__RpiPico.lbr", {43, 43, 94, 36}},
};

TEST(Corpus, EveryLibraryConvertsAndPreviews) {
  std::filesystem::path dir = testsupport::corpus_dir("eagle");
  // Without a corpus the test is skipped, not failed; with one, it must hold at least one library,
  // or the loop below would pass having checked nothing.
  if (dir.empty()) GTEST_SKIP() << "no corpus";
  std::vector<std::filesystem::path> files = testsupport::files_with_extension(dir, ".lbr");
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& path : files) {
    const std::string file = path.filename().string();
    SCOPED_TRACE(file);
    pinmorph::Result<std::string> bytes = pinmorph::read_file(path.string());
    ASSERT_TRUE(bytes.ok()) << bytes.error().alternate();
    const std::string text = pinmorph::decode_utf8_lossy(*bytes);
    // The file stem, such as clueboard__Headers, names every output, and the footprint text must
    // open with it.
    const std::string name = path.stem().string();

    pinmorph::Result<KicadTexts> kicad = convert(text, name);
    ASSERT_TRUE(kicad.ok()) << kicad.error().alternate();
    const std::string symbol_svg = render_symbol_svg(text, name);
    const std::string footprint_svg = render_footprint_svg(text, name);
    // The program makes all four at once: the same bytes.
    pinmorph::Result<Outputs> all = convert_all(text, name);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->symbol, kicad->symbol);
    EXPECT_EQ(all->footprint, kicad->footprint);
    EXPECT_EQ(all->symbol_svg, symbol_svg);
    EXPECT_EQ(all->footprint_svg, footprint_svg);

    auto facts = kFacts.find(file);
    if (facts == kFacts.end()) {
      ADD_FAILURE() << "no facts for this library";
      // Only the count checks are skipped; conversion and the agreement of the two ways of
      // converting were already checked for this file.
      continue;
    }
    const Facts& f = facts->second;
    if (f.smd + f.tht + f.lines == 0) {
      EXPECT_EQ(kicad->footprint, "");
      EXPECT_EQ(footprint_svg, "");
    } else {
      // rfind from position 0 can only match at the very start, so this asserts a prefix.
      EXPECT_EQ(kicad->footprint.rfind("(footprint \"" + name + "\" ", 0), 0u);
      EXPECT_EQ(kicad->footprint.substr(kicad->footprint.size() - 2), ")\n");
      EXPECT_EQ(count(kicad->footprint, "\" smd "), f.smd);
      EXPECT_EQ(count(kicad->footprint, "\" thru_hole circle "), f.tht);
      EXPECT_EQ(count(kicad->footprint, "  (fp_line "), f.lines);
      // Every pad, surface or through-hole, is drawn as one rect with this corner radius.
      EXPECT_EQ(count(footprint_svg, " rx=\"0.05\" "), f.smd + f.tht);
      EXPECT_TRUE(eagle_test::is_well_formed_xml(footprint_svg));
    }
    if (f.pins == 0) {
      EXPECT_EQ(kicad->symbol, "");
      EXPECT_EQ(symbol_svg, "");
    } else {
      EXPECT_EQ(kicad->symbol.rfind("(kicad_symbol_lib (version 20211014) ", 0), 0u);
      EXPECT_EQ(count(kicad->symbol, "(pin bidirectional line "), f.pins);
      // The caption closes the preview, e.g. " (EAGLE, 6 pins)</text></svg>" for the SparkFun
      // connectors.
      EXPECT_NE(symbol_svg.find(" (EAGLE, " + std::to_string(f.pins) + " pins)</text></svg>\n"),
                std::string::npos);
      EXPECT_TRUE(eagle_test::is_well_formed_xml(symbol_svg));
    }
  }
}

}  // namespace
}  // namespace eagle
