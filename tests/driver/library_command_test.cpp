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

const std::string kArrow = "\xE2\x86\x92";

std::string str(const pcblib_test::Bytes& b) { return std::string(b.begin(), b.end()); }

// A PCB library of footprints named as given, each with `pads` pads; a
// name starting with "!" gives a storage whose Data stream is unreadable.
std::string pcblib(const std::vector<std::string>& names, std::size_t pads = 2) {
  std::vector<testsupport::CfbNode> children{
      testsupport::cfb_stream("FileHeader", "PCB 6.0 Binary Library File")};
  for (const std::string& name : names) {
    std::vector<pcblib_test::Bytes> records;
    for (std::size_t i = 1; i <= pads; ++i)
      records.push_back(pcblib_test::pad_record(std::to_string(i)));
    std::string data = name.starts_with("!") ? std::string("\xFF\0\0\0", 4)
                                             : str(pcblib_test::data_stream(name, records));
    children.push_back(testsupport::cfb_storage(
        name.starts_with("!") ? name.substr(1) : name,
        {testsupport::cfb_stream("Data", data),
         testsupport::cfb_stream("Parameters", "|PATTERN=" + name + "|")}));
  }
  return str(testsupport::build_cfb(testsupport::cfb_storage("Root Entry", children)).bytes);
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ConvertLibrary, UsageAndOptionErrors) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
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
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
    EXPECT_NE(run.err.find("USAGE:\n  tarnel-pinmorph convert-library <library-file>..."),
              std::string::npos);
  }
}

TEST(ConvertLibrary, WritesEveryFootprintAndTheReport) {
  TempDir dir;
  write_text(dir.path / "lib.PcbLib", pcblib({"SO8", "so8", "A/B"}));
  testsupport::ProgramRun run = run_program({"convert-library", "lib.PcbLib"}, dir.path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "OK: lib.PcbLib " + kArrow +
                         " lib.pretty (3 footprints) + lib.report.json\n");
  EXPECT_EQ(files_in(dir.path),
            (std::vector<std::string>{".lib.outputs", "lib.PcbLib", "lib.pretty/A_B.kicad_mod",
                                      "lib.pretty/SO8.kicad_mod", "lib.pretty/so8_2.kicad_mod",
                                      "lib.report.json"}));
  const std::string fp = slurp(dir.path / "lib.pretty" / "so8_2.kicad_mod");
  EXPECT_EQ(fp.substr(0, 19), "(footprint \"so8_2\"\n");
  const std::string report = slurp(dir.path / "lib.report.json");
  EXPECT_NE(report.find("\"source\": \"A/B\",\n      \"output\": \"A_B\""), std::string::npos)
      << report;

  // The same input gives the same bytes; a file a person put there stays,
  // named in the report.
  write_text(dir.path / "lib.pretty" / "mine.kicad_mod", "kept");
  run = run_program({"convert-library", "lib.PcbLib"}, dir.path);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(slurp(dir.path / "lib.pretty" / "so8_2.kicad_mod"), fp);
  EXPECT_EQ(slurp(dir.path / "lib.report.json"),
            report.substr(0, report.size() - 3) +
                ",\n  \"kept_files\": [\n    \"lib.pretty/mine.kicad_mod\"\n  ]\n}\n");
  EXPECT_EQ(slurp(dir.path / "lib.pretty" / "mine.kicad_mod"), "kept");
}

TEST(ConvertLibrary, SeveralInputsStatusesInOrder) {
  TempDir dir;
  fs::create_directories(dir.path / "a");
  fs::create_directories(dir.path / "b");
  write_text(dir.path / "a" / "good.PcbLib", pcblib({"F1"}));
  write_text(dir.path / "a" / "part.PcbLib", pcblib({"F2", "!BROKEN"}));
  write_text(dir.path / "b" / "good.PcbLib", pcblib({"F3"}));
  write_text(dir.path / "a" / "text.lbr", "not a library");

  // One input whose parts did not all convert: status 3.
  testsupport::ProgramRun run =
      run_program({"convert-library", "a/good.PcbLib", "a/part.PcbLib"}, dir.path);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out,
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
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.substr(0, 21), "OK: a/good.PcbLib " + kArrow);
  EXPECT_NE(run.out.find("PARTIAL: a/part.PcbLib"), std::string::npos);
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "ERROR: missing.lbr: reading: No such file or directory (os error 2)\n");
  EXPECT_NE(run.err.find("ERROR: b/good.PcbLib: its outputs o/good.* are those of a/good.PcbLib; "
                         "give another --out-dir\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(dir.path / "o" / "good.pretty" / "F1.kicad_mod"));
  EXPECT_FALSE(fs::exists(dir.path / "o" / "good.pretty" / "F3.kicad_mod"));
}

TEST(ConvertLibrary, TheInputIsNeverOverwritten) {
  TempDir dir;
  const std::string lib = pcblib({"F1", "F2"});
  write_text(dir.path / "lib.PcbLib", lib);
  fs::create_directories(dir.path / "lib.pretty");
  // The input under an output's name is refused; a link to it is replaced.
  fs::create_hard_link(dir.path / "lib.PcbLib", dir.path / "lib.pretty" / "F2.kicad_mod");
  testsupport::ProgramRun run = run_program({"convert-library", "lib.PcbLib"}, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "ERROR: lib.PcbLib: lib.pretty/F2.kicad_mod is an input file; refusing to "
            "overwrite it\n");
  EXPECT_EQ(slurp(dir.path / "lib.PcbLib"), lib);
  EXPECT_FALSE(fs::exists(dir.path / "lib.report.json"));
  EXPECT_FALSE(fs::exists(dir.path / "lib.pretty" / "F1.kicad_mod"));

  fs::remove(dir.path / "lib.pretty" / "F2.kicad_mod");
  fs::create_symlink("../lib.PcbLib", dir.path / "lib.pretty" / "F2.kicad_mod");
  run = run_program({"convert-library", "lib.PcbLib"}, dir.path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(slurp(dir.path / "lib.PcbLib"), lib);
  EXPECT_FALSE(fs::is_symlink(dir.path / "lib.pretty" / "F2.kicad_mod"));
  EXPECT_EQ(slurp(dir.path / "lib.pretty" / "F2.kicad_mod").substr(0, 16), "(footprint \"F2\"\n");
}

}  // namespace
