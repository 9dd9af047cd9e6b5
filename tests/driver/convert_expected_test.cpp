// `convert`'s results are fixed byte for byte: for every library of the
// shared corpus with recorded results in ../shared/convert-expected/<file>/
// (status, stdout, stderr and the folder out/), the program, run in a fresh
// folder holding only a copy of the library as
//   tarnel-pinmorph convert <file> --out-dir out
// must give the same exit status, the same two streams and the same files
// with the same bytes. Skips when the recorded results are absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

fs::path expected_root() {
  // The recorded results lie beside the corpus: ../shared/convert-expected.
  fs::path dir = fs::path(PINMORPH_CORPUS_DIR).parent_path() / "convert-expected";
  std::error_code ec;
  return fs::is_directory(dir, ec) ? dir : fs::path();
}

// Every regular file below `dir`, as paths relative to it, sorted.
std::vector<std::string> files_below(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ConvertExpected, EveryCorpusLibraryGivesTheRecordedBytes) {
  const fs::path expected = expected_root();
  if (expected.empty()) GTEST_SKIP() << "no recorded results of convert";
  std::size_t compared = 0;
  for (const char* sub : {"eagle", "altium"}) {
    const fs::path dir = testsupport::corpus_dir(sub);
    if (dir.empty()) continue;
    std::vector<fs::path> libraries;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) libraries.push_back(e.path());
    std::sort(libraries.begin(), libraries.end());
    for (const fs::path& library : libraries) {
      const std::string name = library.filename().string();
      const fs::path want = expected / name;
      if (!fs::is_directory(want)) continue;
      SCOPED_TRACE(name);
      testsupport::TempDir work;
      fs::copy_file(library, work.path / name);
      testsupport::ProgramRun run =
          testsupport::run_program({"convert", name, "--out-dir", "out"}, work.path);
      fs::remove(work.path / name);

      EXPECT_EQ(std::to_string(run.status) + "\n", testsupport::slurp(want / "status"));
      EXPECT_EQ(run.out, testsupport::slurp(want / "stdout"));
      EXPECT_EQ(run.err, testsupport::slurp(want / "stderr"));
      const std::vector<std::string> files = files_below(want / "out");
      ASSERT_EQ(files_below(work.path / "out"), files);
      for (const std::string& file : files)
        EXPECT_TRUE(testsupport::slurp(work.path / "out" / file) ==
                    testsupport::slurp(want / "out" / file))
            << file << " differs";
      ++compared;
    }
  }
  EXPECT_GT(compared, 0u) << "recorded results found but no library compared";
}

}  // namespace
