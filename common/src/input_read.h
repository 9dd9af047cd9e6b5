// Reading an input from a descriptor already open (internal to the
// module): read_input and map_input share it, so that an input that is not
// a regular file (a pipe) is opened once only.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "pinmorph/error.h"
#include "pinmorph/fileio.h"

namespace pinmorph::detail {

// A file open for reading, with its status; the descriptor is the caller's
// to close.
struct OpenFile {
  int fd;
  struct stat st;
};

// Opens `path` for reading and takes its status, or the system's error.
Result<OpenFile> open_input_file(const std::string& path);

// Reads the file open as `fd`, whose status is `st`, as read_input reads
// it; closes `fd` in any case.
Result<InputFile> read_open_file(int fd, const struct stat& st, std::size_t stream_limit);

}  // namespace pinmorph::detail
