/*
 * Stages one library's outputs in a hidden folder beside them and swaps them in at commit, keeping
 * files a person placed in the output folders. begin reads the previous run's manifest, refuses
 * outputs that would replace a folder, a link or an input, works out which outputs of the last run
 * are now stale, clears staging folders of dead processes and creates a fresh staging folder with
 * every output folder in it. write fills it, from several threads if need be; commit writes the
 * new manifest, checks every target, then does all renames, undoing them when one fails. Whatever
 * the staging folder holds afterwards, the replaced old outputs included, is deleted with it.
 */
#include "output_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace output_set {

using pinmorph::Error;
using pinmorph::Result;
using pinmorph::write_all;

namespace {

// The manifest never grows near this; a longer one is not ours.
constexpr std::size_t kMaxManifestBytes = std::size_t{64} << 20;

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  // Swapping hands the previously held descriptor to the source, which closes it when it is
  // destroyed.
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// What `name` in `dir_fd` is, without following a link; absent when
// nothing is there.
std::optional<struct stat> entry(int dir_fd, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return st;
}

int open_folder(int dir_fd, const std::string& name) {
  return ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in the open folder `fd` but "." and "..", sorted.
std::vector<std::string> names_in(int fd) {
  std::vector<std::string> names;
  // fdopendir takes over the descriptor it gets and closedir closes it, so it gets a duplicate and
  // `fd` stays open for the caller; the duplicate shares the read position, hence the rewind.
  int copy = ::dup(fd);
  if (copy < 0) return names;
  DIR* d = ::fdopendir(copy);
  if (d == nullptr) {
    ::close(copy);
    return names;
  }
  ::rewinddir(d);
  while (const dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Removes `name` in `dir_fd` and, when it is a folder, what it holds,
// never following a link.
void remove_tree(int dir_fd, const std::string& name, int depth = 0) {
  // A file or link goes with unlinkat alone; only when that fails is the name opened as a folder,
  // with O_NOFOLLOW, so a link to a folder is never entered.
  if (::unlinkat(dir_fd, name.c_str(), 0) == 0) return;
  Fd fd(open_folder(dir_fd, name));
  if (fd.fd < 0) return;
  // Past 32 levels the contents stay, so the folder's own removal fails and it is left in place.
  if (depth < 32)
    for (const std::string& n : names_in(fd.fd)) remove_tree(fd.fd, n, depth + 1);
  ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR);
}

// A rename done, and how to undo it.
struct Step {
  int from_fd;
  std::string from;
  // commit leaves this -1 for a person's file until the staged folder it moves into is opened.
  int to_fd;
  std::string to;
  // An exchange swaps two existing entries; otherwise the rename fails when the target already
  // exists.
  bool exchange;
};

bool rename_step(const Step& s) {
  return ::renameat2(s.from_fd, s.from.c_str(), s.to_fd, s.to.c_str(),
                     s.exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0;
}

void undo(std::vector<Step>& done) {
  // Each step is reversed by the same kind of rename with its ends swapped, latest first: an
  // exchange swaps back, a move moves back. Failures here are ignored.
  for (auto it = done.rbegin(); it != done.rend(); ++it)
    rename_step({it->to_fd, it->to, it->from_fd, it->from, it->exchange});
  done.clear();
}

// For library "lib" the manifest is ".lib.outputs" in the output folder.
std::string manifest_name(const std::string& library) { return "." + library + ".outputs"; }

// Whether a manifest entry names something of `library`: "<library>.x",
// "<library>.x/" or "<library>.x/<name>", nothing outside the folder.
bool entry_of(const std::string& library, std::string_view e) {
  // For "lib": "lib.kicad_sym", "lib.pretty/" and "lib.pretty/R1.kicad_mod" pass;
  // "lib.pretty/a/b", "lib.pretty/.." and "other.kicad_sym" do not.
  if (!e.starts_with(library + ".")) return false;
  const std::size_t slash = e.find('/');
  if (slash == std::string_view::npos) return true;
  const std::string_view name = e.substr(slash + 1);
  return name.find('/') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

Result<OutputSet> OutputSet::begin(const std::string& dir, const std::string& library,
                                   Outputs outputs, std::shared_ptr<const FileIds> inputs) {
  OutputSet set;
  set.dir_ = dir;
  set.library_ = library;
  set.inputs_ = std::move(inputs);
  const std::string open_dir = dir.empty() ? "." : dir;
  // Every later name is resolved against this descriptor, so all work stays in the folder opened
  // here.
  set.dir_fd_ = ::open(open_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (set.dir_fd_ < 0)
    return Error::os(errno).context("opening " + pinmorph::display_path(open_dir));
  auto shown = [&](const std::string& name) {
    return pinmorph::display_path(pinmorph::join_path(dir, name));
  };

  // The previous run's manifest, when there is one.
  const std::string manifest = manifest_name(library);
  if (Fd fd(::openat(set.dir_fd_, manifest.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      fd.fd >= 0) {
    struct stat st {};
    // Only a regular file of at most 64 MiB is read; anything else counts as no previous manifest.
    if (::fstat(fd.fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) <= kMaxManifestBytes) {
      std::string text(static_cast<std::size_t>(st.st_size), '\0');
      // A single read: a short one keeps what it got, a failed one leaves the text empty.
      ssize_t n = ::pread(fd.fd, text.data(), text.size(), 0);
      text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      // Lines split at '\n'; a last line without one counts too, and lines entry_of rejects, blank
      // ones included, are dropped.
      for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view e(text.data() + at, end - at);
        if (entry_of(library, e)) set.previous_.emplace(e);
        at = end + 1;
      }
    }
  }

  // The manifest is an output file itself, so it gets the same checks here and is later written
  // through write.
  outputs.files.push_back(manifest);
  for (const std::string& f : outputs.files) {
    const auto st = entry(set.dir_fd_, f);
    if (!st) continue;
    if (S_ISDIR(st->st_mode)) return Error(shown(f) + " is a folder; refusing to replace it");
    if (set.is_input(*st))
      return Error(shown(f) + " is an input file; refusing to overwrite it");
  }
  for (const std::string& f : outputs.folders) {
    const auto st = entry(set.dir_fd_, f);
    if (!st || S_ISDIR(st->st_mode)) continue;
    if (S_ISLNK(st->st_mode))
      return Error(shown(f) + " is a symbolic link; refusing to write through it");
    return Error(shown(f) + " is not a folder; refusing to replace it");
  }
  // A last-run entry this run does not declare is stale when it is still there as the same sort of
  // thing: "x" as a non-folder, "x/" as a folder; "x/name" entries only mark generated files
  // inside folders.
  for (const std::string& e : set.previous_) {
    const std::size_t slash = e.find('/');
    if (slash == std::string::npos) {
      if (std::ranges::find(outputs.files, e) != outputs.files.end()) continue;
      const auto st = entry(set.dir_fd_, e);
      if (st && !S_ISDIR(st->st_mode)) set.stale_files_.push_back(e);
    } else if (slash + 1 == e.size()) {
      const std::string folder = e.substr(0, slash);
      if (std::ranges::find(outputs.folders, folder) != outputs.folders.end()) continue;
      const auto st = entry(set.dir_fd_, folder);
      if (st && S_ISDIR(st->st_mode)) set.stale_folders_.push_back(folder);
    }
  }
  set.outputs_ = std::move(outputs);

  // Staging folders of runs that died (killed, interrupted) go now.
  const std::string staging_prefix = "." + library + ".staging-";
  for (const std::string& n : names_in(set.dir_fd_)) {
    if (!n.starts_with(staging_prefix)) continue;
    // The pid runs from the prefix to the next '-': ".lib.staging-4242-3" gives "4242"; names
    // whose pid does not parse or lies outside 1..INT32_MAX are left alone.
    const std::string pid = n.substr(staging_prefix.size(), n.find('-', staging_prefix.size()) -
                                                                staging_prefix.size());
    char* end = nullptr;
    const long number = std::strtol(pid.c_str(), &end, 10);
    if (pid.empty() || *end != '\0' || number <= 0 || number > INT32_MAX) continue;
    // Signal 0 only probes: ESRCH means no such process, so its folder goes; a live or unprobeable
    // process keeps its folder, this process's own included.
    if (::kill(static_cast<pid_t>(number), 0) != 0 && errno == ESRCH)
      remove_tree(set.dir_fd_, n);
  }

  // The counter is shared by every set in the process, so sets made in parallel get distinct names
  // under one pid; EEXIST moves on to the next number, at most 100 times.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && set.staging_fd_ < 0; ++attempt) {
    set.staging_ = "." + library + ".staging-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
    if (::mkdirat(set.dir_fd_, set.staging_.c_str(), 0700) == 0) {
      set.staging_fd_ = open_folder(set.dir_fd_, set.staging_);
      if (set.staging_fd_ < 0) return Error::os(errno).context("opening " + shown(set.staging_));
    } else if (errno != EEXIST) {
      return Error::os(errno).context("writing into " + pinmorph::display_path(open_dir));
    }
  }
  if (set.staging_fd_ < 0)
    return Error::os(EEXIST).context("writing into " + pinmorph::display_path(open_dir));
  // Stale folders are staged too, empty, so that commit's swap leaves only a person's files in
  // them.
  for (const auto* folders : {&set.outputs_.folders, &set.stale_folders_})
    for (const std::string& f : *folders)
      if (::mkdirat(set.staging_fd_, f.c_str(), 0777) != 0)
        return Error::os(errno).context("creating " + shown(f));
  return set;
}

// Descriptors are taken with exchange so the moved-from set's destructor neither closes them nor
// deletes the staging folder.
OutputSet::OutputSet(OutputSet&& o) noexcept
    : dir_(std::move(o.dir_)),
      library_(std::move(o.library_)),
      dir_fd_(std::exchange(o.dir_fd_, -1)),
      staging_(std::move(o.staging_)),
      staging_fd_(std::exchange(o.staging_fd_, -1)),
      outputs_(std::move(o.outputs_)),
      stale_folders_(std::move(o.stale_folders_)),
      stale_files_(std::move(o.stale_files_)),
      previous_(std::move(o.previous_)),
      staged_(std::move(o.staged_)),
      staged_lock_(std::move(o.staged_lock_)),
      inputs_(std::move(o.inputs_)),
      committed_(o.committed_) {}

// Without a commit this deletes the staging folder and everything written to it.
OutputSet::~OutputSet() { close_all(); }

bool OutputSet::is_input(const struct stat& st) const {
  // Files match by device and inode, so another path or hard link to an input still counts; with
  // no inputs nothing does.
  return inputs_ && inputs_->contains({static_cast<std::uint64_t>(st.st_dev),
                           static_cast<std::uint64_t>(st.st_ino)});
}

void OutputSet::close_all() {
  // The staging folder is removed by name through dir_fd_, so dir_fd_ must be closed only after
  // it.
  if (staging_fd_ >= 0) {
    ::close(staging_fd_);
    staging_fd_ = -1;
    remove_tree(dir_fd_, staging_);
  }
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
}

std::optional<Error> OutputSet::write(std::string_view folder, std::string_view name,
                                      std::string_view content) {
  return write(folder, name, std::span<const std::string_view>(&content, 1));
}

std::optional<Error> OutputSet::write(std::string_view folder, std::string_view name,
                                      std::span<const std::string_view> pieces) {
  const std::string path =
      folder.empty() ? std::string(name) : std::string(folder) + "/" + std::string(name);
  auto shown = [&] { return pinmorph::display_path(pinmorph::join_path(dir_, path)); };
  // A top-level file must be one of the declared files; a file in a folder needs only its folder
  // declared, with any single-component name.
  const bool declared =
      folder.empty() ? std::ranges::find(outputs_.files, name) != outputs_.files.end()
                     : std::ranges::find(outputs_.folders, folder) != outputs_.folders.end();
  const bool valid = declared && !name.empty() && name.find('/') == std::string_view::npos &&
                     name != "." && name != "..";
  // The lambda runs only for a valid path; threads writing to one set share staged_, so the insert
  // is locked, and a second write of the same path fails.
  if (!valid || [&] {
        std::lock_guard<std::mutex> guard(*staged_lock_);
        return !staged_.insert(path).second;
      }())
    return Error("writing " + shown() + ": not an output of this library, or written twice");
  // O_EXCL with O_NOFOLLOW creates a new file in the staging folder and refuses anything already
  // there, a link included.
  Fd fd(::openat(staging_fd_, path.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.fd < 0) return Error::os(errno).context("writing " + shown());
  std::optional<Error> err = write_all(fd.fd, pieces);
  // close can report a write error of its own; the descriptor is released first so the Fd does not
  // close it again.
  if (!err && ::close(std::exchange(fd.fd, -1)) != 0) err = Error::os(errno);
  if (err) return std::move(*err).context("writing " + shown());
  return std::nullopt;
}

// Read from the live output folders before any rename. An entry is kept when this run does not
// write it and either the last manifest did not list it or it is a folder: with
// "lib.pretty/old.kicad_mod" listed and "lib.pretty/notes.txt" not, only "lib.pretty/notes.txt" is
// kept.
std::vector<std::string> OutputSet::kept() const {
  std::vector<std::string> kept;
  for (const auto* folders : {&outputs_.folders, &stale_folders_})
    for (const std::string& f : *folders) {
      Fd fd(open_folder(dir_fd_, f));
      if (fd.fd < 0) continue;
      for (const std::string& n : names_in(fd.fd)) {
        const std::string path = f + "/" + n;
        if (staged_.contains(path)) continue;
        const auto st = entry(fd.fd, n);
        if (!previous_.contains(path) || (st && S_ISDIR(st->st_mode))) kept.push_back(path);
      }
    }
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::optional<Error> OutputSet::commit() {
  auto shown = [&](const std::string& name) {
    return pinmorph::display_path(pinmorph::join_path(dir_, name));
  };

  // What the next run takes for its own.
  std::string manifest;
  // Entries are each declared folder as "f/" and each staged path; the manifest, written next, is
  // not among them.
  for (const std::string& f : outputs_.folders) manifest += f + "/\n";
  // A folder of the last run that stays for a person's files is still
  // ours: it goes once they do.
  const std::vector<std::string> hand = kept();
  // Keeping such a folder listed lets a later run take it as stale again and remove it once it is
  // empty.
  for (const std::string& f : stale_folders_)
    if (std::ranges::any_of(hand, [&](const std::string& k) { return k.starts_with(f + "/"); }))
      manifest += f + "/\n";
  for (const std::string& p : staged_) manifest += p + "\n";
  if (auto err = write("", manifest_name(library_), manifest)) return err;

  // First every check, then every rename: a failed rename undoes the
  // earlier ones.
  std::vector<Fd> folders_open;
  std::vector<Step> steps;
  auto check_replaced = [&](const struct stat& st, const std::string& path) -> std::optional<Error> {
    if (is_input(st)) return Error(shown(path) + " is an input file; refusing to overwrite it");
    return std::nullopt;
  };
  // The old folder's entries are sorted into ones replaced by staged files, last run's outputs now
  // dropped, and a person's files, which move into the staged folder.
  for (const auto* folders : {&outputs_.folders, &stale_folders_})
    for (const std::string& f : *folders) {
      Fd old(open_folder(dir_fd_, f));
      if (old.fd < 0) {
        if (errno != ENOENT)
          return Error::os(errno).context(shown(f) + " cannot be replaced");
        // With no folder there yet, the staged one moves in and fails if one appears meanwhile; a
        // stale folder that is gone needs nothing.
        if (folders == &outputs_.folders) steps.push_back({staging_fd_, f, dir_fd_, f, false});
        continue;
      }
      for (const std::string& n : names_in(old.fd)) {
        const std::string path = f + "/" + n;
        const auto st = entry(old.fd, n);
        if (!st) continue;
        const bool dir = S_ISDIR(st->st_mode);
        if (staged_.contains(path)) {
          if (dir) return Error(shown(path) + " is a folder; refusing to replace it");
          if (auto err = check_replaced(*st, path)) return err;
        } else if (previous_.contains(path) && !dir) {
          if (auto err = check_replaced(*st, path)) return err;
        } else {
          // A person's file: it moves into the new folder.
          steps.push_back({old.fd, n, -1, n, false});
        }
      }
      // The exchange comes after this folder's moves in the list, so a person's files are inside
      // the staged folder when it is swapped in; the old folder, with the dropped files, ends up
      // in staging.
      steps.push_back({staging_fd_, f, dir_fd_, f, true});
      // The hand-placed files go to the staged folder, opened now.
      Fd staged(open_folder(staging_fd_, f));
      if (staged.fd < 0) return Error::os(errno).context("opening " + shown(staging_ + "/" + f));
      // Only this folder's placeholder steps still hold -1; earlier ones were filled when their
      // own folder was opened.
      for (Step& s : steps)
        if (s.to_fd == -1) s.to_fd = staged.fd;
      // Open folder descriptors follow the folders across the exchange rather than their names, so
      // they are kept until every rename is done.
      folders_open.push_back(std::move(old));
      folders_open.push_back(std::move(staged));
    }
  for (const std::string& f : outputs_.files) {
    if (!staged_.contains(f)) continue;
    const auto st = entry(dir_fd_, f);
    if (st && S_ISDIR(st->st_mode)) return Error(shown(f) + " is a folder; refusing to replace it");
    if (st)
      if (auto err = check_replaced(*st, f)) return err;
    // An existing file is swapped, leaving the old one in staging to be deleted; a new one moves
    // in with no-replace.
    steps.push_back({staging_fd_, f, dir_fd_, f, st.has_value()});
  }
  for (const std::string& f : stale_files_) {
    const auto st = entry(dir_fd_, f);
    if (!st || S_ISDIR(st->st_mode)) continue;
    if (auto err = check_replaced(*st, f)) return err;
    // Stale files move into the staging folder and are deleted with it.
    steps.push_back({dir_fd_, f, staging_fd_, f, false});
  }

  std::vector<Step> done;
  for (const Step& s : steps) {
    if (rename_step(s)) {
      done.push_back(s);
      continue;
    }
    int err = errno;
    // Without RENAME_EXCHANGE the target first moves into the source's folder as
    // "<name>.previous", then the new entry moves in; both steps are recorded so undo reverses
    // them.
    if (s.exchange && (err == EINVAL || err == ENOSYS)) {
      // No exchange on this file system: the old one steps aside first.
      Step aside{s.to_fd, s.to, s.from_fd, s.from + ".previous", false};
      Step in{s.from_fd, s.from, s.to_fd, s.to, false};
      if (rename_step(aside)) {
        done.push_back(aside);
        if (rename_step(in)) {
          done.push_back(in);
          continue;
        }
      }
      err = errno;
    }
    // Every earlier rename is reversed before the error returns, so the output folder is as it was
    // before commit.
    undo(done);
    const std::string name = s.to_fd == dir_fd_ ? s.to : s.from;
    return Error::os(err).context("replacing " + shown(name));
  }
  committed_ = true;
  // Folders of the last run that hold nothing now go too.
  for (const std::string& f : stale_folders_) ::unlinkat(dir_fd_, f.c_str(), AT_REMOVEDIR);
  folders_open.clear();
  // The staging folder now holds the replaced outputs and the stale files; deleting it removes
  // them.
  close_all();
  return std::nullopt;
}

}  // namespace output_set
