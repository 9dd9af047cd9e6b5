// Runs the built program with arguments in a working directory and
// captures its exit status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `child_setup`, when given, runs in the child just before the program
// starts (to redirect a stream or set a resource limit).
inline ProgramRun run_program(const std::vector<std::string>& args,
                              const std::filesystem::path& cwd,
                              const std::function<void()>& child_setup = {}) {
  std::filesystem::path out_file = cwd / ".stdout", err_file = cwd / ".stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    if (child_setup) child_setup();
    std::vector<char*> argv;
    std::string program = PINMORPH_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ProgramRun run;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = slurp(out_file);
  run.err = slurp(err_file);
  std::filesystem::remove(out_file);
  std::filesystem::remove(err_file);
  return run;
}

// Standard output of convert-library without the library-table lines it
// prints for a user to paste (see lib_tables.h), for tests about the
// result lines alone.
inline std::string result_lines(const std::string& out) {
  std::string kept;
  bool hint = false;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    const std::string line = out.substr(at, end - at);
    if (line.starts_with("To use them in KiCad, add to its ")) hint = true;
    else if (hint && !line.starts_with("  (lib ") && !line.starts_with("and to its ")) hint = false;
    if (!hint) kept += line;
    at = end;
  }
  return kept;
}

// Runs the program and checks its exit status and both streams.
inline void expect_run(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                       int status, const std::string& out, const std::string& err) {
  SCOPED_TRACE(testing::PrintToString(args));
  ProgramRun run = run_program(args, cwd);
  EXPECT_EQ(run.status, status);
  EXPECT_EQ(args.empty() || args[0] != "convert-library" ? run.out : result_lines(run.out), out);
  EXPECT_EQ(run.err, err);
}

// Expects a successful run printing `out` and nothing on standard error.
inline void expect_success(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::string& out) {
  expect_run(args, cwd, 0, out, "");
}

// Expects a failed run printing the error line `err` and nothing on
// standard output.
inline void expect_failure(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::string& err) {
  expect_run(args, cwd, 1, "", err);
}

// A fresh empty directory for one test, removed when it goes out of scope.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pinmorph-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace testsupport
