// What the program must never do, whatever it is given: replace its own
// input, leave a half-written output, report success it could not print,
// read forever or abort when memory runs out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <thread>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run_program;
using testsupport::slurp;
using testsupport::TempDir;
using testsupport::write_text;

const std::string kLibrary =
    "<eagle version=\"9\"><drawing><library><packages><package name=\"P\">"
    "<smd name=\"1\" x=\"-1\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/>"
    "</package></packages><symbols><symbol name=\"S\">"
    "<pin name=\"A\" x=\"-5.08\" y=\"0\" length=\"short\"/>"
    "</symbol></symbols></library></drawing></eagle>\n";

// Runs the program and checks that it failed with `err` alone.
void expect_refusal(const std::vector<std::string>& args, const fs::path& cwd,
                    const std::string& err) {
  SCOPED_TRACE(testing::PrintToString(args));
  testsupport::ProgramRun run = run_program(args, cwd);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, err);
}

TEST(Safety, TheInputIsNeverOverwritten) {
  TempDir dir;
  // A library saved under an output's name.
  write_text(dir.path / "part.kicad_sym", kLibrary);
  expect_refusal({"convert", "part.kicad_sym"}, dir.path,
                 "ERROR: part.kicad_sym is the input file; refusing to overwrite it\n");
  EXPECT_EQ(slurp(dir.path / "part.kicad_sym"), kLibrary);

  // Outputs that are symbolic links to the input, at each place in the
  // order of writing: nothing is written from that point on.
  write_text(dir.path / "r.lbr", kLibrary);
  struct Case {
    const char* link;
    std::vector<std::string> written_before;
  };
  const Case cases[] = {
      {"r.kicad_sym", {}},
      {"r.kicad_mod", {"r.kicad_sym"}},
      {"r-symbol.svg", {"r.kicad_mod", "r.kicad_sym"}},
      {"r-footprint.svg", {"r-symbol.svg", "r.kicad_mod", "r.kicad_sym"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::remove_all(dir.path / "o");
    fs::create_directories(dir.path / "o");
    fs::create_symlink("../r.lbr", dir.path / "o" / c.link);
    expect_refusal({"convert", "r.lbr", "--out-dir", "o"}, dir.path,
                   std::string("ERROR: o/") + c.link +
                       " is the input file; refusing to overwrite it\n");
    EXPECT_EQ(slurp(dir.path / "r.lbr"), kLibrary);
    std::vector<std::string> regular;
    for (const auto& e : fs::directory_iterator(dir.path / "o"))
      if (!fs::is_symlink(e.symlink_status())) regular.push_back(e.path().filename().string());
    std::sort(regular.begin(), regular.end());
    EXPECT_EQ(regular, c.written_before);
  }

  // The same for an Altium library.
  const std::string ole = slurp(fs::path(PINMORPH_CORPUS_DIR) / "altium" /
                                "ryankurte__LM7805.Schlib");
  if (!ole.empty()) {
    write_text(dir.path / "lm.SchLib", ole);
    fs::create_directories(dir.path / "a");
    fs::create_symlink("../lm.SchLib", dir.path / "a" / "lm-symbol.svg");
    expect_refusal({"convert", "lm.SchLib", "--out-dir", "a"}, dir.path,
                   "ERROR: a/lm-symbol.svg is the input file; refusing to overwrite it\n");
    EXPECT_EQ(slurp(dir.path / "lm.SchLib"), ole);
    EXPECT_TRUE(fs::exists(dir.path / "a" / "lm.kicad_sym"));
  }
}

TEST(Safety, AReportLineThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  write_text(dir.path / "r.lbr", kLibrary);
  auto to_full = [] {
    int fd = open("/dev/full", O_WRONLY);
    dup2(fd, 1);
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"version"}, std::vector<std::string>{"convert", "r.lbr"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    testsupport::ProgramRun run = run_program(args, dir.path, to_full);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: writing to standard output: No space left on device (os error 28)\n");
  }
}

TEST(Safety, InputsThatAreNotRegularFiles) {
  TempDir dir;
  // A pipe holding a library converts as the file would.
  const fs::path fifo = dir.path / "lib.pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { write_text(fifo, kLibrary); });
  testsupport::ProgramRun run = run_program({"convert", "lib.pipe", "--out-dir", "o"}, dir.path);
  writer.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(slurp(dir.path / "o" / "lib.kicad_mod").substr(0, 14), "(footprint \"li");

  // A device without end is read up to the limit and refused.
  run = run_program({"convert", "/dev/zero", "--out-dir", "o"}, dir.path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "ERROR: reading /dev/zero: input is not a regular file and longer than 1073741824 "
            "bytes\n");
}

#if defined(__SANITIZE_ADDRESS__)
TEST(Safety, OutOfMemoryIsAnErrorLine) {
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
}
#else
TEST(Safety, OutOfMemoryIsAnErrorLine) {
  TempDir dir;
  // 64 MiB of library text in 128 MiB of address space: decoding needs a
  // second copy and more, which cannot be had.
  std::string big = "<eagle>" + std::string(64u << 20, ' ') + "</eagle>";
  write_text(dir.path / "big.lbr", big);
  testsupport::ProgramRun run =
      run_program({"convert", "big.lbr", "--out-dir", "o"}, dir.path, [] {
        struct rlimit limit {128u << 20, 128u << 20};
        setrlimit(RLIMIT_AS, &limit);
      });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ERROR: out of memory\n");
}
#endif

}  // namespace
