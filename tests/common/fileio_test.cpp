/*
 * Tests the file helpers against a real temporary directory. write_file must replace a file whole
 * or leave it untouched, keep its permissions, write through symbolic links and report the errors
 * of a plain write. write_all must keep pieces in order across partial and interrupted writes.
 * refuse_input must spot outputs that are the input file, and read_input must read regular files
 * whole but cap streams. Failures past a file-size limit run in forked children, so the limit and
 * the ignored SIGXFSZ never touch the test process.
 */
#include "pinmorph/fileio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Creates a fresh uniquely named directory under the system temporary path; mkdtemp fills in the
// XXXXXX inside the string's own buffer. On destruction it removes the directory and everything in
// it, ignoring any error.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "fileio-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Reads the whole file in binary mode by streaming its buffer into a string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Sorted so comparisons do not depend on directory order; any temporary file a write leaves behind
// would show up in this list.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The views point into the strings of pieces, so pieces must outlive the returned vector.
std::vector<std::string_view> views_of(const std::vector<std::string>& pieces) {
  return {pieces.begin(), pieces.end()};
}

TEST(WriteFile, ReplacesWholeOrNotAtAll) {
  TempDir dir;
  const fs::path out = dir.path / "out.kicad_sym";
  put(out, "previous good file");

  // A write that fails midway (here: past the file size limit) leaves the
  // previous file as it was and no temporary file behind.
  pid_t pid = fork();
  // In the child, SIGXFSZ is ignored so going past the limit makes the write fail with an error
  // instead of killing the process. The 16-byte limit lets the 100-byte write start but not
  // finish. The verdict returns through the exit code, because assertions in the child would not
  // reach the parent.
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::optional<pinmorph::Error> err = pinmorph::write_file(out.string(), std::string(100, 'x'));
    _exit(err && err->message() == "File too large (os error 27)" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write did not report EFBIG";
  EXPECT_EQ(slurp(out), "previous good file");
  // Only the target remains, so the failed attempt left no temporary file.
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.kicad_sym"});

  // A complete write replaces it, keeping its permissions.
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  // write_file returns an empty optional on success, so EXPECT_FALSE asserts that it succeeded.
  EXPECT_FALSE(pinmorph::write_file(out.string(), "new"));
  EXPECT_EQ(slurp(out), "new");
  EXPECT_EQ(fs::status(out).permissions(), fs::perms(0640));
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.kicad_sym"});
}

// Pieces are written one after another, empty ones among them, however
// many calls of the system that takes; a write the system stops partway
// goes on from the byte where it stopped, and one refused is the error.
TEST(WriteAll, PiecesFollowOneAnother) {
  TempDir dir;
  std::vector<std::string> pieces;
  std::string joined;
  // Every seventh piece is empty (i = 0, 7, 14, ...), and the others vary in length by i % 13
  // dots; for example, i = 15 gives "15..\n".
  for (int i = 0; i < 1500; ++i) {
    pieces.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + std::string(i % 13, '.') + "\n");
    joined += pieces.back();
  }
  const fs::path out = dir.path / "pieces";
  // O_EXCL ensures the file is new, so its content is exactly what write_all writes.
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(pinmorph::write_all(fd, views_of(pieces)));
  ::close(fd);
  EXPECT_EQ(slurp(out), joined);

  // Past a file-size limit of 1,000 bytes: the system writes up to the
  // limit, from the middle of a piece, and refuses the rest.
  const fs::path limited = dir.path / "limited";
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    int f = ::open(limited.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    std::optional<pinmorph::Error> err = pinmorph::write_all(f, views_of(pieces));
    _exit(err && err->message() == "File too large (os error 27)" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the refused write did not report EFBIG";
  // Exactly the first 1,000 bytes, in order, show that the cut-short write resumed at the right
  // byte before the refusal.
  EXPECT_EQ(slurp(limited), joined.substr(0, 1000));
}

// Through a pipe whose writes signals keep interrupting: each write the
// system ends partway goes on from where it stopped.
TEST(WriteAll, PiecesGoOnAfterWritesCutShort) {
  // The handler does nothing. The previous action is saved in before and restored at the end, so
  // later code sees SIGUSR1 as it was.
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};  // no SA_RESTART: a write in progress ends early
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &quiet, &before), 0);
  std::vector<std::string> pieces;
  std::string joined;
  for (int i = 0; i < 3000; ++i) {
    // Each piece is one repeated letter, up to 4,000 bytes long; for example, i = 27 is 27 copies
    // of 'b'. The total of several megabytes keeps the writer waiting on the reader again and
    // again.
    pieces.push_back(std::string(static_cast<std::size_t>(i % 4001), static_cast<char>('a' + i % 26)));
    joined += pieces.back();
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string received;
  // Drains the pipe until read returns 0, which happens only after the write end is closed below.
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) received.append(buf, static_cast<std::size_t>(n));
  });
  std::atomic<bool> done{false};
  const pthread_t writer = pthread_self();
  // Aims SIGUSR1 at the writing thread itself, not the process, every 50 microseconds until
  // write_all returns.
  std::thread interrupter([&] {
    while (!done) {
      pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  const std::optional<pinmorph::Error> err = pinmorph::write_all(fds[1], views_of(pieces));
  // Stop the interrupter before closing the write end, then close it so the reader sees end of
  // file and can be joined.
  done = true;
  interrupter.join();
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_FALSE(err);
  EXPECT_EQ(received.size(), joined.size());
  EXPECT_TRUE(received == joined);
}

TEST(WriteFile, ErrorsAreThoseOfAWriteInPlace) {
  TempDir dir;
  // A directory with an output's name, a regular file used as a parent directory, and a missing
  // parent each make the open fail differently.
  fs::create_directories(dir.path / "a.svg");
  put(dir.path / "file", "x");
  const std::pair<fs::path, std::string> cases[] = {
      {dir.path / "a.svg", "Is a directory (os error 21)"},
      {dir.path / "file" / "b", "Not a directory (os error 20)"},
      {dir.path / "missing" / "b", "No such file or directory (os error 2)"},
  };
  for (const auto& [path, message] : cases) {
    std::optional<pinmorph::Error> err = pinmorph::write_file(path.string(), "text");
    ASSERT_TRUE(err) << path;
    EXPECT_EQ(err->message(), message) << path;
  }
  // None of the failed writes left a file behind.
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"a.svg", "file"}));
}

TEST(WriteFile, WritesThroughSymbolicLinksWhichStay) {
  TempDir dir;
  fs::create_directories(dir.path / "real");
  fs::create_directories(dir.path / "out");
  put(dir.path / "real" / "target.kicad_mod", "old");
  // x.kicad_mod links to hop, which links to the real file, so the write must follow a chain of
  // two relative links.
  fs::create_symlink("../real/target.kicad_mod", dir.path / "out" / "hop");
  fs::create_symlink("hop", dir.path / "out" / "x.kicad_mod");
  // A link to a file that does not exist yet creates it.
  fs::create_symlink("../real/new.kicad_mod", dir.path / "out" / "y.kicad_mod");

  EXPECT_FALSE(pinmorph::write_file((dir.path / "out" / "x.kicad_mod").string(), "new"));
  EXPECT_FALSE(pinmorph::write_file((dir.path / "out" / "y.kicad_mod").string(), "made"));
  // The links stay links, so the content went to their targets rather than replacing the links.
  EXPECT_TRUE(fs::is_symlink(dir.path / "out" / "x.kicad_mod"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "out" / "y.kicad_mod"));
  EXPECT_EQ(slurp(dir.path / "real" / "target.kicad_mod"), "new");
  EXPECT_EQ(slurp(dir.path / "real" / "new.kicad_mod"), "made");
  EXPECT_EQ(names_in(dir.path / "real"),
            (std::vector<std::string>{"new.kicad_mod", "target.kicad_mod"}));
}

TEST(RefuseInput, OutputsThatAreTheInputFile) {
  TempDir dir;
  const fs::path input = dir.path / "r.lbr";
  put(input, "<eagle/>");
  fs::create_symlink("r.lbr", dir.path / "link.kicad_sym");
  // The input is reached three ways: by its own path, through a symbolic link and through a hard
  // link; all three share the identity in->id.
  fs::create_hard_link(input, dir.path / "hard.kicad_sym");
  put(dir.path / "other.kicad_sym", "<eagle/>");
  pinmorph::Result<pinmorph::InputFile> in = pinmorph::read_input(input.string());
  ASSERT_TRUE(in);

  for (const char* name : {"r.lbr", "link.kicad_sym", "hard.kicad_sym"}) {
    const std::string path = (dir.path / name).string();
    std::optional<pinmorph::Error> err = pinmorph::refuse_input(path, in->id);
    ASSERT_TRUE(err) << name;
    EXPECT_EQ(err->message(), path + " is the input file; refusing to overwrite it");
  }
  // A different file with the same content, and a path that does not exist, are both allowed.
  for (const char* name : {"other.kicad_sym", "absent.kicad_sym"})
    EXPECT_FALSE(pinmorph::refuse_input((dir.path / name).string(), in->id)) << name;
}

TEST(ReadInput, RegularFilesWholeStreamsUpToTheLimit) {
  TempDir dir;
  const std::string text(100000, 'a');
  put(dir.path / "lib.lbr", text);
  // The limit of 10 bytes applies only to streams, so a regular file of 100,000 bytes is still
  // read whole.
  pinmorph::Result<pinmorph::InputFile> in = pinmorph::read_input((dir.path / "lib.lbr").string(), 10);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->bytes, text);

  // A pipe: read whole within the limit, refused beyond it.
  const fs::path fifo = dir.path / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The first limit equals the text length and is accepted; one byte less is refused.
  for (std::size_t limit : {std::size_t{100000}, std::size_t{99999}}) {
    // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
    // thread while read_input opens the other end.
    std::thread writer([&] { put(fifo, text); });
    in = pinmorph::read_input(fifo.string(), limit);
    writer.join();
    if (limit == text.size()) {
      ASSERT_TRUE(in) << in.error().message();
      EXPECT_EQ(in->bytes, text);
    } else {
      ASSERT_FALSE(in);
      EXPECT_EQ(in.error().message(),
                "input is not a regular file and longer than 99999 bytes");
    }
  }

  in = pinmorph::read_input((dir.path / "absent").string());
  ASSERT_FALSE(in);
  EXPECT_EQ(in.error().message(), "No such file or directory (os error 2)");
}

}  // namespace
