// The program run as users run it: streams, exit status, files written.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run_program;
using testsupport::TempDir;
using testsupport::write_text;

// Expected standard error for a missing or unrecognized command word, with exit status 2. It is
// compared byte for byte, so any change to the program's usage text must be made here too.
const std::string kUsage =
    "tarnel-pinmorph 0.1.0\n"
    "\n"
    "USAGE:\n"
    "  tarnel-pinmorph convert <library-file> [--out-dir <dir>] [--name <name>]\n"
    "  tarnel-pinmorph convert-library <library-file>... [--out-dir <dir>]\n"
    "                                  [--name <name>] [--previews]\n"
    "  tarnel-pinmorph version\n"
    "\n"
    "Converts EAGLE/Fusion 360 .lbr and Altium .SchLib, .PcbLib and .IntLib into\n"
    "  <name>.kicad_sym + <name>.kicad_mod \xE2\x80\x94 the standard format every Tarnel EDA\n"
    "  app renders; convert takes one part of the library. convert-library takes\n"
    "  every part, into <name>.kicad_sym + <name>.pretty/ + <name>.report.json, and\n"
    "  with --previews a picture of each and a page of them all, <name>.html; it\n"
    "  also takes EAGLE designs (.sch, .brd) and folders of libraries and designs.\n"
    "  Original files are never modified.\n";

// A library with one package (two pads) and one symbol (two pins).
const std::string kLibrary =
    "<eagle version=\"9\"><drawing><library><packages><package name=\"P\">"
    "<smd name=\"1\" x=\"-1\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/>"
    "<smd name=\"2\" x=\"1\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/>"
    "</package></packages><symbols><symbol name=\"S\">"
    "<pin name=\"A\" x=\"-5.08\" y=\"0\" length=\"short\"/>"
    "<pin name=\"B\" x=\"5.08\" y=\"0\" length=\"short\" rot=\"R180\"/>"
    "</symbol></symbols></library></drawing></eagle>\n";

// Holds only packages, with no drawing or library element between the root and packages, and no
// symbol. The result line then lists only the footprint and its preview.
const std::string kFootprintOnly =
    "<eagle><packages><package name=\"P\">"
    "<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"2\" layer=\"1\"/>"
    "</package></packages></eagle>\n";

// The byte sequence the result line puts between the input and its outputs.
const std::string kArrow = "\xE2\x86\x92";

// Only the lowercase word "version", "-V" and "--version" print the version, and they ignore
// whatever follows; "Version" and "-v" get the usage. A missing library file gives status 1, even
// when "--name" and "--out-dir" consume the words after them as values.
TEST(Program, CommandWordsUsageAndVersion) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{}, 2, "", kUsage},
      {{"help"}, 2, "", kUsage},
      {{"-h"}, 2, "", kUsage},
      {{"--help"}, 2, "", kUsage},
      {{"Version"}, 2, "", kUsage},
      {{"-v"}, 2, "", kUsage},
      {{"version"}, 0, "tarnel-pinmorph 0.1.0\n", ""},
      {{"version", "extra", "args"}, 0, "tarnel-pinmorph 0.1.0\n", ""},
      {{"-V"}, 0, "tarnel-pinmorph 0.1.0\n", ""},
      {{"--version", "convert"}, 0, "tarnel-pinmorph 0.1.0\n", ""},
      {{"convert"}, 1, "", "ERROR: convert needs a library file\n"},
      {{"convert", "--name", "x"}, 1, "", "ERROR: convert needs a library file\n"},
      {{"convert", "--out-dir", "o", "--name"}, 1, "", "ERROR: convert needs a library file\n"},
  };
  // One directory serves every case, since none of them writes an output.
  TempDir dir;
  for (const auto& c : cases) testsupport::expect_run(c.args, dir.path, c.status, c.out, c.err);
}

TEST(Program, ErrorLines) {
  TempDir dir;
  // Each file trips one check: an unknown extension, a .lbr without an <eagle> root, and a root
  // with nothing to convert.
  write_text(dir.path / "notes.txt", "hello");
  write_text(dir.path / "plain.lbr", "<library><packages><package name=\"P\"></package>");
  write_text(dir.path / "empty.lbr", "<eagle></eagle>");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"convert", "x.lbr"}, "ERROR: reading x.lbr: No such file or directory (os error 2)\n"},
      // Reading comes before detection.
      {{"convert", "x.unknown"},
       "ERROR: reading x.unknown: No such file or directory (os error 2)\n"},
      {{"convert", "."}, "ERROR: reading .: Is a directory (os error 21)\n"},
      {{"convert", "notes.txt"},
       "ERROR: unrecognized library format: notes.txt (expected .lbr / .SchLib / .PcbLib)\n"},
      {{"convert", "plain.lbr", "--out-dir", "never"},
       "ERROR: not an EAGLE/Fusion .lbr (no <eagle> root)\n"},
      {{"convert", "empty.lbr"}, "ERROR: EAGLE library had no <symbol> or <package> to convert\n"},
  };
  // expect_failure also requires status 1 and empty standard output.
  for (const auto& c : cases) testsupport::expect_failure(c.args, dir.path, c.err);
  // The converter failed before anything was created.
  EXPECT_FALSE(fs::exists(dir.path / "never"));
}

// With no options the outputs go beside the input, named after its stem. The result line lists
// them with the same directory prefix as the input path.
TEST(Program, ConvertsEagleLibraryIntoItsDirectory) {
  TempDir dir;
  fs::create_directory(dir.path / "libs");
  write_text(dir.path / "libs" / "part.lbr", kLibrary);
  auto run = run_program({"convert", "libs/part.lbr"}, dir.path);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "OK: libs/part.lbr (EAGLE/Fusion, native) " + kArrow +
                         " libs/part.kicad_sym + libs/part.kicad_mod + libs/part-symbol.svg + "
                         "libs/part-footprint.svg\n");
  // fs::file_size throws if a file is missing, so the test fails with an exception rather than a
  // mismatch.
  for (const char* f : {"part.kicad_sym", "part.kicad_mod", "part-symbol.svg", "part-footprint.svg"})
    EXPECT_GT(fs::file_size(dir.path / "libs" / f), 0u) << f;
  // The input is unchanged.
  EXPECT_EQ(testsupport::slurp(dir.path / "libs" / "part.lbr"), kLibrary);
}

// Each case shows one scanning rule. Extra positional arguments are ignored, and b.lbr does not
// even exist. The last --name wins. A trailing --name without a value keeps the stem. An option
// takes the next word as its value even when that word looks like an option.
TEST(Program, OptionScanningAndNaming) {
  TempDir dir;
  write_text(dir.path / "a.lbr", kLibrary);
  write_text(dir.path / "PART.LBR", kLibrary);
  write_text(dir.path / "x.xml", kLibrary);
  write_text(dir.path / "fp.lbr", kFootprintOnly);
  // Builds the expected output list for a prefix, in the order the result line gives it.
  auto outputs = [](const std::string& prefix) {
    return prefix + ".kicad_sym + " + prefix + ".kicad_mod + " + prefix + "-symbol.svg + " +
           prefix + "-footprint.svg\n";
  };
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"convert", "a.lbr", "b.lbr"}, "OK: a.lbr (EAGLE/Fusion, native) " + kArrow + " " +
                                          outputs("a")},
      {{"convert", "a.lbr", "--name", "x", "--name", "y"},
       "OK: a.lbr (EAGLE/Fusion, native) " + kArrow + " " + outputs("y")},
      {{"convert", "a.lbr", "--name"}, "OK: a.lbr (EAGLE/Fusion, native) " + kArrow + " " +
                                           outputs("a")},
      {{"convert", "--out-dir", "--name", "a.lbr"},
       "OK: a.lbr (EAGLE/Fusion, native) " + kArrow + " " + outputs("--name/a")},
      {{"convert", "--out-dir", "o", "--out-dir", "p/q/", "a.lbr"},
       "OK: a.lbr (EAGLE/Fusion, native) " + kArrow + " " + outputs("p/q/a")},
      {{"convert", "PART.LBR"}, "OK: PART.LBR (EAGLE/Fusion, native) " + kArrow + " " +
                                    outputs("PART")},
      {{"convert", "x.xml"}, "OK: x.xml (EAGLE/Fusion, native) " + kArrow + " " + outputs("x")},
      {{"convert", "./a.lbr", "--name", "dot"},
       "OK: ./a.lbr (EAGLE/Fusion, native) " + kArrow + " " + outputs("./dot")},
      // Only a footprint: its KiCad file, then its preview.
      {{"convert", "fp.lbr"}, "OK: fp.lbr (EAGLE/Fusion, native) " + kArrow +
                                  " fp.kicad_mod + fp-footprint.svg\n"},
  };
  for (const auto& c : cases) testsupport::expect_success(c.args, dir.path, c.out);
  // The out-dir named "--name" and the nested p/q were created by the runs above.
  EXPECT_TRUE(fs::exists(dir.path / "--name" / "a.kicad_mod"));
  EXPECT_TRUE(fs::exists(dir.path / "p" / "q" / "a.kicad_sym"));
  // b.lbr was never converted, so no output carries its name.
  EXPECT_FALSE(fs::exists(dir.path / "b.kicad_sym"));
}

// Write errors are split two ways: a KiCad file that cannot be written fails the run, while a
// preview that cannot be written is only left out.
TEST(Program, WriteFailures) {
  TempDir dir;
  write_text(dir.path / "a.lbr", kLibrary);
  // A regular file where the output directory should go: the first KiCad
  // file fails and nothing else is attempted.
  write_text(dir.path / "blocked", "");
  auto run = run_program({"convert", "a.lbr", "--out-dir", "blocked"}, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The message names the path joined from --out-dir and the output name, followed by the OS error
  // text and its number.
  EXPECT_EQ(run.err, "ERROR: writing blocked/a.kicad_sym: Not a directory (os error 20)\n");

  // A directory where the symbol preview should go: the preview is not
  // written, and so not reported, but the run succeeds.
  fs::create_directories(dir.path / "out" / "a-symbol.svg");
  // The same TempDir is reused, and the a.lbr written above is still the input.
  run = run_program({"convert", "a.lbr", "--out-dir", "out"}, dir.path);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "OK: a.lbr (EAGLE/Fusion, native) " + kArrow +
                         " out/a.kicad_sym + out/a.kicad_mod + out/a-footprint.svg\n");
  EXPECT_TRUE(fs::is_directory(dir.path / "out" / "a-symbol.svg"));
}

// The compound document signature at the start of a file selects the Altium importer whatever the
// extension, and an Altium extension selects it whatever the content. Reading the file comes
// before either check.
TEST(Program, AltiumDetectionAndReaderNotes) {
  TempDir dir;
  // Built with an explicit length of eight bytes; this is the signature the cases below treat as a
  // compound document.
  const std::string ole_start("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // The signature followed by zero bytes, under an extension that names no format.
  write_text(dir.path / "x.dat", ole_start + std::string(600, '\0'));
  // Altium extensions over EAGLE text: the extension picks the reader, which then rejects the
  // content with the bad-magic note, prefixed by the reader's short name.
  write_text(dir.path / "x.SchLib", "<eagle>");
  write_text(dir.path / "x.PcbLib", "<eagle>");
  // An empty .IntLib runs both readers, and their notes are joined with "; ".
  write_text(dir.path / "x.IntLib", "");
  write_text(dir.path / "x.lbr", ole_start + "<eagle>");
  const std::string bad_magic = "not an OLE2 compound document (bad magic)";
  struct Case {
    std::vector<std::string> args;
    std::string err;
    const char* created_dir;
  } cases[] = {
      // A compound document under another name reaches the Altium dispatch,
      // which chooses no reader for it.
      {{"convert", "x.dat"}, "ERROR: Altium import produced nothing: empty library\n", nullptr},
      {{"convert", "x.SchLib", "--out-dir", "o1"},
       "ERROR: Altium import produced nothing: sym: " + bad_magic + "\n", "o1"},
      {{"convert", "x.PcbLib", "--out-dir", "o2"},
       "ERROR: Altium import produced nothing: fp: " + bad_magic + "\n", "o2"},
      {{"convert", "x.IntLib"},
       "ERROR: Altium import produced nothing: sym: " + bad_magic + "; fp: " + bad_magic + "\n",
       nullptr},
      // The signature outweighs the extension.
      {{"convert", "x.lbr"},
       "ERROR: Altium import produced nothing: empty library\n", nullptr},
      {{"convert", "missing.SchLib"},
       "ERROR: reading missing.SchLib: No such file or directory (os error 2)\n", nullptr},
  };
  for (const auto& c : cases) {
    testsupport::expect_failure(c.args, dir.path, c.err);
    // The output directory is created before any reader runs.
    if (c.created_dir) {
      EXPECT_TRUE(fs::is_directory(dir.path / c.created_dir));
    }
  }
}

}  // namespace
