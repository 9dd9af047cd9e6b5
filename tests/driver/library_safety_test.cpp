// convert-library and the user's disk: it writes only its own files, never
// through a link, replaces a library's outputs all together or not at all,
// and gives names that work on every system.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run_program;
using testsupport::slurp;
using testsupport::TempDir;
using testsupport::write_text;

const std::string kArrow = "\xE2\x86\x92";

// An EAGLE library with one package of each name given (one pad each) and
// a device set "D" with a device on each package.
std::string eagle_library(const std::vector<std::string>& packages) {
  // The helper uses one symbol and one device set, so the symbol count depends only on the device
  // set, not on the number of packages.
  std::string s = "<eagle version=\"9\"><drawing><library><packages>";
  for (const std::string& p : packages)
    s += "<package name=\"" + p +
         "\"><smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/></package>";
  s += "</packages><symbols><symbol name=\"S\"><pin name=\"A\" x=\"-5.08\" y=\"0\" "
       "length=\"short\"/></symbol></symbols><devicesets><deviceset name=\"D\"><gates>"
       "<gate name=\"G\" symbol=\"S\" x=\"0\" y=\"0\"/></gates><devices>";
  // Devices are named by their index, 0, 1 and so on, one for each package.
  for (std::size_t i = 0; i < packages.size(); ++i)
    s += "<device name=\"" + std::to_string(i) + "\" package=\"" + packages[i] +
         "\"><connects><connect gate=\"G\" pin=\"A\" pad=\"1\"/></connects><technologies>"
         "<technology name=\"\"/></technologies></device>";
  return s + "</devices></deviceset></devicesets></library></drawing></eagle>\n";
}

// Every entry under `dir` but the test's own output captures, with the
// content of files ("->target" for links, "/" for folders).
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    // Links are recorded by their target and not followed, so replacing a link or writing through
    // it both show up as a change.
    if (e.is_symlink())
      out[rel] = "->" + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      out[rel] = "/";
    else
      out[rel] = slurp(e.path());
  }
  return out;
}

// Map keys are kept sorted, so the names come out sorted.
std::vector<std::string> names_of(const std::map<std::string, std::string>& t) {
  std::vector<std::string> names;
  for (const auto& [name, content] : t) names.push_back(name);
  return names;
}

TEST(LibrarySafety, LinksInTheOutputsAreReplacedNeverFollowed) {
  TempDir dir;
  fs::create_directories(dir.path / "lib" / "lib.pretty");
  write_text(dir.path / "lib" / "lib.lbr", eagle_library({"R0805", "C0603"}));
  write_text(dir.path / "bashrc", "precious");
  write_text(dir.path / "file", "precious too");
  // From lib/lib.pretty, ../../bashrc leads to dir/bashrc, so following the link would overwrite
  // that file.
  fs::create_symlink("../../bashrc", dir.path / "lib" / "lib.pretty" / "R0805.kicad_mod");
  // From lib, ../file leads to dir/file.
  fs::create_symlink("../file", dir.path / "lib" / "lib.report.json");

  testsupport::ProgramRun run = run_program({"convert-library", "lib/lib.lbr"}, dir.path);
  EXPECT_EQ(run.status, 0) << run.err;
  // The link targets keep their contents, while the outputs at the links' paths become regular
  // files.
  EXPECT_EQ(slurp(dir.path / "bashrc"), "precious");
  EXPECT_EQ(slurp(dir.path / "file"), "precious too");
  const fs::path footprint = dir.path / "lib" / "lib.pretty" / "R0805.kicad_mod";
  EXPECT_FALSE(fs::is_symlink(footprint));
  EXPECT_EQ(slurp(footprint).substr(0, 19), "(footprint \"R0805\"\n");
  EXPECT_FALSE(fs::is_symlink(dir.path / "lib" / "lib.report.json"));
  EXPECT_EQ(slurp(dir.path / "lib" / "lib.report.json").substr(0, 1), "{");

  // An output folder that is a link is refused, and nothing changes.
  for (const char* folder : {"lib.pretty", "lib.previews"}) {
    SCOPED_TRACE(folder);
    fs::create_directories(dir.path / "elsewhere");
    fs::remove_all(dir.path / "lib" / folder);
    // The real output folder is replaced by a link to elsewhere for this pass.
    fs::create_symlink("../elsewhere", dir.path / "lib" / folder);
    // tree records the link itself, so an equal tree afterwards shows that neither the link nor
    // elsewhere was written.
    const auto before = tree(dir.path);
    run = run_program({"convert-library", "lib/lib.lbr", "--previews"}, dir.path);
    EXPECT_EQ(run.status, 1);
    // There is no OK line: the input is refused before any output is made.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ERROR: lib/lib.lbr: lib/" + std::string(folder) +
                           " is a symbolic link; refusing to write through it\n");
    EXPECT_EQ(tree(dir.path), before);
    // Removing the link lets the next pass start without that folder.
    fs::remove(dir.path / "lib" / folder);
  }
}

TEST(LibrarySafety, StaleFilesGoAndHandPlacedFilesStay) {
  TempDir dir;
  write_text(dir.path / "lib.lbr", eagle_library({"A", "B"}));
  // --previews makes a previews folder that the next run, without the option, has to deal with.
  testsupport::ProgramRun run = run_program({"convert-library", "lib.lbr", "--previews"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  write_text(dir.path / "lib.pretty" / "mine.kicad_mod", "a person's footprint");
  write_text(dir.path / "lib.previews" / "notes.txt", "a person's notes");
  write_text(dir.path / "other.txt", "not a library output");
  // What a killed run left goes; a running one's staging folder stays.
  fs::create_directories(dir.path / ".lib.staging-2147483647-0" / "lib.pretty");
  write_text(dir.path / ".lib.staging-2147483647-0" / "lib.pretty" / "A.kicad_mod", "x");
  // Named with the test's own pid, which stays alive while the program runs, this folder stands
  // for a run still in progress.
  const std::string running = ".lib.staging-" + std::to_string(getpid()) + "-0";
  fs::create_directories(dir.path / running);

  // The new version has no B and no previews.
  write_text(dir.path / "lib.lbr", eagle_library({"A"}));
  run = run_program({"convert-library", "lib.lbr"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  // fs::remove returns true only if the folder existed, so this checks that the program left it
  // alone.
  EXPECT_TRUE(fs::remove(dir.path / running));
  const auto after = tree(dir.path);
  // B's footprint and the previews are gone; lib.previews stays only because it still holds
  // notes.txt, and the other staging folder has been removed.
  EXPECT_EQ(names_of(after),
            (std::vector<std::string>{".lib.outputs", "lib.kicad_sym", "lib.lbr", "lib.pretty",
                                      "lib.pretty/A.kicad_mod", "lib.pretty/mine.kicad_mod",
                                      "lib.previews", "lib.previews/notes.txt",
                                      "lib.report.json", "other.txt"}));
  EXPECT_EQ(after.at("lib.pretty/mine.kicad_mod"), "a person's footprint");
  const std::string report = after.at("lib.report.json");
  // The report lists both hand-placed files, the one in the footprint folder and the one in the
  // previews folder.
  EXPECT_NE(report.find("\"kept_files\": [\n    \"lib.pretty/mine.kicad_mod\",\n    "
                        "\"lib.previews/notes.txt\"\n  ]\n}"),
            std::string::npos)
      << report;

  // Once the person's files are gone, so is the folder of the old previews.
  fs::remove(dir.path / "lib.previews" / "notes.txt");
  ASSERT_EQ(run_program({"convert-library", "lib.lbr"}, dir.path).status, 0);
  // With no files of a person left in it, the stale previews folder is removed.
  EXPECT_FALSE(fs::exists(dir.path / "lib.previews"));
}

TEST(LibrarySafety, AFailedRunLeavesThePreviousOutputsAsTheyWere) {
  TempDir dir;
  write_text(dir.path / "lib.lbr", eagle_library({"A", "B"}));
  ASSERT_EQ(run_program({"convert-library", "lib.lbr"}, dir.path).status, 0);
  // The new version drops B and adds C and D, so a successful run would change the outputs.
  write_text(dir.path / "lib.lbr", eagle_library({"A", "C", "D"}));
  const auto before = tree(dir.path);

  // A file-size limit below the size of an output.
  testsupport::ProgramRun run = run_program({"convert-library", "lib.lbr"}, dir.path, [] {
    struct rlimit limit {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ERROR: lib.lbr: writing lib.kicad_sym: File too large (os error 27)\n");
  // None of the new outputs is visible, and the outputs of the previous run stay exactly as they
  // were.
  EXPECT_EQ(tree(dir.path), before);

  // A .pretty that is a file.
  fs::remove_all(dir.path / "lib.pretty");
  // A regular file sits where the .pretty folder belongs.
  write_text(dir.path / "lib.pretty", "a file");
  const auto with_file = tree(dir.path);
  run = run_program({"convert-library", "lib.lbr"}, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ERROR: lib.lbr: lib.pretty is not a folder; refusing to replace it\n");
  EXPECT_EQ(tree(dir.path), with_file);

  // A file in the .pretty that is a folder, found only once every output
  // is made: the renames done so far are undone.
  fs::remove(dir.path / "lib.pretty");
  // C.kicad_mod is a folder, where the new run will want a footprint file.
  fs::create_directories(dir.path / "lib.pretty" / "C.kicad_mod");
  const auto with_folder = tree(dir.path);
  run = run_program({"convert-library", "lib.lbr"}, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "ERROR: lib.lbr: lib.pretty/C.kicad_mod is a folder; refusing to replace it\n");
  // The tree is the same, so the renames made before the folder was found were undone.
  EXPECT_EQ(tree(dir.path), with_folder);
}

TEST(LibrarySafety, ClashesAreDecidedOnTheRealFiles) {
  TempDir dir;
  fs::create_directories(dir.path / "a");
  // nfc and nfd are the two spellings of one name used in the second case.
  const std::string nfc = "caf\xC3\xA9", nfd = "cafe\xCC\x81";
  for (const std::string& name : {std::string("lib"), std::string("Lib"), nfc, nfd})
    write_text(dir.path / "a" / (name + ".lbr"), eagle_library({"P"}));
  // l is a second name for folder a, so l/Lib.lbr reaches the same folder as a/lib.lbr.
  fs::create_symlink("a", dir.path / "l");
  // An absolute path names the same file as a/lib.lbr, which the third case expects to be skipped,
  // not refused.
  const std::string abs = (dir.path / "a" / "lib.lbr").string();

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      // One folder by two names, two names that differ only in case.
      {{"a/lib.lbr", "l/Lib.lbr"},
       1,
       "OK: a/lib.lbr " + kArrow + " a/lib.kicad_sym (1 symbol) + a/lib.pretty (1 footprint) + "
           "a/lib.report.json\n",
       "ERROR: l/Lib.lbr: its outputs l/Lib.* are those of a/lib.lbr; give another --out-dir\n"},
      // Two spellings of one name in Unicode.
      {{"a/" + nfc + ".lbr", "a/" + nfd + ".lbr"},
       1,
       "OK: a/" + nfc + ".lbr " + kArrow + " a/" + nfc + ".kicad_sym (1 symbol) + a/" + nfc +
           ".pretty (1 footprint) + a/" + nfc + ".report.json\n",
       "ERROR: a/" + nfd + ".lbr: its outputs a/" + nfd + ".* are those of a/" + nfc +
           ".lbr; give another --out-dir\n"},
      // The same file twice is converted once.
      {{"a/lib.lbr", abs},
       0,
       "OK: a/lib.lbr " + kArrow + " a/lib.kicad_sym (1 symbol) + a/lib.pretty (1 footprint) + "
           "a/lib.report.json\nSKIPPED: " + abs + ": the same file as a/lib.lbr, converted once\n",
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"convert-library"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testsupport::expect_run(args, dir.path, c.status, c.out, c.err);
  }
  // Lib.lbr was refused, so none of its outputs appear next to lib's.
  EXPECT_FALSE(fs::exists(dir.path / "a" / "Lib.kicad_sym"));
}

TEST(LibrarySafety, NoOutputReplacesAnInput) {
  TempDir dir;
  // A library saved under the name of another library's report.
  const std::string second = eagle_library({"Q"});
  write_text(dir.path / "a.lbr", eagle_library({"P"}));
  // a.report.json holds a real EAGLE library, so it is converted as the second input, while its
  // name is also a.lbr's report.
  write_text(dir.path / "a.report.json", second);
  testsupport::ProgramRun run =
      run_program({"convert-library", "a.lbr", "a.report.json"}, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ERROR: a.lbr: a.report.json is an input file; refusing to overwrite it\n");
  // The second input still converts, with outputs named after its own base name, a.report.
  EXPECT_EQ(testsupport::result_lines(run.out), "OK: a.report.json " + kArrow +
                         " a.report.kicad_sym (1 symbol) + a.report.pretty (1 footprint) + "
                         "a.report.report.json\n");
  EXPECT_EQ(slurp(dir.path / "a.report.json"), second);
  // The refusal stops all of a.lbr's outputs, not just the report.
  EXPECT_FALSE(fs::exists(dir.path / "a.kicad_sym"));
}

TEST(LibrarySafety, NamesAndLinksWorkOnEverySystemAndInKicad) {
  TempDir dir;
  // The names include a colon, the reserved Windows name CON, a name with an extension inside it,
  // and a colon followed by a space.
  write_text(dir.path / "my:lib.lbr", eagle_library({"CON", "aux.txt", "IC: AMC1200"}));
  testsupport::ProgramRun run = run_program({"convert-library", "my:lib.lbr"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  // Colons become underscores, CON and aux get an underscore appended, and spaces stay; the input
  // itself keeps its name.
  EXPECT_EQ(names_of(tree(dir.path)),
            (std::vector<std::string>{".my_lib.outputs", "my:lib.lbr", "my_lib.kicad_sym",
                                      "my_lib.pretty", "my_lib.pretty/CON_.kicad_mod",
                                      "my_lib.pretty/IC_ AMC1200.kicad_mod",
                                      "my_lib.pretty/aux_.txt.kicad_mod", "my_lib.report.json"}));
  // Each symbol's Footprint property uses the renamed library and footprint names, so the links
  // resolve in KiCad.
  const std::string symbols = slurp(dir.path / "my_lib.kicad_sym");
  for (const char* link : {"\"my_lib:CON_\"", "\"my_lib:aux_.txt\"", "\"my_lib:IC_ AMC1200\""})
    EXPECT_NE(symbols.find(std::string("(property \"Footprint\" ") + link), std::string::npos)
        << link;
}

}  // namespace
