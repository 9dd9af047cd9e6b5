#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli.h"
#include "pinmorph/error.h"

namespace {

// Writes the whole text to the stream and flushes it; false when any of it
// could not be written.
bool put(std::FILE* stream, const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
    return false;
  return std::fflush(stream) == 0;
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string out, err;
  int status = cli::run(args, out, err);
  // A report line that cannot be written is a failed run: scripts read it.
  errno = 0;
  if (!put(stdout, out)) {
    int saved = errno;
    err += "ERROR: writing to standard output: " +
           (saved != 0 ? pinmorph::Error::os(saved).message() : std::string("write failed")) +
           "\n";
    status = 1;
  }
  put(stderr, err);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // A size past what any container can hold: memory ran out as well.
  }
  // Nothing may be allocated here: the message goes out as it is.
  static const char kMessage[] = "ERROR: out of memory\n";
  std::fwrite(kMessage, 1, sizeof kMessage - 1, stderr);
  return 1;
}
