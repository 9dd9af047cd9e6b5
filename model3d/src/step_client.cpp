// Running the STEP maker: the request goes to its standard input, which it
// reads whole before answering on its standard output.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "pinmorph/model3d.h"
#include "pinmorph/parallel.h"
#include "step_protocol.h"

extern char** environ;

namespace pinmorph::model3d {

namespace {

// An answer larger than this for the prisms sent is refused: a STEP file of
// one extrusion takes some kilobytes and one more a vertex.
std::size_t answer_bound(std::span<const Prism> prisms) {
  std::size_t bound = std::size_t{1} << 20;
  for (const Prism& p : prisms) bound += (std::size_t{64} << 10) * (p.outline->vertices.size() + 1);
  return bound;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Result<std::string> run(const std::string& program, const std::string& request, std::size_t bound) {
  // A maker that dies early must not take the program with it.
  static std::once_flag ignore_pipe;
  std::call_once(ignore_pipe, [] { signal(SIGPIPE, SIG_IGN); });
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return Error("no pipe");
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return Error("no pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return Error("cannot run " + program + ": " + std::strerror(rc));
  }
  const bool sent = write_all(in[1], request);
  close(in[1]);
  std::string answer;
  bool too_long = false;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<std::size_t>(n) > bound) {
      too_long = true;
      break;
    }
    answer.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (too_long) return Error("the STEP maker answered more than " + std::to_string(bound) + " bytes");
  if (!sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Error("the STEP maker failed (status " + std::to_string(status) + ")");
  return answer;
}

}  // namespace

std::string step_maker_next_to_program() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "tarnel-pinmorph-step";
  return (self.parent_path() / "tarnel-pinmorph-step").string();
}

StepMaker program_step_maker(std::string program) {
  return [program = std::move(program)](std::span<const Prism> prisms) {
    // One maker per core, each given a run of consecutive prisms: a STEP
    // file takes milliseconds of OpenCASCADE's time, which the cores share.
    const std::size_t makers =
        std::min<std::size_t>(workers_for(1), (prisms.size() + 7) / 8);
    std::vector<std::vector<Result<std::string>>> parts(makers);
    auto make = [&](std::size_t k) {
      const std::size_t from = prisms.size() * k / makers, to = prisms.size() * (k + 1) / makers;
      const std::span<const Prism> some = prisms.subspan(from, to - from);
      Result<std::string> answer = run(program, protocol::encode_prisms(some), answer_bound(some));
      std::optional<std::vector<Result<std::string>>> results;
      if (answer) results = protocol::decode_results(*answer, some.size());
      if (results) {
        parts[k] = std::move(*results);
        return;
      }
      const Error why = answer ? Error("the STEP maker's answer cannot be read") : answer.error();
      for (std::size_t i = 0; i < some.size(); ++i) parts[k].emplace_back(why);
    };
    parallel_for(makers, static_cast<unsigned>(makers), make);
    std::vector<Result<std::string>> out;
    out.reserve(prisms.size());
    for (auto& part : parts)
      for (auto& r : part) out.push_back(std::move(r));
    return out;
  };
}

}  // namespace pinmorph::model3d
