// KiCad library tables: merging into a user's table without changing what
// is there, refusing what is not a table, and the project folder rules.
#include "lib_tables.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using lib_tables::Kind;
using lib_tables::Library;
using lib_tables::Outcome;
using testsupport::slurp;
using testsupport::TempDir;
using testsupport::write_text;

// A user's table with a quoted entry, a bare-atom entry and an escaped quote in descr. Tests
// compare everything but its last two characters, the closing ")\n".
const std::string kUserTable =
    "(fp_lib_table\n"
    "  (version 7)\n"
    "  (lib (name \"Mine\")(type \"KiCad\")(uri \"${KIPRJMOD}/mine.pretty\")(options \"\")"
    "(descr \"hand \\\"made\\\"\"))\n"
    "  (lib (name Old)(type Legacy)(uri /opt/old.mod)(options \"\")(descr \"\"))\n"
    ")\n";

// The table is a footprint table, so only the footprint library counts; the symbol library in libs
// is left out of the outcomes.
TEST(LibTables, MergeKeepsEveryByteOfTheUsersTable) {
  const std::vector<Library> libs{{Kind::Footprints, "conv", "conv.pretty"},
                                  {Kind::Symbols, "conv", "conv.kicad_sym"}};
  auto merged = lib_tables::merge(kUserTable, Kind::Footprints, libs, "${KIPRJMOD}");
  ASSERT_TRUE(merged) << merged.error().alternate();
  EXPECT_TRUE(merged->changed);
  EXPECT_EQ(merged->outcomes, std::vector<Outcome>{Outcome::Added});
  // Cutting off the final ")\n" leaves the user's text, after which the new entry line and a fresh
  // ")\n" must follow.
  const std::string head = kUserTable.substr(0, kUserTable.size() - 2);
  EXPECT_EQ(merged->text, head +
                              "  (lib (name \"conv\")(type \"KiCad\")(uri \"${KIPRJMOD}/conv.pretty\")"
                              "(options \"\")(descr \"\"))\n)\n");

  // Merging again finds the entry and changes nothing.
  auto again = lib_tables::merge(merged->text, Kind::Footprints, libs, "${KIPRJMOD}");
  ASSERT_TRUE(again);
  // changed reports whether the text differs, and the caller can use it to skip rewriting the
  // file.
  EXPECT_FALSE(again->changed);
  EXPECT_EQ(again->text, merged->text);
  EXPECT_EQ(again->outcomes, std::vector<Outcome>{Outcome::Present});
}

// Outcomes come one per library, in input order. "Mine" and "Old" are Taken; "mine", which differs
// only in case, is Added; "a:b" and the empty nickname are Invalid.
TEST(LibTables, NicknamesAreNeverTakenOrRenamed) {
  // "Mine" and "Old" are the user's; a bare-atom name counts as well as a
  // quoted one. Nicknames compare exactly.
  const std::vector<Library> libs{{Kind::Footprints, "Mine", "Mine.pretty"},
                                  {Kind::Footprints, "Old", "Old.pretty"},
                                  {Kind::Footprints, "mine", "mine2.pretty"},
                                  {Kind::Footprints, "a:b", "a_b.pretty"},
                                  {Kind::Footprints, "", "x.pretty"}};
  auto merged = lib_tables::merge(kUserTable, Kind::Footprints, libs, "${KIPRJMOD}");
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->outcomes,
            (std::vector<Outcome>{Outcome::Taken, Outcome::Taken, Outcome::Added,
                                  Outcome::Invalid, Outcome::Invalid}));
  EXPECT_EQ(merged->text.substr(0, kUserTable.size() - 2), kUserTable.substr(0, kUserTable.size() - 2));
  EXPECT_NE(merged->text.find("(name \"mine\")"), std::string::npos);
  // A Taken library writes nothing, so its URI never appears.
  EXPECT_EQ(merged->text.find("Mine.pretty"), std::string::npos);

  // Two libraries of one run with the same nickname: the second is taken.
  auto twice = lib_tables::merge("", Kind::Symbols,
                                 {{Kind::Symbols, "x", "a/x.kicad_sym"},
                                  {Kind::Symbols, "x", "b/x.kicad_sym"}},
                                 "${KIPRJMOD}");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->outcomes, (std::vector<Outcome>{Outcome::Added, Outcome::Taken}));
}

// Empty or blank text gives a fresh table of version 7. A one-line table keeps its line, the new
// entry goes on a line of its own, and the closing ")" follows with no newline, since the original
// had none. The quote inside the nickname is escaped as \".
TEST(LibTables, NewAndOneLineTables) {
  struct Case {
    std::string existing;
    std::string expected;
  } cases[] = {
      {"", "(sym_lib_table\n  (version 7)\n  (lib (name \"n\\\"q\")(type \"KiCad\")"
           "(uri \"${KIPRJMOD}/n.kicad_sym\")(options \"\")(descr \"\"))\n)\n"},
      {" \n", "(sym_lib_table\n  (version 7)\n  (lib (name \"n\\\"q\")(type \"KiCad\")"
              "(uri \"${KIPRJMOD}/n.kicad_sym\")(options \"\")(descr \"\"))\n)\n"},
      {"(sym_lib_table (lib (name a)(uri b)))",
       "(sym_lib_table (lib (name a)(uri b))\n  (lib (name \"n\\\"q\")(type \"KiCad\")"
       "(uri \"${KIPRJMOD}/n.kicad_sym\")(options \"\")(descr \"\"))\n)"},
  };
  for (const Case& c : cases) {
    auto merged = lib_tables::merge(c.existing, Kind::Symbols,
                                    {{Kind::Symbols, "n\"q", "n.kicad_sym"}}, "${KIPRJMOD}");
    ASSERT_TRUE(merged) << c.existing;
    EXPECT_EQ(merged->text, c.expected);
  }
}

// merge returns an error for each of these; the texts cover a wrong table kind, a missing list, an
// unclosed list or string, and text left after the table.
TEST(LibTables, WhatIsNotATableIsRefused) {
  const std::string cases[] = {
      "(sym_lib_table (version 7))",          // a symbol table given as footprint table
      "fp_lib_table",                          // no list
      "(fp_lib_table (lib (name \"a\")",       // not closed
      "(fp_lib_table (lib (name \"a)))",       // a string not closed
      "(fp_lib_table) (fp_lib_table)",         // something after the table
      "(fp_lib_table))",                       // one ")" too many
  };
  for (const std::string& text : cases) {
    auto merged = lib_tables::merge(text, Kind::Footprints,
                                    {{Kind::Footprints, "n", "n.pretty"}}, "${KIPRJMOD}");
    EXPECT_FALSE(merged) << text;
  }
}

// With a .kicad_pro in the folder, register_libraries merges into that folder's two tables and
// writes them. It returns the lines shown to the user and appends warnings to errors.
TEST(LibTables, ProjectFolderTablesAreMergedAndWrittenSafely) {
  TempDir dir;
  const std::string d = dir.path.string();
  write_text(dir.path / "board.kicad_pro", "{}\n");
  write_text(dir.path / "fp-lib-table", kUserTable);
  const std::vector<Library> libs{{Kind::Symbols, "conv", "conv.kicad_sym"},
                                  {Kind::Footprints, "conv", "conv.pretty"},
                                  {Kind::Footprints, "Mine", "Mine.pretty"}};
  std::string errors;
  std::string shown = lib_tables::register_libraries(d, libs, errors);
  // The symbol table is reported before the footprint table, and the table that did not exist
  // before is created.
  EXPECT_EQ(shown, "Added to " + d + "/sym-lib-table: conv\nAdded to " + d + "/fp-lib-table: conv\n");
  // The refused nickname gives a warning naming both the nickname and the library that was not
  // added.
  EXPECT_EQ(errors, "WARNING: " + d + "/fp-lib-table already names another library Mine; "
                    "Mine.pretty was not added (convert with another --name, or rename the "
                    "table's entry)\n");
  const std::string fp = slurp(dir.path / "fp-lib-table");
  // The user's bytes stay untouched ahead of the appended entry.
  EXPECT_EQ(fp.substr(0, kUserTable.size() - 2), kUserTable.substr(0, kUserTable.size() - 2));
  EXPECT_NE(fp.find("(uri \"${KIPRJMOD}/conv.pretty\")"), std::string::npos);
  EXPECT_NE(slurp(dir.path / "sym-lib-table").find("(uri \"${KIPRJMOD}/conv.kicad_sym\")"),
            std::string::npos);

  // A second run finds both; nothing is rewritten and no temporary file stays.
  errors.clear();
  // Repeating the run with only the two added libraries reports them as already present.
  shown = lib_tables::register_libraries(d, {libs[0], libs[1]}, errors);
  EXPECT_EQ(shown, "Already in " + d + "/sym-lib-table: conv\nAlready in " + d +
                       "/fp-lib-table: conv\n");
  EXPECT_EQ(errors, "");
  EXPECT_EQ(slurp(dir.path / "fp-lib-table"), fp);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // Only the project file and the two tables remain, so any temporary file used while writing has
  // been removed.
  EXPECT_EQ(names, (std::vector<std::string>{"board.kicad_pro", "fp-lib-table", "sym-lib-table"}));

  // A table that is a symbolic link, or not a table, is left as it is.
  fs::remove(dir.path / "sym-lib-table");
  write_text(dir.path / "elsewhere", "(sym_lib_table\n)\n");
  fs::create_symlink("elsewhere", dir.path / "sym-lib-table");
  write_text(dir.path / "fp-lib-table", "not a table");
  errors.clear();
  // A table behind a symbolic link is not followed, and a text not starting with "(" is refused.
  // Each gets a warning and nothing is shown.
  shown = lib_tables::register_libraries(d, {libs[0], libs[1]}, errors);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(errors, "WARNING: " + d + "/sym-lib-table is a symbolic link; it was not changed\n" +
                        "WARNING: " + d + "/fp-lib-table does not read as a library table (it "
                        "does not start with \"(\"); it was not changed\n");
  // The link's target is unchanged, which shows the link was not written through.
  EXPECT_EQ(slurp(dir.path / "elsewhere"), "(sym_lib_table\n)\n");
  EXPECT_EQ(slurp(dir.path / "fp-lib-table"), "not a table");
}

// Without a .kicad_pro the tables are not touched. The entries to paste are shown grouped by
// table, with absolute URIs built from the folder, and the trailing "/" in the argument does not
// double the separator.
TEST(LibTables, OutsideAProjectTheLinesToPasteAreShown) {
  TempDir dir;
  // canonical gives the fully resolved path, which is the form the shown URIs must match.
  const std::string d = fs::canonical(dir.path).string();
  std::string errors;
  const std::string shown = lib_tables::register_libraries(
      d + "/", {{Kind::Symbols, "a", "a.kicad_sym"}, {Kind::Footprints, "a", "a.pretty"},
                {Kind::Footprints, "b", "b.pretty"}},
      errors);
  EXPECT_EQ(shown, "To use them in KiCad, add to its sym-lib-table:\n"
                   "  (lib (name \"a\")(type \"KiCad\")(uri \"" + d +
                       "/a.kicad_sym\")(options \"\")(descr \"\"))\n"
                       "and to its fp-lib-table:\n"
                       "  (lib (name \"a\")(type \"KiCad\")(uri \"" + d +
                       "/a.pretty\")(options \"\")(descr \"\"))\n"
                       "  (lib (name \"b\")(type \"KiCad\")(uri \"" + d +
                       "/b.pretty\")(options \"\")(descr \"\"))\n");
  EXPECT_EQ(errors, "");
  // Nothing is written into the folder.
  EXPECT_TRUE(fs::is_empty(dir.path));
}

}  // namespace
