// Inputs mapped into memory, and the guard that keeps a shrinking file from
// killing the program.
//
// Reading a page of a file mapping that lies past the file's end raises
// SIGBUS. The guard's handler catches it for the one guarded mapping: it
// maps anonymous zero pages over the rest of that mapping (every page from
// the faulting one on lies past the new end), records the change and
// returns, so the read is retried and sees zeros. Faults anywhere else go to
// the handler that was there before, as if the guard did not exist.
//
// A signal handler can only reach process-wide state; it lives here, and
// the guard admits one mapping at a time.
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <utility>

#include "input_read.h"
#include "pinmorph/fileio.h"

namespace pinmorph {

namespace {

// The guarded mapping, [begin, end); both 0 when there is none.
std::atomic<std::uintptr_t> guard_begin{0};
std::atomic<std::uintptr_t> guard_end{0};
std::atomic<std::uintptr_t> guard_page_size{4096};
std::atomic<bool> guard_taken{false};
std::atomic<bool> guard_changed{false};
// The SIGBUS disposition before the guard; written before the handler is
// installed and read by it.
struct sigaction previous_action;

void on_bus_error(int sig, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t begin = guard_begin.load(), end = guard_end.load();
  if (info->si_code > 0 && begin != 0 && address >= begin && address < end) {
    const std::uintptr_t page = address & ~(guard_page_size.load() - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      guard_changed.store(true);
      return;
    }
  }
  // Not ours: the previous disposition takes over. A fault repeats when the
  // handler returns and meets it; a signal sent by a process is sent again.
  (void)context;
  ::sigaction(sig, &previous_action, nullptr);
  if (info->si_code <= 0) ::raise(sig);
}

// Takes the guard for [begin, begin + size); false when another mapping
// holds it or the handler cannot be installed.
bool take_guard(void* begin, std::size_t size) {
  if (guard_taken.exchange(true)) return false;
  const long page = ::sysconf(_SC_PAGESIZE);
  guard_page_size.store(page > 0 ? static_cast<std::uintptr_t>(page) : 4096);
  guard_changed.store(false);
  guard_begin.store(reinterpret_cast<std::uintptr_t>(begin));
  guard_end.store(reinterpret_cast<std::uintptr_t>(begin) + size);
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &previous_action) != 0) {
    guard_begin.store(0);
    guard_end.store(0);
    guard_taken.store(false);
    return false;
  }
  return true;
}

void drop_guard() {
  ::sigaction(SIGBUS, &previous_action, nullptr);
  guard_begin.store(0);
  guard_end.store(0);
  guard_changed.store(false);
  guard_taken.store(false);
}

}  // namespace

MappedInput::MappedInput(MappedInput&& other) noexcept
    : id_(other.id_),
      read_(std::move(other.read_)),
      map_(std::exchange(other.map_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedInput& MappedInput::operator=(MappedInput&& other) noexcept {
  if (this != &other) {
    release();
    id_ = other.id_;
    read_ = std::move(other.read_);
    map_ = std::exchange(other.map_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedInput::~MappedInput() { release(); }

MappedInput MappedInput::of_bytes(std::string bytes, FileId id) {
  MappedInput in;
  in.id_ = id;
  in.read_ = std::move(bytes);
  return in;
}

void MappedInput::release() {
  if (map_ == nullptr) return;
  drop_guard();
  ::munmap(map_, size_);
  map_ = nullptr;
  size_ = 0;
}

std::string_view MappedInput::bytes() const {
  if (map_ != nullptr) return {static_cast<const char*>(map_), size_};
  return read_;
}

bool MappedInput::changed() const { return map_ != nullptr && guard_changed.load(); }

void MappedInput::map_all() const {
  // MADV_POPULATE_READ (Linux 5.14); older systems refuse it. A file that
  // shrank makes it fail instead of raising SIGBUS.
  constexpr int kPopulateRead = 22;
  if (map_ != nullptr) ::madvise(map_, size_, kPopulateRead);
}

Result<MappedInput> map_input(const std::string& path, std::size_t stream_limit) {
  auto file = detail::open_input_file(path);
  if (!file) return std::move(file).error();
  const int fd = file->fd;
  const struct stat& st = file->st;
  // An empty regular file may still have content (files of /proc report no
  // size): those are read, as is everything that cannot be mapped.
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      if (take_guard(map, size)) {
        ::close(fd);
        MappedInput in;
        in.id_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        in.map_ = map;
        in.size_ = size;
        return in;
      }
      ::munmap(map, size);
    }
  }
  Result<InputFile> read = detail::read_open_file(fd, st, stream_limit);
  if (!read) return std::move(read).error();
  return MappedInput::of_bytes(std::move(read->bytes), read->id);
}

}  // namespace pinmorph
