// convert-library --previews: the pictures and the page beside the KiCad
// libraries, and nothing of them without the option.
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

// A PCB library of two-pad footprints named as given.
std::string pcblib(const std::vector<std::string>& names) {
  // Unlike the command test's helper, these storages hold only a Data stream, with no Parameters.
  std::vector<testsupport::CfbNode> children{
      testsupport::cfb_stream("FileHeader", "PCB 6.0 Binary Library File")};
  for (const std::string& name : names) {
    pcblib_test::Bytes data =
        pcblib_test::data_stream(name, {pcblib_test::pad_record("1"), pcblib_test::pad_record("2")});
    children.push_back(testsupport::cfb_storage(
        name, {testsupport::cfb_stream("Data", std::string(data.begin(), data.end()))}));
  }
  pcblib_test::Bytes file =
      testsupport::build_cfb(testsupport::cfb_storage("Root Entry", children)).bytes;
  return std::string(file.begin(), file.end());
}

TEST(ConvertLibraryPreviews, PicturesAndPageBesideTheLibraries) {
  TempDir dir;
  // R&D checks how a name with "&" is treated in a file name, a link and page text, each of which
  // handles it differently.
  write_text(dir.path / "lib.PcbLib", pcblib({"F1", "R&D"}));
  testsupport::ProgramRun run =
      run_program({"convert-library", "lib.PcbLib", "--previews", "--out-dir", "o"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  // With --previews the result line also names the HTML page.
  EXPECT_EQ(run.out.substr(0, run.out.find("To use them")), "OK: lib.PcbLib \xE2\x86\x92 o/lib.pretty (2 footprints) + o/lib.report.json + "
                     "o/lib.html\n");
  EXPECT_EQ(run.err, "");
  // The picture files keep the raw footprint name after the fp- prefix, "&" included.
  for (const char* file : {"fp-F1.svg", "fp-R&D.svg"}) {
    std::string svg = slurp(dir.path / "o" / "lib.previews" / file);
    EXPECT_TRUE(svg.starts_with("<svg ")) << file;
    EXPECT_NE(svg.find("class=\"pads-top\""), std::string::npos) << file;
  }
  std::string page = slurp(dir.path / "o" / "lib.html");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(page.find("src=\"lib.previews/fp-F1.svg\""), std::string::npos);
  // On the page the "&" is percent-encoded inside src and written as &amp; in visible text.
  EXPECT_NE(page.find("src=\"lib.previews/fp-R%26D.svg\""), std::string::npos);
  EXPECT_NE(page.find("<span class=\"name\">R&amp;D</span>"), std::string::npos);
  EXPECT_NE(page.find("<a class=\"report\" href=\"lib.report.json\">report</a>"),
            std::string::npos);

  // Without the option: the KiCad libraries and the report only.
  run = run_program({"convert-library", "lib.PcbLib", "--out-dir", "p"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  // Neither the page nor the previews folder is created when the option is absent.
  EXPECT_FALSE(fs::exists(dir.path / "p" / "lib.html"));
  EXPECT_FALSE(fs::exists(dir.path / "p" / "lib.previews"));
}

}  // namespace
