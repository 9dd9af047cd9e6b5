#include "pinmorph/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <filesystem>
#include <system_error>

#include "input_read.h"
#include "pinmorph/text.h"

namespace pinmorph {

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Closes now, returning the error of the close.
  std::optional<Error> close() {
    int f = fd;
    fd = -1;
    if (::close(f) != 0) return Error::os(errno);
    return std::nullopt;
  }
};

FileId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Follows `path` through symbolic links to the name of a non-link (which
// need not exist). Relative link targets are taken from the link's own
// directory. Gives up after as many links as the system would follow.
std::string resolve_links(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    if (!target.empty() && target.front() != '/') {
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = std::move(target);
  }
  return path;
}

// A name for a temporary file beside `final_path`, hidden, unique within
// this process.
std::string temporary_name(const std::string& final_path) {
  static std::atomic<unsigned> counter{0};
  std::size_t slash = final_path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : final_path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + ".tmp";
}

}  // namespace

std::optional<Error> write_all(int fd, std::string_view content) {
  return write_all(fd, std::span<const std::string_view>(&content, 1));
}

std::optional<Error> write_all(int fd, std::span<const std::string_view> pieces) {
  // Up to kBatch pieces a call; a call that writes part of its pieces
  // leaves the rest, from where it stopped, to the next.
  constexpr std::size_t kBatch = 512;
  std::size_t piece = 0, offset = 0;  // where writing goes on
  while (piece < pieces.size()) {
    iovec batch[kBatch];
    std::size_t count = 0;
    for (std::size_t i = piece; i < pieces.size() && count < kBatch; ++i) {
      const std::size_t skip = i == piece ? offset : 0;
      if (pieces[i].size() == skip) continue;
      batch[count++] = {const_cast<char*>(pieces[i].data()) + skip, pieces[i].size() - skip};
    }
    if (count == 0) break;
    const ssize_t n = ::writev(fd, batch, static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::os(errno);
    }
    auto written = static_cast<std::size_t>(n);
    while (piece < pieces.size() && written >= pieces[piece].size() - offset) {
      written -= pieces[piece].size() - offset;
      ++piece;
      offset = 0;
    }
    offset += written;
  }
  return std::nullopt;
}

namespace detail {

Result<InputFile> read_open_file(int descriptor, const struct stat& st, std::size_t stream_limit) {
  Fd fd(descriptor);
  InputFile in;
  in.id = id_of(st);
  if (S_ISREG(st.st_mode)) {
    // One read at the file's size is the common case; a file that grows
    // meanwhile is read on to its end.
    in.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    char more[1 << 12];
    for (;;) {
      const bool inside = done < in.bytes.size();
      ssize_t n = inside ? ::read(fd.fd, in.bytes.data() + done, in.bytes.size() - done)
                         : ::read(fd.fd, more, sizeof more);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Error::os(errno);
      if (n == 0) break;
      if (inside) {
        done += static_cast<std::size_t>(n);
      } else {
        in.bytes.append(more, static_cast<std::size_t>(n));
        done = in.bytes.size();
      }
    }
    in.bytes.resize(done);
    return in;
  }
  // Pipes and devices: a buffer that doubles (realloc moves large blocks
  // without copying them), up to the limit and one byte past it.
  std::unique_ptr<char, decltype(&std::free)> buf(nullptr, &std::free);
  std::size_t size = 0, done = 0;
  for (;;) {
    if (done == size) {
      if (done > stream_limit)
        return Error("input is not a regular file and longer than " +
                     std::to_string(stream_limit) + " bytes");
      std::size_t grown = std::min(std::max<std::size_t>(2 * size, 1 << 16), stream_limit + 1);
      char* p = static_cast<char*>(std::realloc(buf.get(), grown));
      if (p == nullptr) throw std::bad_alloc();
      buf.release();
      buf.reset(p);
      size = grown;
    }
    ssize_t n = ::read(fd.fd, buf.get() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error::os(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  in.bytes.assign(buf.get(), done);
  return in;
}

Result<OpenFile> open_input_file(const std::string& path) {
  OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC), {}};
  if (file.fd < 0) return Error::os(errno);
  if (::fstat(file.fd, &file.st) != 0) {
    const int err = errno;
    ::close(file.fd);
    return Error::os(err);
  }
  return file;
}

}  // namespace detail

Result<InputFile> read_input(const std::string& path, std::size_t stream_limit) {
  auto file = detail::open_input_file(path);
  if (!file) return std::move(file).error();
  return detail::read_open_file(file->fd, file->st, stream_limit);
}

Result<std::string> read_file(const std::string& path) {
  Result<InputFile> in = read_input(path);
  if (!in) return std::move(in).error();
  return std::move(in->bytes);
}

std::optional<FileId> file_id(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

std::optional<Error> refuse_input(const std::string& path, const FileId& input) {
  if (file_id(path) == input)
    return Error(display_path(path) + " is the input file; refusing to overwrite it");
  return std::nullopt;
}

std::optional<Error> write_file(const std::string& path, std::string_view content) {
  const std::string final_path = resolve_links(path);
  // A file that may not be written keeps failing as it would if written in
  // place, instead of being replaced through its directory.
  mode_t mode = 0666;
  struct stat st {};
  if (::stat(final_path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Error::os(EISDIR);
    if (::access(final_path.c_str(), W_OK) != 0) return Error::os(errno);
    mode = st.st_mode & 07777;
  }

  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = temporary_name(final_path);
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw < 0 && errno != EEXIST) return Error::os(errno);
  }
  if (raw < 0) return Error::os(EEXIST);
  Fd fd(raw);
  std::optional<Error> err = write_all(fd.fd, content);
  if (!err && mode != 0666 && ::fchmod(fd.fd, mode) != 0) err = Error::os(errno);
  if (!err) err = fd.close();
  if (!err && ::rename(temp.c_str(), final_path.c_str()) != 0) err = Error::os(errno);
  if (err) ::unlink(temp.c_str());
  return err;
}

void create_directories(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
}

std::string join_path(std::string_view dir, std::string_view name) {
  if (dir.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string display_path(std::string_view path) { return decode_utf8_lossy(path); }

}  // namespace pinmorph
