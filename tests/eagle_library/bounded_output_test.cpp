// Libraries built so that their outputs would grow far faster than the
// file: names that multiply, attributes alike but for letter case, texts
// of many lines drawn in every unit. What comes out stays within a small
// multiple of what goes in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conventions.h"
#include "fixture.h"
#include "pinmorph/parts/gallery.h"
#include "pinmorph/parts/kicad.h"
#include "pinmorph/parts/names.h"
#include "pinmorph/parts/report.h"
#include "support/eagle_text.h"
#include "support/floods.h"

namespace {

using namespace pinmorph::parts;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The symbol library and the report of a library.
std::string written(Library& lib) {
  const std::vector<NameMapping> names = assign_names(lib, "lib");
  return kicad_symbol_library(lib) + report_text(library_report(lib, names, {}));
}

struct Previews {
  std::size_t bytes = 0;
  std::vector<std::string> svgs;
};

Previews previews(const Library& lib) {
  Previews p;
  const GalleryPage page = gallery_page(lib, {"lib", "lib.previews", ""});
  p.bytes = page.html.size();
  for (const PictureSpec& spec : page.pictures) {
    p.svgs.push_back(picture_svg(lib, spec));
    p.bytes += p.svgs.back().size();
  }
  return p;
}

TEST(BoundedOutput, MultipliedPartNamesAreCutAndSaySo) {
  // 400 technologies, each of whose names would be 400 * 401 bytes or
  // more, against the same library with names of a few bytes.
  const int n = 400;
  Library lib = fixture::read(testsupport::eagle_multiplied_names(n));
  ASSERT_EQ(lib.symbols.size() + lib.failures.size(), static_cast<std::size_t>(n));
  ASSERT_FALSE(lib.symbols.empty());
  const std::string device(static_cast<std::size_t>(n), 'D');
  for (std::size_t i = 0; i < lib.symbols.size(); ++i) {
    const Symbol& sym = lib.symbols[i];
    const std::string tail = "..." + std::to_string(i) + "?" + device.substr(0, 48);
    EXPECT_EQ(sym.source_name, std::to_string(i) +
                                   device.substr(0, eagle::library::kLongestPartName -
                                                        tail.size() - std::to_string(i).size()) +
                                   tail);
    EXPECT_TRUE(fixture::find_note(sym.log.notes, "the part's name", "bytes long"));
  }
  EXPECT_TRUE(fixture::find_note(lib.symbols[0].log.notes, "the part's name",
                                 "is " + std::to_string(n * (n + 1)) + " bytes long; it is cut to " +
                                     std::to_string(eagle::library::kLongestPartName)));

  std::string technologies;
  for (int i = 0; i < n; ++i) technologies += "<technology name=\"T" + std::to_string(i) + "\"/>";
  Library plain = fixture::read(testsupport::eagle_library(
      "<package name=\"P\"/>", "<symbol name=\"S\"><pin name=\"P\" x=\"0\" y=\"0\"/></symbol>",
      "<deviceset name=\"A\"><gates><gate name=\"G\" symbol=\"S\" x=\"0\" y=\"0\"/></gates><devices>"
      "<device name=\"D\"><technologies>" + technologies + "</technologies></device></devices></deviceset>"));
  // Each part's name shows a few times and its note once.
  EXPECT_LT(written(lib).size(), written(plain).size() + n * 8 * eagle::library::kLongestPartName);
}

TEST(BoundedOutput, AttributesAlikeButForLetterCaseGetNumberedFields) {
  const int n = 20000;
  Library lib = fixture::read(testsupport::eagle_attributes_in_letter_case(n));
  ASSERT_EQ(lib.symbols.size(), 1u);
  ASSERT_EQ(lib.symbols[0].fields.size(), static_cast<std::size_t>(n));
  const std::string text = kicad_symbol_library(lib);
  // The first keeps its name, the others count on in the order given.
  const auto name = [&](int i) { return lib.symbols[0].fields[static_cast<std::size_t>(i)].name; };
  EXPECT_NE(text.find("(property \"" + name(0) + "\" \"0\""), std::string::npos);
  EXPECT_NE(text.find("(property \"" + name(1) + "_2\" \"1\""), std::string::npos);
  EXPECT_NE(text.find("(property \"" + name(n - 1) + "_" + std::to_string(n) + "\" \"" +
                      std::to_string(n - 1) + "\""),
            std::string::npos);
  EXPECT_EQ(occurrences(text, "(property \"abcdefghijklmnopqrstuvwx_"), 0u);
}

TEST(BoundedOutput, ATextOfManyLinesDrawsWhatThePictureHolds) {
  const std::string file = testsupport::eagle_overbar_lines(100000);
  const Library lib = fixture::read(file);
  ASSERT_EQ(lib.symbols.size(), 1u);
  const Previews p = previews(lib);
  ASSERT_EQ(p.svgs.size(), 1u);
  EXPECT_EQ(occurrences(p.svgs[0], "<tspan text-decoration=\"overline\">a</tspan>"), 119u);
  EXPECT_LT(p.svgs[0].size(), 32'000u);
}

TEST(BoundedOutput, AFieldSharedByManyUnitsIsClippedInEach) {
  // A field of 16384 lines shown by 64 units: every unit's picture shows
  // its first lines.
  const std::string file = testsupport::eagle_shared_field(16384, 64);
  const Library lib = fixture::read(file);
  ASSERT_EQ(lib.symbols.size(), 1u);
  ASSERT_EQ(lib.symbols[0].unit_count, 64);
  const Previews p = previews(lib);
  ASSERT_EQ(p.svgs.size(), 64u);
  for (const std::string& svg : p.svgs) {
    EXPECT_EQ(occurrences(svg, ">line</tspan>"), 119u);
    EXPECT_EQ(occurrences(svg, ">\xE2\x80\xA6</tspan>"), 1u);
  }
  EXPECT_LT(p.bytes, 4 * file.size());
}

TEST(BoundedOutput, ThousandsOfSmallPartsStopAtTheBudget) {
  // 6,000 parts of some 70 bytes of source each, every one of which would
  // write a few kilobytes: the parts past the budget become failures, one
  // per device rather than one per technology, and all that is written,
  // previews and page included, stays within the budget (a fixed 16 MiB and
  // 16 times the file).
  const int sets = 600, technologies = 10;
  const std::string file = testsupport::eagle_many_small_parts(sets, technologies);
  Library lib = fixture::read(file);
  EXPECT_GT(lib.symbols.size(), 1000u);
  EXPECT_LT(lib.symbols.size(), static_cast<std::size_t>(sets * technologies));
  ASSERT_FALSE(lib.failures.empty());
  EXPECT_LT(lib.failures.size(), static_cast<std::size_t>(sets));
  EXPECT_NE(lib.failures.back().reason.find("with the device's 9 technologies after this one"),
            std::string::npos);
  const std::size_t bytes = written(lib).size() + previews(lib).bytes;
  EXPECT_LT(bytes, (std::size_t{16} << 20) + 16 * file.size());
}

}  // namespace
