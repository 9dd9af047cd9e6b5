// Inputs mapped into memory: the bytes are the file's, inputs that cannot
// be mapped are read, and a file shrinking under its mapping reads as zeros
// and is reported instead of killing the program.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "pinmorph/fileio.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "mapped-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

pinmorph::MappedInput map_ok(const fs::path& p) {
  pinmorph::Result<pinmorph::MappedInput> in = pinmorph::map_input(p.string());
  if (!in) {
    ADD_FAILURE() << p << ": " << in.error().alternate();
    return pinmorph::MappedInput::of_bytes("", {});
  }
  return std::move(*in);
}

const long kPage = sysconf(_SC_PAGESIZE);

TEST(MapInput, GivesTheBytesAndIdentityOfTheFile) {
  TempDir dir;
  std::string text(3 * static_cast<std::size_t>(kPage) + 17, 'a');
  text[1] = '\0';
  text.back() = 'z';
  put(dir.path / "lib.lbr", text);
  pinmorph::MappedInput in = map_ok(dir.path / "lib.lbr");
  EXPECT_EQ(in.bytes(), text);
  EXPECT_EQ(in.id(), pinmorph::file_id((dir.path / "lib.lbr").string()));
  EXPECT_FALSE(in.changed());

  // Moved, the input keeps its bytes.
  pinmorph::MappedInput moved = std::move(in);
  EXPECT_EQ(moved.bytes(), text);
}

TEST(MapInput, WhatCannotBeMappedIsReadWithTheSameErrors) {
  TempDir dir;
  put(dir.path / "empty.lbr", "");
  EXPECT_EQ(map_ok(dir.path / "empty.lbr").bytes(), "");

  // A pipe is opened once: what the writer put in is what is read.
  const fs::path fifo = dir.path / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { put(fifo, "<eagle/>"); });
  pinmorph::MappedInput piped = map_ok(fifo);
  writer.join();
  EXPECT_EQ(piped.bytes(), "<eagle/>");

  for (const fs::path& p : {dir.path / "absent", dir.path}) {
    SCOPED_TRACE(p);
    pinmorph::Result<pinmorph::MappedInput> mapped = pinmorph::map_input(p.string());
    pinmorph::Result<pinmorph::InputFile> read = pinmorph::read_input(p.string());
    ASSERT_FALSE(mapped);
    ASSERT_FALSE(read);
    EXPECT_EQ(mapped.error().message(), read.error().message());
  }
}

TEST(MapInput, AFileShrinkingUnderItsMappingReadsAsZerosAndIsReported) {
  TempDir dir;
  const std::size_t size = 4 * static_cast<std::size_t>(kPage);
  put(dir.path / "a.lbr", std::string(size, 'a'));
  put(dir.path / "b.lbr", std::string(size, 'b'));
  pinmorph::MappedInput a = map_ok(dir.path / "a.lbr");
  // One mapping is guarded at a time: the second input is a copy.
  pinmorph::MappedInput b = map_ok(dir.path / "b.lbr");

  ASSERT_EQ(truncate((dir.path / "b.lbr").c_str(), 10), 0);
  EXPECT_EQ(b.bytes(), std::string(size, 'b'));
  EXPECT_FALSE(b.changed());

  ASSERT_EQ(truncate((dir.path / "a.lbr").c_str(), kPage + 10), 0);
  const std::string_view bytes = a.bytes();
  ASSERT_EQ(bytes.size(), size);
  const auto as = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), 'a'));
  const auto zeros = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
  EXPECT_EQ(bytes.substr(0, as), std::string(as, 'a'));
  EXPECT_EQ(as, static_cast<std::size_t>(kPage) + 10);
  EXPECT_EQ(zeros, size - as);
  EXPECT_TRUE(a.changed());

  // Once that mapping is gone, the next one is guarded afresh.
  pinmorph::MappedInput gone = std::move(a);
  gone = pinmorph::MappedInput::of_bytes("", {});
  put(dir.path / "c.lbr", std::string(size, 'c'));
  pinmorph::MappedInput c = map_ok(dir.path / "c.lbr");
  EXPECT_FALSE(c.changed());
  ASSERT_EQ(truncate((dir.path / "c.lbr").c_str(), 0), 0);
  EXPECT_EQ(c.bytes()[size - 1], '\0');
  EXPECT_TRUE(c.changed());
}

// Bus errors outside the guarded mapping are not swallowed: the process
// ends as it would without the guard.
TEST(MapInput, OtherBusErrorsStillEndTheProcess) {
  TempDir dir;
  const std::size_t size = 2 * static_cast<std::size_t>(kPage);
  put(dir.path / "guarded.lbr", std::string(size, 'g'));
  put(dir.path / "other", std::string(size, 'o'));
  pid_t pid = fork();
  if (pid == 0) {
    pinmorph::Result<pinmorph::MappedInput> guarded =
        pinmorph::map_input((dir.path / "guarded.lbr").string());
    int fd = open((dir.path / "other").c_str(), O_RDONLY);
    auto* other = static_cast<volatile const char*>(
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
    if (!guarded || other == MAP_FAILED || truncate((dir.path / "other").c_str(), 0) != 0)
      _exit(2);
    (void)other[size - 1];
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's own handler reports the fault and exits.
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#else
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGBUS);
#endif
}

}  // namespace
