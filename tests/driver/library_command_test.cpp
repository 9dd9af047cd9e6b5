// convert-library run as users run it: options, outputs, exit statuses,
// several inputs at once, and what it must never do.
#include <gtest/gtest.h>

#include <filesystem>

#include "pcblib/data_stream.h"
#include "run_program.h"
#include "support/cfb_writer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run_program;
using testsupport::slurp;
using testsupport::TempDir;
using testsupport::write_text;

// The separator printed between an input and its outputs in every result line, kept as raw bytes
// so that expected strings compare exactly with the program's output.
const std::string kArrow = "\xE2\x86\x92";

// Copies test bytes into a std::string so that they can be written with write_text or joined into
// a larger file.
std::string str(const pcblib_test::Bytes& b) { return std::string(b.begin(), b.end()); }

// A PCB library of footprints named as given, each with `pads` pads; a
// name starting with "!" gives a storage whose Data stream is unreadable.
std::string pcblib(const std::vector<std::string>& names, std::size_t pads = 2) {
  // The root holds a FileHeader stream ahead of the footprint storages, and the text of that
  // stream is what marks the compound file as a PCB library.
  std::vector<testsupport::CfbNode> children{
      testsupport::cfb_stream("FileHeader", "PCB 6.0 Binary Library File")};
  for (const std::string& name : names) {
    std::vector<pcblib_test::Bytes> records;
    // Pads are numbered from 1, so the default of 2 gives pads "1" and "2" in each footprint.
    for (std::size_t i = 1; i <= pads; ++i)
      records.push_back(pcblib_test::pad_record(std::to_string(i)));
    // These four bytes replace a real data stream, so that footprint fails to read while the
    // others in the same file still convert; SeveralInputsStatusesInOrder relies on this to get a
    // PARTIAL result.
    std::string data = name.starts_with("!") ? std::string("\xFF\0\0\0", 4)
                                             : str(pcblib_test::data_stream(name, records));
    // The storage loses the leading "!" but the PATTERN parameter keeps the name as given; for
    // example, "!BROKEN" gives a storage BROKEN with PATTERN=!BROKEN.
    children.push_back(testsupport::cfb_storage(
        name.starts_with("!") ? name.substr(1) : name,
        {testsupport::cfb_stream("Data", data),
         testsupport::cfb_stream("Parameters", "|PATTERN=" + name + "|")}));
  }
  // build_cfb serialises the tree, whose root is named Root Entry, and its bytes become the file
  // content that the tests write to disk.
  return str(testsupport::build_cfb(testsupport::cfb_storage("Root Entry", children)).bytes);
}

// The result lines, without the library-table lines that follow them.
std::string result_lines(const std::string& out) {
  // Cuts at the first line of the table hint; when there is no hint, find returns npos and substr
  // keeps the whole output.
  return out.substr(0, out.find("To use them in KiCad"));
}

// Lists the regular files under dir as relative paths, sorted so that directory order never
// matters; folders are left out, so a .pretty shows up only through the files it holds.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each bad command line must stop with status 2 before any conversion and print nothing on stdout;
// its own message is the first line of stderr and the usage text follows it.
TEST(ConvertLibrary, UsageAndOptionErrors) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  // The last case checks that --name is refused as soon as there are two inputs, even though each
  // input is valid on its own.
  const Case cases[] = {
      {{"convert-library"}, "ERROR: convert-library needs a library file"},
      {{"convert-library", "a.lbr", "--out-dir"}, "ERROR: option --out-dir needs a value"},
      {{"convert-library", "a.lbr", "--frob"}, "ERROR: unknown option --frob"},
      {{"convert-library", "a.lbr", "b.lbr", "--name", "x"},
       "ERROR: --name is allowed with one input only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    testsupport::ProgramRun run = run_program(c.args, dir.path);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Only the first line is compared; when stderr has a single line, find returns npos and substr
    // takes all of it.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
    EXPECT_NE(run.err.find("USAGE:\n  tarnel-pinmorph convert-library <library-file>..."),
              std::string::npos);
  }

  // --help shows the program's usage, which names both commands, then what
  // convert-library writes; it wins over anything else on the line.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert-library", "--help"},
        std::vector<std::string>{"convert-library", "a.lbr", "-h", "--frob"}}) {
    // Help exits with status 2 too, and the -h form is still honoured when an unknown option
    // follows it.
    testsupport::ProgramRun run = run_program(args, dir.path);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Instead of an error line, the first line of stderr is the program name and version.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "tarnel-pinmorph 0.1.0");
    // Both command forms, each accepted extension and the meaning of exit status 0 must all appear
    // in the help text.
    for (std::string_view word : {"  tarnel-pinmorph convert <library-file>",
                                  "  tarnel-pinmorph convert-library <library-file>...",
                                  ".lbr", ".SchLib", ".PcbLib", ".IntLib", "Exit status: 0"})
      EXPECT_NE(run.err.find(word), std::string::npos) << word;
  }
}

// A library writes only the KiCad libraries it has parts for: no empty
// symbol library beside footprints, no empty .pretty beside symbols.
TEST(ConvertLibrary, WritesOnlyTheLibrariesThatHoldParts) {
  TempDir dir;
  // pads.lbr has a package and no symbol, so it should give a .pretty and no symbol library.
  write_text(dir.path / "pads.lbr",
             "<eagle version=\"9.6\"><drawing><library><packages><package name=\"P\">"
             "<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"2\" layer=\"1\"/>"
             "</package></packages></library></drawing></eagle>\n");
  // gates.lbr has a symbol and a device set whose device has no package, so it should give a
  // symbol library and no .pretty.
  write_text(dir.path / "gates.lbr",
             "<eagle version=\"9.6\"><drawing><library><symbols><symbol name=\"S\">"
             "<pin name=\"A\" x=\"0\" y=\"0\" length=\"short\"/></symbol></symbols>"
             "<devicesets><deviceset name=\"D\"><gates><gate name=\"G\" symbol=\"S\" x=\"0\" "
             "y=\"0\"/></gates><devices><device name=\"\"/></devices></deviceset></devicesets>"
             "</library></drawing></eagle>\n");
  // empty.lbr has no parts at all, so only its report is written.
  write_text(dir.path / "empty.lbr", "<eagle version=\"9.6\"><drawing><library/></drawing></eagle>\n");
  testsupport::ProgramRun run = run_program(
      {"convert-library", "pads.lbr", "gates.lbr", "empty.lbr", "--out-dir", "o"}, dir.path);
  EXPECT_EQ(run.status, 0) << run.err;
  // The table hints give the resolved absolute output folder, so the expected path is
  // canonicalised in case the temporary folder's path goes through a link.
  const std::string o = (fs::canonical(dir.path) / "o").string();
  // Result lines follow input order; sym-lib-table lists only gates, fp-lib-table lists only pads,
  // and empty appears in neither.
  EXPECT_EQ(run.out, "OK: pads.lbr " + kArrow + " o/pads.pretty (1 footprint) + o/pads.report.json\n" +
                         "OK: gates.lbr " + kArrow + " o/gates.kicad_sym (1 symbol) + o/gates.report.json\n" +
                         "OK: empty.lbr " + kArrow + " o/empty.report.json\n" +
                         "To use them in KiCad, add to its sym-lib-table:\n"
                         "  (lib (name \"gates\")(type \"KiCad\")(uri \"" + o +
                         "/gates.kicad_sym\")(options \"\")(descr \"\"))\n"
                         "and to its fp-lib-table:\n"
                         "  (lib (name \"pads\")(type \"KiCad\")(uri \"" + o +
                         "/pads.pretty\")(options \"\")(descr \"\"))\n");
  // Each input also leaves a hidden .<name>.outputs file next to its outputs, and because of their
  // leading dots these sort ahead of the visible files.
  EXPECT_EQ(files_in(dir.path / "o"),
            (std::vector<std::string>{".empty.outputs", ".gates.outputs", ".pads.outputs",
                                      "empty.report.json", "gates.kicad_sym", "gates.report.json",
                                      "pads.pretty/P.kicad_mod", "pads.report.json"}));
}

TEST(ConvertLibrary, WritesEveryFootprintAndTheReport) {
  TempDir dir;
  // SO8 and so8 differ only in case and A/B contains a slash, so two of the three footprints need
  // new file names.
  write_text(dir.path / "lib.PcbLib", pcblib({"SO8", "so8", "A/B"}));
  testsupport::ProgramRun run = run_program({"convert-library", "lib.PcbLib"}, dir.path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(result_lines(run.out), "OK: lib.PcbLib " + kArrow +
                                       " lib.pretty (3 footprints) + lib.report.json\n");
  // so8 gets the suffix _2 because it differs from SO8 only in case, and the slash in A/B becomes
  // an underscore.
  EXPECT_EQ(files_in(dir.path),
            (std::vector<std::string>{".lib.outputs", "lib.PcbLib", "lib.pretty/A_B.kicad_mod",
                                      "lib.pretty/SO8.kicad_mod", "lib.pretty/so8_2.kicad_mod",
                                      "lib.report.json"}));
  const std::string fp = slurp(dir.path / "lib.pretty" / "so8_2.kicad_mod");
  // The name inside the footprint file is the renamed one, not the name in the source.
  EXPECT_EQ(fp.substr(0, 19), "(footprint \"so8_2\"\n");
  const std::string report = slurp(dir.path / "lib.report.json");
  // The report pairs each source name with the output name it was given, which is how a renamed
  // footprint can be traced back.
  EXPECT_NE(report.find("\"source\": \"A/B\",\n      \"output\": \"A_B\""), std::string::npos)
      << report;

  // The same input gives the same bytes; a file a person put there stays,
  // named in the report.
  write_text(dir.path / "lib.pretty" / "mine.kicad_mod", "kept");
  run = run_program({"convert-library", "lib.PcbLib"}, dir.path);
  EXPECT_EQ(run.status, 0);
  // Converting the same input again gives byte-for-byte identical footprints.
  EXPECT_EQ(slurp(dir.path / "lib.pretty" / "so8_2.kicad_mod"), fp);
  // Dropping the report's last three characters (its closing newline, brace and final newline)
  // leaves the object open, so kept_files is expected to be appended and nothing else to change.
  EXPECT_EQ(slurp(dir.path / "lib.report.json"),
            report.substr(0, report.size() - 3) +
                ",\n  \"kept_files\": [\n    \"lib.pretty/mine.kicad_mod\"\n  ]\n}\n");
  EXPECT_EQ(slurp(dir.path / "lib.pretty" / "mine.kicad_mod"), "kept");
}

TEST(ConvertLibrary, SeveralInputsStatusesInOrder) {
  TempDir dir;
  fs::create_directories(dir.path / "a");
  fs::create_directories(dir.path / "b");
  // a/good and b/good share a base name, so with one --out-dir their outputs would collide;
  // text.lbr has an EAGLE extension but no EAGLE content.
  write_text(dir.path / "a" / "good.PcbLib", pcblib({"F1"}));
  write_text(dir.path / "a" / "part.PcbLib", pcblib({"F2", "!BROKEN"}));
  write_text(dir.path / "b" / "good.PcbLib", pcblib({"F3"}));
  write_text(dir.path / "a" / "text.lbr", "not a library");

  // One input whose parts did not all convert: status 3.
  testsupport::ProgramRun run =
      run_program({"convert-library", "a/good.PcbLib", "a/part.PcbLib"}, dir.path);
  // Here one input converted fully and one only partly, and that gives status 3, not 1.
  EXPECT_EQ(run.status, 3);
  // The PARTIAL line counts parts that were not converted, left out or approximated; the broken
  // storage counts as one part not converted.
  EXPECT_EQ(result_lines(run.out),
            "OK: a/good.PcbLib " + kArrow + " a/good.pretty (1 footprint) + a/good.report.json\n" +
                "PARTIAL: a/part.PcbLib " + kArrow +
                " a/part.pretty (1 footprint) + a/part.report.json (1 part not converted, 0 left "
                "out, 0 approximated: see the report)\n");
  EXPECT_EQ(run.err, "ERROR: a/part.PcbLib: some parts could not be converted (see the report)\n");

  // A library that cannot be read, and outputs two inputs would share:
  // status 1, and the others still convert.
  run = run_program({"convert-library", "a/good.PcbLib", "missing.lbr", "b/good.PcbLib",
                     "a/text.lbr", "a/part.PcbLib", "--out-dir", "o"},
                    dir.path);
  // A failed input gives status 1, even though a/part.PcbLib alone would have given 3.
  EXPECT_EQ(run.status, 1);
  // The 21 bytes are the 18 characters of "OK: a/good.PcbLib " plus the 3 bytes of kArrow.
  EXPECT_EQ(run.out.substr(0, 21), "OK: a/good.PcbLib " + kArrow);
  EXPECT_NE(run.out.find("PARTIAL: a/part.PcbLib"), std::string::npos);
  // The first error belongs to missing.lbr, the second input, and carries the system's message and
  // error number.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "ERROR: missing.lbr: reading: No such file or directory (os error 2)\n");
  // b/good.PcbLib is refused, not merged, because a/good.PcbLib came first and already claimed
  // o/good.*.
  EXPECT_NE(run.err.find("ERROR: b/good.PcbLib: its outputs o/good.* are those of a/good.PcbLib; "
                         "give another --out-dir\n"),
            std::string::npos);
  // The first input's footprint is in o/good.pretty, and the refused input's footprint never
  // reaches it.
  EXPECT_TRUE(fs::exists(dir.path / "o" / "good.pretty" / "F1.kicad_mod"));
  EXPECT_FALSE(fs::exists(dir.path / "o" / "good.pretty" / "F3.kicad_mod"));
}

// Converted into a KiCad project folder, the libraries join the project's
// tables beside the user's own entries, once however often the run is made.
TEST(ConvertLibrary, JoinsTheTablesOfAProjectFolder) {
  TempDir dir;
  fs::create_directories(dir.path / "proj");
  // The .kicad_pro file is what makes proj a project folder, so the libraries go into its own
  // tables.
  write_text(dir.path / "proj" / "board.kicad_pro", "{}\n");
  const std::string user =
      "(fp_lib_table\n  (lib (name \"mine\")(type \"KiCad\")(uri \"/opt/mine.pretty\")"
      "(options \"\")(descr \"\"))\n)\n";
  write_text(dir.path / "proj" / "fp-lib-table", user);
  write_text(dir.path / "lib.PcbLib", pcblib({"F1"}));
  // The first pass adds the table entry; the second must find it and leave the table byte for byte
  // the same.
  for (int i = 0; i < 2; ++i) {
    testsupport::ProgramRun run =
        run_program({"convert-library", "lib.PcbLib", "--out-dir", "proj"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "OK: lib.PcbLib " + kArrow + " proj/lib.pretty (1 footprint) + "
                       "proj/lib.report.json\n" +
                           (i == 0 ? "Added to" : "Already in") + " proj/fp-lib-table: lib\n");
    // Removing the last two characters of user, ")\n", reopens the table, so the new entry is
    // expected after the user's own; its uri is relative to the project through ${KIPRJMOD}.
    EXPECT_EQ(slurp(dir.path / "proj" / "fp-lib-table"),
              user.substr(0, user.size() - 2) +
                  "  (lib (name \"lib\")(type \"KiCad\")(uri \"${KIPRJMOD}/lib.pretty\")"
                  "(options \"\")(descr \"\"))\n)\n");
    // A library with footprints only creates no sym-lib-table, not even an empty one.
    EXPECT_FALSE(fs::exists(dir.path / "proj" / "sym-lib-table"));
  }
}

TEST(ConvertLibrary, TheInputIsNeverOverwritten) {
  TempDir dir;
  const std::string lib = pcblib({"F1", "F2"});
  write_text(dir.path / "lib.PcbLib", lib);
  fs::create_directories(dir.path / "lib.pretty");
  // The input under an output's name is refused; a link to it is replaced.
  fs::create_hard_link(dir.path / "lib.PcbLib", dir.path / "lib.pretty" / "F2.kicad_mod");
  testsupport::ProgramRun run = run_program({"convert-library", "lib.PcbLib"}, dir.path);
  // The refusal stops the whole input before anything is written: there is no report, and not even
  // F1, whose own path was free.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "ERROR: lib.PcbLib: lib.pretty/F2.kicad_mod is an input file; refusing to "
            "overwrite it\n");
  EXPECT_EQ(slurp(dir.path / "lib.PcbLib"), lib);
  EXPECT_FALSE(fs::exists(dir.path / "lib.report.json"));
  EXPECT_FALSE(fs::exists(dir.path / "lib.pretty" / "F1.kicad_mod"));

  fs::remove(dir.path / "lib.pretty" / "F2.kicad_mod");
  // A symbolic link to the input is replaced by a regular file, not written through, so this time
  // the run succeeds and the input stays as it was.
  fs::create_symlink("../lib.PcbLib", dir.path / "lib.pretty" / "F2.kicad_mod");
  run = run_program({"convert-library", "lib.PcbLib"}, dir.path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(slurp(dir.path / "lib.PcbLib"), lib);
  EXPECT_FALSE(fs::is_symlink(dir.path / "lib.pretty" / "F2.kicad_mod"));
  EXPECT_EQ(slurp(dir.path / "lib.pretty" / "F2.kicad_mod").substr(0, 16), "(footprint \"F2\"\n");
}

}  // namespace
