// The real designs of the corpus: every embedded part is accounted for,
// every placed part finds what it maps to, schematics pair with boards.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>

#include "eagle_library.h"
#include "pinmorph/fileio.h"
#include "pinmorph/parts/names.h"
#include "support/corpus.h"

namespace {

using namespace pinmorph::parts;

// Returns an empty list when the design corpus is absent, so each test below sees no files and
// skips instead of failing.
std::vector<std::filesystem::path> designs(const std::string& ext) {
  const std::filesystem::path dir = testsupport::corpus_dir("eagle-designs");
  return dir.empty() ? std::vector<std::filesystem::path>{}
                     : testsupport::files_with_extension(dir, ext);
}

// Counts the children of the given name; for a missing parent, pugixml yields no children, so the
// count is zero.
std::size_t count(pugi::xml_node parent, const char* name) {
  std::size_t n = 0;
  for (pugi::xml_node c : parent.children(name)) n += c ? 1 : 0;
  return n;
}

TEST(DesignCorpus, EveryEmbeddedPartAndPlacedPartIsAccountedFor) {
  std::vector<std::filesystem::path> files = designs(".sch");
  for (const auto& b : designs(".brd")) files.push_back(b);
  if (files.empty()) GTEST_SKIP() << "no corpus";
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    pinmorph::Result<std::string> bytes = pinmorph::read_file(path.string());
    ASSERT_TRUE(bytes.ok());
    // Schematics and boards go through the same reader, and names are assigned under one fixed
    // library name so merged output names are settled before they are compared.
    pinmorph::Result<Library> read = eagle::read_eagle_design(*bytes);
    ASSERT_TRUE(read.ok()) << read.error().message();
    Library lib = std::move(read).value();
    assign_names(lib, "design");
    EXPECT_TRUE(lib.failures.empty());

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes->data(), bytes->size()));
    const pugi::xml_node drawing = doc.child("eagle").child("drawing");
    // A drawing with a board child is read as a board; any other drawing is taken as a schematic.
    const bool board = drawing.child("board");
    const pugi::xml_node design = board ? drawing.child("board") : drawing.child("schematic");
    // Packages are counted over all embedded libraries, duplicates included, because every one of
    // them must appear as its own footprint source part even when several merge into one output.
    std::size_t packages = 0, libraries = 0;
    for (pugi::xml_node l : design.child("libraries").children("library")) {
      ++libraries;
      packages += count(l.child("packages"), "package");
    }
    ASSERT_TRUE(lib.design);
    EXPECT_EQ(lib.design->libraries.size(), libraries);
    std::size_t footprint_parts = 0;
    std::set<std::size_t> used;
    for (const SourcePart& p : lib.design->parts)
      if (p.kind == "footprint") {
        ++footprint_parts;
        used.insert(p.index);
      }
    EXPECT_EQ(footprint_parts, packages);
    // Every footprint written stands for at least one source package.
    EXPECT_EQ(used.size(), lib.footprints.size());
    // A name qualified by library is one that several libraries hold.
    std::set<std::string> source_names;
    for (const SourcePart& p : lib.design->parts)
      if (p.kind == "footprint") source_names.insert(p.name);
    // An output name absent from the source names must be "name@library", and the bare name must
    // be held by two or more libraries, one of them the named one; e.g. "SO8@beta" needs SO8 in
    // beta and in some other library.
    for (const Footprint& fp : lib.footprints) {
      const std::string& name = fp.source_name;  // as merged, before making it a file name
      if (source_names.count(name)) continue;
      const std::size_t at = name.rfind('@');
      ASSERT_NE(at, std::string::npos) << name;
      std::set<std::string> holders;
      for (const SourcePart& p : lib.design->parts)
        if (p.kind == "footprint" && p.name == name.substr(0, at)) holders.insert(p.library);
      EXPECT_GE(holders.size(), 2u) << name;
      EXPECT_TRUE(holders.count(name.substr(at + 1))) << name;
    }

    // Boards place parts as "element" under "elements", schematics as "part" under "parts", and
    // each must yield exactly one placement.
    const std::size_t placed = count(design.child(board ? "elements" : "parts"),
                                     board ? "element" : "part");
    ASSERT_EQ(lib.design->placements.size(), placed);
    for (const Placement& p : lib.design->placements) {
      if (board) {
        EXPECT_TRUE(p.footprint && p.at) << p.name;
      } else {
        EXPECT_TRUE(p.symbol) << p.name;
      }
    }
  }
}

TEST(DesignCorpus, SchematicsReadWithTheirBoards) {
  const std::vector<std::filesystem::path> schematics = designs(".sch");
  if (schematics.empty()) GTEST_SKIP() << "no corpus";
  for (const std::filesystem::path& sch : schematics) {
    // A schematic is paired with the board of the same stem; schematics without one are skipped.
    std::filesystem::path brd = sch;
    brd.replace_extension(".brd");
    if (!std::filesystem::exists(brd)) continue;
    SCOPED_TRACE(sch.filename().string());
    pinmorph::Result<std::string> s = pinmorph::read_file(sch.string()),
                                  b = pinmorph::read_file(brd.string());
    ASSERT_TRUE(s.ok() && b.ok());
    pinmorph::Result<Library> pair = eagle::read_eagle_design_pair(*s, *b);
    ASSERT_TRUE(pair.ok()) << pair.error().message();
    pinmorph::Result<Library> alone = eagle::read_eagle_design(*s);
    ASSERT_TRUE(alone.ok());
    // The board adds no symbols, but it may add packages that only the board holds, so footprints
    // can only grow.
    EXPECT_EQ(pair->symbols.size(), alone->symbols.size());
    EXPECT_GE(pair->footprints.size(), alone->footprints.size());
    std::set<std::string> parts;
    for (const Placement& p : pair->design->placements) {
      // The parts set is filled while iterating, so this check relies on schematic placements
      // coming before the board's in the list.
      if (p.from == "schematic") parts.insert(p.name);
      // EAGLE keeps a board's elements to parts of the schematic.
      if (p.from == "board") {
        EXPECT_TRUE(p.footprint) << p.name;
        // A board element carries a symbol exactly when a schematic part of the same name exists.
        EXPECT_EQ(p.symbol.has_value(), parts.count(p.name) == 1) << p.name;
      }
    }
  }
}

}  // namespace
