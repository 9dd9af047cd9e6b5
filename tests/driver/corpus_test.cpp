// Every real library of the shared corpus converts from the command line
// without a crash, and every preview written is well-formed XML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/corpus.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// Hands the path to the shell in single quotes, throws away xmllint's messages, and counts only
// exit status 0 as well-formed.
bool well_formed_xml(const fs::path& file) {
  std::string cmd = "xmllint --noout '" + file.string() + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// Converts each corpus file with a listed extension into its own temporary folder under the name
// "part"; a missing corpus skips the test.
void convert_all(const std::string& sub, const std::vector<std::string>& extensions) {
  fs::path dir = testsupport::corpus_dir(sub);
  if (dir.empty()) GTEST_SKIP() << "no corpus";
  // A missing xmllint fails the test instead of skipping it, so a preview is never let through
  // unchecked.
  ASSERT_EQ(std::system("xmllint --version >/dev/null 2>&1"), 0) << "xmllint is missing";
  std::size_t converted = 0;
  for (const auto& ext : extensions) {
    for (const fs::path& file : testsupport::files_with_extension(dir, ext)) {
      SCOPED_TRACE(file.filename().string());
      testsupport::TempDir out;
      auto run = testsupport::run_program(
          {"convert", file.string(), "--out-dir", out.path.string(), "--name", "part"}, out.path);
      // Success, or an error line; never a crash.
      ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status;
      if (run.status == 0) {
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out.starts_with("OK: ")) << run.out;
        ++converted;
      } else {
        EXPECT_TRUE(run.err.starts_with("ERROR: ")) << run.err;
        EXPECT_EQ(run.out, "");
      }
      // The check runs after failed runs as well: every .svg left in the folder must parse and be
      // named in stdout.
      for (const auto& e : fs::directory_iterator(out.path)) {
        if (e.path().extension() != ".svg") continue;
        EXPECT_TRUE(well_formed_xml(e.path())) << e.path().filename();
        EXPECT_NE(run.out.find(e.path().filename().string()), std::string::npos)
            << "written but not reported: " << e.path().filename();
      }
    }
  }
  // At least one library of the corpus must convert.
  EXPECT_GT(converted, 0u);
}

TEST(Corpus, EagleLibrariesConvert) { convert_all("eagle", {".lbr"}); }

TEST(Corpus, AltiumLibrariesConvert) { convert_all("altium", {".schlib", ".pcblib"}); }

}  // namespace
