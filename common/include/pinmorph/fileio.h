// Whole-file reading and writing with operating-system errors as values.
//
// Outputs are written whole or not at all: each goes to a temporary file
// beside its final name and replaces it only once complete. An output that
// would be the program's own input is refused before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pinmorph/error.h"

namespace pinmorph {

// What tells one file from another: its device and inode.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// An input read into memory, with the identity of the file it came from.
struct InputFile {
  std::string bytes;
  FileId id;
};

// Inputs that are not regular files (pipes, devices) are read up to this
// many bytes; no real library comes near it.
inline constexpr std::size_t kMaxStreamedInput = std::size_t{1} << 30;

// Reads the input at `path`: a regular file whole, anything else up to
// `stream_limit` bytes, failing beyond that.
Result<InputFile> read_input(const std::string& path,
                             std::size_t stream_limit = kMaxStreamedInput);

// An input held in memory for reading only. A regular file is mapped: its
// bytes come straight from the page cache, nothing is copied and no fresh
// memory is faulted in (for a library of a few megabytes that costs more
// than converting it). Anything else (pipes, devices, empty or unmappable
// files) is read as read_input reads it.
//
// A mapped file that another process shrinks would make reads past its new
// end fault (SIGBUS). While a mapping lives, such a fault instead turns the
// rest of the mapping into zeros and marks the input as changed; callers
// check `changed()` once done with the bytes and discard what they made of
// them. One mapping at a time is guarded so: while it lives, further inputs
// are read instead. Move-only; the mapping ends with the object.
class MappedInput {
 public:
  MappedInput(MappedInput&& other) noexcept;
  MappedInput& operator=(MappedInput&& other) noexcept;
  MappedInput(const MappedInput&) = delete;
  MappedInput& operator=(const MappedInput&) = delete;
  ~MappedInput();

  // An input already read into memory, as it came from the file `id`.
  static MappedInput of_bytes(std::string bytes, FileId id);

  std::string_view bytes() const;
  const FileId& id() const { return id_; }
  // True when the mapped file shrank under the mapping: some bytes read as
  // zeros that the file no longer holds.
  bool changed() const;

  // For a caller about to read every byte: maps all pages at once, in one
  // request instead of a fault for every few pages read. Does nothing for
  // inputs that were read, or where the system cannot.
  void map_all() const;

 private:
  friend Result<MappedInput> map_input(const std::string& path, std::size_t stream_limit);
  MappedInput() = default;
  void release();

  FileId id_;
  std::string read_;         // the bytes, when read rather than mapped
  void* map_ = nullptr;      // the mapping, when mapped
  std::size_t size_ = 0;     // the file's size when mapped
};

// Maps or reads the input at `path` (see MappedInput); the errors are those
// of read_input.
Result<MappedInput> map_input(const std::string& path,
                              std::size_t stream_limit = kMaxStreamedInput);

// The whole content of the file at `path` (as read_input), or its
// operating-system error.
Result<std::string> read_file(const std::string& path);

// The identity of the file `path` names, following symbolic links; absent
// when it does not exist or cannot be examined.
std::optional<FileId> file_id(const std::string& path);

// Fails, without touching anything, when `path` names the file `input`
// (through symbolic or hard links): an output must never replace its input.
std::optional<Error> refuse_input(const std::string& path, const FileId& input);

// Writes `content` to `path` (mode 0666 as reduced by the file-creation
// mask, or the mode of the file it replaces). The bytes go to a temporary
// file in the same directory (the directory of the link's target when
// `path` is a symbolic link, which then stays) that is renamed over the
// final name once complete, and removed when anything fails. Returns the
// operating-system error on failure.
std::optional<Error> write_file(const std::string& path, std::string_view content);

// Writes all of `content` to the open file `fd`, going on after
// interrupted writes.
std::optional<Error> write_all(int fd, std::string_view content);
// The same for content in pieces, one after another, without joining them.
std::optional<Error> write_all(int fd, std::span<const std::string_view> pieces);

// Creates `path` and all missing parents (mode 0777 as reduced by the
// file-creation mask). Failures are ignored: they show up at the first write.
void create_directories(const std::string& path);

// Joins a directory and a file name: an empty directory gives the name
// alone, an absolute name replaces the directory, otherwise one "/" goes
// between them unless the directory already ends with one.
std::string join_path(std::string_view dir, std::string_view name);

// A path as shown in messages: its bytes decoded as lossy UTF-8.
std::string display_path(std::string_view path);

}  // namespace pinmorph
