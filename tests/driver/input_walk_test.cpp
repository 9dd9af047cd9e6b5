// Which files convert-library reads: what a folder gives, in which order,
// with which bounds, and how schematics and boards pair.
#include "input_walk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::write_text;

// The head of an XML Eagle file; the tests take it whatever the extension.
const std::string kEagle = "<?xml version=\"1.0\"?>\n<!DOCTYPE eagle SYSTEM \"eagle.dtd\">\n<eagle>";
// The explicit length keeps each head byte for byte.
const std::string kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// Without the explicit length, the zero bytes would end this literal early.
const std::string kBinaryEagle("\x10\x80\x00\x00", 4);

// is_input decides from the first bytes and the extension together: the XML head is taken under
// any extension, while the two binary heads are taken only with the extensions listed as true
// below.
TEST(InputWalk, FilesAreTakenByTheirFirstBytes) {
  struct Case {
    std::string head, ext;
    bool taken;
  } cases[] = {
      {kEagle, "lbr", true},
      {kEagle, "txt", true},  // the content decides
      {kCompound, "schlib", true},
      {kCompound, "intlib", true},
      {kCompound, "doc", false},  // some other compound document
      {kBinaryEagle, "brd", true},
      {kBinaryEagle, "bin", false},
      {"EESchema Schematic File Version 4", "sch", false},
      {"", "lbr", false},
      {std::string(5000, ' ') + "<eagle", "lbr", false},  // beyond the head read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext + ": " + c.head.substr(0, 12));
    // Each head is cut to 4096 bytes, so "<eagle" placed after 5000 spaces is never seen.
    EXPECT_EQ(input_walk::is_input(c.head.substr(0, 4096), c.ext), c.taken);
  }
}

// A tree with libraries, a design pair, other files, a link to a file and
// a link looping back to the top.
struct Tree {
  // Owns the temporary folder, so the tree is deleted when the Tree goes out of scope.
  TempDir dir;
  fs::path top;
  Tree() : top(dir.path / "top") {
    fs::create_directories(top / "sub" / "deeper");
    write_text(top / "b.lbr", kEagle);
    write_text(top / "A.lbr", kEagle);
    write_text(top / "notes.txt", "hello");
    write_text(top / "sub" / "x.sch", kEagle);
    write_text(top / "sub" / "x.brd", kEagle);
    write_text(top / "sub" / "deeper" / "old.lbr", kBinaryEagle);
    write_text(top / "sub" / "deeper" / "y.brd", kEagle);
    // The loop link points back to top; a walk that followed it would never end.
    fs::create_directory_symlink("..", top / "sub" / "loop");
    // A link to a file; the walk takes it as a file of its own.
    fs::create_symlink("../b.lbr", top / "sub" / "linked.lbr");
  }
};

// Paths sort by their bytes, so "A.lbr" (65) comes before "b.lbr" (98). The link to a file appears
// under its own path, and the folder link is counted as skipped without being entered.
TEST(InputWalk, AFolderGivesItsLibrariesAndDesignsInPathOrder) {
  Tree t;
  pinmorph::Result<input_walk::Walk> w = input_walk::walk(t.top.string());
  ASSERT_TRUE(w) << w.error().message();
  const std::string at = t.top.string() + "/";
  EXPECT_EQ(w->files, (std::vector<std::string>{at + "A.lbr", at + "b.lbr",
                                                at + "sub/deeper/old.lbr", at + "sub/deeper/y.brd",
                                                at + "sub/linked.lbr", at + "sub/x.brd",
                                                at + "sub/x.sch"}));
  EXPECT_EQ(w->skipped, 2u);  // notes.txt and the link to a folder
}

TEST(InputWalk, TheWalkIsBounded) {
  Tree t;
  // A limit of 1 fails because sub/deeper lies two levels below top.
  pinmorph::Result<input_walk::Walk> shallow = input_walk::walk(t.top.string(), 1);
  ASSERT_FALSE(shallow);
  EXPECT_NE(shallow.error().message().find("nests folders deeper than 1 levels"),
            std::string::npos);
  // With a limit of 5 entries the walk fails. The tree holds 11 entries (4 in top, 5 in sub, 2 in
  // deeper), and the next walk passes with a limit of exactly 11, so the entry limit is inclusive.
  pinmorph::Result<input_walk::Walk> small = input_walk::walk(t.top.string(), 64, 5);
  ASSERT_FALSE(small);
  EXPECT_NE(small.error().message().find("holds more than 5 entries"), std::string::npos);
  EXPECT_TRUE(input_walk::walk(t.top.string(), 2, 11));  // exactly enough
  EXPECT_FALSE(input_walk::walk((t.top / "missing").string()));
}

// A .sch and a .brd pair when they share a folder and a stem, whatever the case of the extension.
// The pair takes the place of whichever came first, with the schematic as path and the board as
// board. A stem named twice among the schematics stops the pairing, an extra board stays alone,
// and an .lbr never pairs.
TEST(InputWalk, SchematicsAndBoardsOfOneStemPair) {
  using Inputs = std::vector<input_walk::Input>;
  struct Case {
    std::vector<std::string> files;
    Inputs inputs;
  } cases[] = {
      {{"x.sch", "x.brd"}, {{"x.sch", "x.brd"}}},
      {{"x.BRD", "a.lbr", "x.Sch"}, {{"x.Sch", "x.BRD"}, {"a.lbr", ""}}},
      {{"d/x.sch", "x.brd"}, {{"d/x.sch", ""}, {"x.brd", ""}}},  // other folders
      {{"./d/x.sch", "d/x.brd"}, {{"./d/x.sch", "d/x.brd"}}},
      {{"x.sch", "y.brd", "x.sch"}, {{"x.sch", ""}, {"y.brd", ""}, {"x.sch", ""}}},
      {{"x.sch", "x.brd", "x.brd"}, {{"x.sch", "x.brd"}, {"x.brd", ""}}},
      {{"x.lbr", "x.brd"}, {{"x.lbr", ""}, {"x.brd", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.files));
    Inputs got = input_walk::pair_designs(c.files);
    ASSERT_EQ(got.size(), c.inputs.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].path, c.inputs[i].path);
      EXPECT_EQ(got[i].board, c.inputs[i].board);
    }
  }
}

// A folder is expanded in place among the named files, and p.sch and p.brd still pair across it.
// folders holds one entry per named folder, with its counts of inputs and skipped entries.
TEST(InputWalk, FoldersTakeTheirPlaceAmongNamedFiles) {
  Tree t;
  const std::string top = t.top.string();
  pinmorph::Result<input_walk::Inputs> in =
      input_walk::collect({"p.sch", (t.top / "sub" / "deeper").string(), "q.lbr", "p.brd"});
  ASSERT_TRUE(in) << in.error().message();
  std::vector<std::pair<std::string, std::string>> got;
  for (const input_walk::Input& i : in->inputs) got.emplace_back(i.path, i.board);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"p.sch", "p.brd"},
                     {top + "/sub/deeper/old.lbr", ""},
                     {top + "/sub/deeper/y.brd", ""},
                     {"q.lbr", ""}}));
  ASSERT_EQ(in->folders.size(), 1u);
  EXPECT_EQ(in->folders[0].inputs, 2u);
  EXPECT_EQ(in->folders[0].skipped, 0u);

  pinmorph::Result<input_walk::Inputs> whole = input_walk::collect({top});
  ASSERT_TRUE(whole);
  // The walk gives 7 files, and the pair x.sch and x.brd makes one input of them.
  EXPECT_EQ(whole->inputs.size(), 6u);  // x.sch and x.brd are one
  EXPECT_EQ(whole->folders[0].inputs, 6u);
  EXPECT_EQ(whole->folders[0].skipped, 2u);
}

}  // namespace
