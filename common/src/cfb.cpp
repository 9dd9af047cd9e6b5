#include "pinmorph/cfb.h"

#include <algorithm>
#include <string>

#include "pinmorph/bytes.h"
#include "pinmorph/text.h"

namespace pinmorph::cfb {

namespace {

// Header layout (all fields little-endian).
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kMajorVersionAt = 26;
constexpr std::size_t kSectorShiftAt = 30;
constexpr std::size_t kDirSectorCountAt = 40;
constexpr std::size_t kFatSectorCountAt = 44;
constexpr std::size_t kFirstDirSectorAt = 48;
constexpr std::size_t kFirstMiniFatSectorAt = 60;
constexpr std::size_t kMiniFatSectorCountAt = 64;
constexpr std::size_t kFirstDifatSectorAt = 68;
constexpr std::size_t kDifatSectorCountAt = 72;
constexpr std::size_t kHeaderDifatAt = 76;
constexpr std::uint32_t kHeaderDifatEntries = 109;

// Directory entry layout.
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kNameLengthAt = 64;
constexpr std::size_t kTypeAt = 66;
constexpr std::size_t kLeftAt = 68;
constexpr std::size_t kRightAt = 72;
constexpr std::size_t kChildAt = 76;
constexpr std::size_t kStartAt = 116;
constexpr std::size_t kSizeAt = 120;

constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;

// Sector numbers above this are markers; ENDOFCHAIN ends a chain and
// FREESECT marks an unused slot.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::uint32_t kMaxEntryCount = 0xFFFFFFFA;

constexpr std::uint64_t kMiniSectorSize = 64;
// Streams shorter than this live in the mini stream.
constexpr std::uint64_t kMiniStreamCutoff = 4096;

// Who holds a sector while the file is opened. A stream's sectors belong to
// its directory entry id (the root's id 0 holds the mini stream); these
// values lie above every possible entry id.
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kHeldByDifat = 0xFFFFFFFE;
constexpr std::uint32_t kHeldByFat = 0xFFFFFFFD;
constexpr std::uint32_t kHeldByDirectory = 0xFFFFFFFC;
constexpr std::uint32_t kHeldByMiniFat = 0xFFFFFFFB;

std::string num(std::uint64_t v) { return std::to_string(v); }

// Reads a field known to lie inside the span (callers check the bounds of
// the enclosing header, sector or entry first).
std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t pos) {
  return read_le<std::uint16_t>(b, pos).value_or(0);
}
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t pos) {
  return read_le<std::uint32_t>(b, pos).value_or(0);
}
std::uint64_t u64_at(std::span<const std::uint8_t> b, std::size_t pos) {
  return read_le<std::uint64_t>(b, pos).value_or(0);
}

// The bytes of sector `s`, which must be below `file.sector_count`.
std::span<const std::uint8_t> sector_bytes(const File& file, std::uint32_t s) {
  return file.bytes.subspan((static_cast<std::size_t>(s) + 1) * file.sector_size,
                            file.sector_size);
}

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0); }

// The entry's name: the UTF-16LE code units the length field counts (at
// most the 32 the field holds), up to the first NUL. Unpaired surrogates
// become U+FFFD.
std::string decode_name(std::span<const std::uint8_t> entry) {
  std::size_t units = std::min<std::size_t>(u16_at(entry, kNameLengthAt), 64) / 2;
  // Names are nearly always ASCII: those are made in one piece.
  char ascii[32];
  std::size_t length = 0;
  for (; length < units; ++length) {
    const std::uint16_t c = u16_at(entry, 2 * length);
    if (c == 0 || c >= 0x80) break;
    ascii[length] = static_cast<char>(c);
  }
  if (length == units || u16_at(entry, 2 * length) == 0) return std::string(ascii, length);
  for (std::size_t i = length; i < units; ++i)
    if (u16_at(entry, 2 * i) == 0) units = i;
  return decode_utf16le_lossy(entry.first(2 * units));
}

// Follows the chain of regular sectors from `start` for at most `count`
// sectors, claiming each for `holder` and appending it to `out` when given.
// ENDOFCHAIN ends the walk early without an error; `walked` tells how far it
// got. The FAT entry of the last wanted sector is not looked at, so a chain
// longer than needed is fine. Returns an error message, empty on success.
std::string follow_chain(const File& file, std::vector<std::uint32_t>& held, std::uint32_t start,
                         std::uint64_t count, std::uint32_t holder,
                         std::vector<std::uint32_t>* out, std::uint64_t& walked) {
  walked = 0;
  std::uint32_t s = start;
  while (walked < count && s != kEndOfChain) {
    if (s >= file.sector_count) return "sector " + num(s) + " is past the end of the file";
    if (held[s] == holder) return "sector chain loops at sector " + num(s);
    if (held[s] != kFree) return "sector " + num(s) + " is already in use";
    held[s] = holder;
    if (out) out->push_back(s);
    if (++walked == count) break;
    if (s >= file.fat.size()) return "sector " + num(s) + " has no fat entry";
    s = file.fat[s];
  }
  return {};
}

// The same for mini sectors, bounded by the mini stream and the mini FAT.
std::string follow_mini_chain(const File& file, std::vector<std::uint32_t>& held,
                              std::uint32_t start, std::uint64_t count, std::uint32_t holder,
                              std::uint64_t& walked) {
  walked = 0;
  std::uint32_t m = start;
  while (walked < count && m != kEndOfChain) {
    if (m >= file.mini_sector_count)
      return "mini sector " + num(m) + " is past the end of the mini stream";
    if (held[m] == holder) return "mini sector chain loops at mini sector " + num(m);
    if (held[m] != kFree) return "mini sector " + num(m) + " is already in use";
    held[m] = holder;
    if (++walked == count) break;
    if (m >= file.mini_fat.size()) return "mini sector " + num(m) + " has no mini fat entry";
    m = file.mini_fat[m];
  }
  return {};
}

std::uint64_t file_size(const File& file) { return file.bytes.size(); }

// Checks a stream's chain and claims its sectors, so that no sector serves
// two streams and reading every stream costs no more than the file's size.
std::string claim_stream(const File& file, std::vector<std::uint32_t>& held,
                         std::vector<std::uint32_t>& mini_held, std::uint32_t id) {
  const DirEntry& e = file.entries[id];
  if (e.size > file_size(file)) return "stream size " + num(e.size) + " exceeds the file";
  std::uint64_t walked = 0;
  if (e.size < kMiniStreamCutoff) {
    if (e.size == 0) return {};
    if (!file.mini_error.empty()) return file.mini_error;
    std::uint64_t count = ceil_div(e.size, kMiniSectorSize);
    std::string err = follow_mini_chain(file, mini_held, e.start, count, id, walked);
    if (!err.empty()) return err;
    if (walked < count) return "stream size " + num(e.size) + " exceeds its mini sector chain";
    return {};
  }
  std::uint64_t count = ceil_div(e.size, file.sector_size);
  std::string err = follow_chain(file, held, e.start, count, id, nullptr, walked);
  if (!err.empty()) return err;
  if (walked < count) return "stream size " + num(e.size) + " exceeds its sector chain";
  return {};
}

// Walks the sibling tree under `top` in order (left subtree, entry, right
// subtree) with an explicit stack, appending the ids to `out`. `seen` marks
// every entry met in any tree so far: meeting one again (a cycle, a
// self-reference or a subtree shared between storages) is an error, and
// each entry is visited at most once over the whole file. `stack` is
// scratch space, kept by the caller from one tree to the next.
std::string walk_tree(const std::vector<DirEntry>& entries, std::uint32_t top,
                      std::vector<std::uint8_t>& seen, std::vector<std::uint32_t>& out,
                      std::vector<std::uint32_t>& stack) {
  stack.clear();
  std::uint32_t cur = top;
  while (cur != kNoEntry || !stack.empty()) {
    while (cur != kNoEntry) {
      if (cur >= entries.size())
        return "directory entry " + num(cur) + " is past the end of the directory";
      if (seen[cur]) return "directory entry " + num(cur) + " is reached twice";
      seen[cur] = 1;
      std::uint8_t type = entries[cur].type;
      if (type != kTypeStorage && type != kTypeStream)
        return "directory entry " + num(cur) + " has bad type " + num(type);
      stack.push_back(cur);
      cur = entries[cur].left;
    }
    cur = stack.back();
    stack.pop_back();
    out.push_back(cur);
    cur = entries[cur].right;
  }
  return {};
}

// Collects the FAT sector numbers from the header's DIFAT slots and the
// DIFAT sector chain, skipping FREESECT slots, until `fat_count` are found
// or the DIFAT runs out.
std::string collect_fat_sectors(const File& file, std::vector<std::uint32_t>& held,
                                std::uint32_t fat_count, std::vector<std::uint32_t>& out) {
  std::string err;
  auto take = [&](std::uint32_t s) {
    if (s == kFreeSector || out.size() >= fat_count || !err.empty()) return;
    if (s >= file.sector_count) {
      err = "fat sector " + num(s) + " is past the end of the file";
      return;
    }
    out.push_back(s);
  };
  for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
    take(u32_at(file.bytes, kHeaderDifatAt + 4 * i));
  const std::uint32_t per_sector = file.sector_size / 4 - 1;  // the last slot links on
  std::uint32_t d = u32_at(file.bytes, kFirstDifatSectorAt);
  while (err.empty() && out.size() < fat_count && d != kEndOfChain && d != kFreeSector) {
    if (d >= file.sector_count) return "difat sector " + num(d) + " is past the end of the file";
    if (held[d] == kHeldByDifat) return "difat chain loops at sector " + num(d);
    held[d] = kHeldByDifat;
    std::span<const std::uint8_t> sec = sector_bytes(file, d);
    for (std::uint32_t i = 0; i < per_sector; ++i) take(u32_at(sec, 4 * i));
    d = u32_at(sec, 4 * per_sector);
  }
  return err;
}

std::string check_count(std::size_t at, std::string_view what, const File& file) {
  std::uint32_t n = u32_at(file.bytes, at);
  if (n > file.sector_count)
    return std::string(what) + " sector count " + num(n) + " exceeds the file";
  return {};
}

Error no_entry(std::uint32_t id) {
  return Error("directory entry " + num(id) + " is past the end of the directory");
}

}  // namespace

bool has_signature(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return bytes.size() >= sizeof kSignature &&
         std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

Result<File> open(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize)
    return Error("file of " + num(bytes.size()) + " bytes is too short for a compound file header");
  if (!has_signature(bytes)) return Error("bad compound file signature");

  File file;
  file.bytes = bytes;
  file.major_version = u16_at(bytes, kMajorVersionAt);
  if (file.major_version != 3 && file.major_version != 4)
    return Error("unsupported major version " + num(file.major_version));
  std::uint16_t shift = u16_at(bytes, kSectorShiftAt);
  if (shift != 9 && shift != 12) return Error("unsupported sector shift " + num(shift));
  file.sector_size = std::uint32_t{1} << shift;
  // The header takes the first sector. Bytes after the last whole sector
  // (such as padding) are ignored.
  std::uint64_t whole = bytes.size() / file.sector_size;
  file.sector_count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(whole == 0 ? 0 : whole - 1, std::uint64_t{kMaxRegularSector} + 1));

  for (auto [at, what] : {std::pair<std::size_t, std::string_view>{kDirSectorCountAt, "directory"},
                          {kFatSectorCountAt, "fat"},
                          {kMiniFatSectorCountAt, "mini fat"},
                          {kDifatSectorCountAt, "difat"}}) {
    std::string err = check_count(at, what, file);
    if (!err.empty()) return Error(err);
  }

  std::vector<std::uint32_t> held(file.sector_count, kFree);

  // FAT: one entry per sector, for as many sectors as the file holds.
  std::vector<std::uint32_t> fat_sectors;
  std::string err =
      collect_fat_sectors(file, held, u32_at(bytes, kFatSectorCountAt), fat_sectors);
  if (!err.empty()) return Error(err);
  const std::uint32_t per_fat_sector = file.sector_size / 4;
  file.fat.assign(std::min<std::uint64_t>(std::uint64_t{fat_sectors.size()} * per_fat_sector,
                                          file.sector_count),
                  kFreeSector);
  for (std::size_t k = 0; k < fat_sectors.size(); ++k) {
    std::uint32_t s = fat_sectors[k];
    if (held[s] == kFree) held[s] = kHeldByFat;
    std::span<const std::uint8_t> sec = sector_bytes(file, s);
    for (std::uint32_t i = 0; i < per_fat_sector; ++i) {
      std::uint64_t index = std::uint64_t{k} * per_fat_sector + i;
      if (index >= file.fat.size()) break;
      file.fat[index] = u32_at(sec, 4 * i);
    }
  }

  // Directory.
  std::vector<std::uint32_t> dir_sectors;
  std::uint64_t walked = 0;
  err = follow_chain(file, held, u32_at(bytes, kFirstDirSectorAt), file.sector_count,
                     kHeldByDirectory, &dir_sectors, walked);
  if (!err.empty()) return Error("directory: " + err);
  if (dir_sectors.empty()) return Error("directory is empty");
  const std::uint64_t entry_count = std::min<std::uint64_t>(
      std::uint64_t{dir_sectors.size()} * (file.sector_size / kEntrySize), kMaxEntryCount);
  file.entries.resize(entry_count);
  for (std::uint64_t id = 0; id < entry_count; ++id) {
    std::span<const std::uint8_t> sec = sector_bytes(file, dir_sectors[id * kEntrySize / file.sector_size]);
    std::span<const std::uint8_t> raw = sec.subspan(id * kEntrySize % file.sector_size, kEntrySize);
    DirEntry& e = file.entries[id];
    e.type = raw[kTypeAt];
    if (e.type == 0) continue;  // unused slot
    e.name = decode_name(raw);
    e.left = u32_at(raw, kLeftAt);
    e.right = u32_at(raw, kRightAt);
    e.child = u32_at(raw, kChildAt);
    e.start = u32_at(raw, kStartAt);
    e.size = u64_at(raw, kSizeAt);
    // Version 3 files may hold garbage in the high half of the size.
    if (file.major_version == 3) e.size &= 0xFFFFFFFF;
  }
  if (file.entries[0].type != kTypeRoot)
    return Error("directory entry 0 is not the root storage (type " + num(file.entries[0].type) +
                 ")");

  // Child trees, storage by storage from the root. A broken root tree fails
  // the open; a broken tree below only makes its storage unusable.
  std::vector<std::uint8_t> seen(file.entries.size(), 0);
  seen[0] = 1;
  file.entries[0].listed = true;
  std::vector<std::uint32_t> storages{0};
  std::vector<std::uint32_t> stack;
  for (std::size_t q = 0; q < storages.size(); ++q) {
    DirEntry& storage = file.entries[storages[q]];
    std::vector<std::uint32_t> children;
    err = walk_tree(file.entries, storage.child, seen, children, stack);
    if (!err.empty()) {
      if (q == 0) return Error(err);
      storage.error = err;
      continue;
    }
    for (std::uint32_t id : children) {
      file.entries[id].listed = true;
      if (file.entries[id].type == kTypeStorage) storages.push_back(id);
    }
    storage.by_name = children;
    std::stable_sort(storage.by_name.begin(), storage.by_name.end(),
                     [&](std::uint32_t a, std::uint32_t b) {
                       return file.entries[a].name < file.entries[b].name;
                     });
    storage.children = std::move(children);
  }

  // Mini FAT and mini stream. When either is broken only the small streams
  // become unreadable.
  const DirEntry& root = file.entries[0];
  std::vector<std::uint32_t> mini_fat_sectors;
  err = follow_chain(file, held, u32_at(bytes, kFirstMiniFatSectorAt),
                     u32_at(bytes, kMiniFatSectorCountAt), kHeldByMiniFat, &mini_fat_sectors,
                     walked);
  if (!err.empty()) file.mini_error = "mini fat: " + err;
  if (root.size > file_size(file)) {
    err = "stream size " + num(root.size) + " exceeds the file";
  } else {
    std::uint64_t count = ceil_div(root.size, file.sector_size);
    err = follow_chain(file, held, root.start, count, 0, &file.mini_stream_sectors, walked);
    if (err.empty() && walked < count)
      err = "stream size " + num(root.size) + " exceeds its sector chain";
  }
  if (!err.empty() && file.mini_error.empty()) file.mini_error = "mini stream: " + err;
  if (file.mini_error.empty()) {
    file.mini_sector_count = ceil_div(root.size, kMiniSectorSize);
    file.mini_fat.assign(
        std::min<std::uint64_t>(std::uint64_t{mini_fat_sectors.size()} * per_fat_sector,
                                file.mini_sector_count),
        kFreeSector);
    for (std::size_t i = 0; i < file.mini_fat.size(); ++i)
      file.mini_fat[i] = u32_at(sector_bytes(file, mini_fat_sectors[i / per_fat_sector]),
                                4 * (i % per_fat_sector));
  } else {
    file.mini_stream_sectors.clear();
  }

  // Streams, in directory order.
  std::vector<std::uint32_t> mini_held(file.mini_sector_count, kFree);
  for (std::uint32_t id = 1; id < file.entries.size(); ++id) {
    DirEntry& e = file.entries[id];
    if (e.listed && e.type == kTypeStream) e.error = claim_stream(file, held, mini_held, id);
  }
  return file;
}

std::vector<Entry> root_children(const File& file) {
  std::vector<Entry> out;
  if (file.entries.empty()) return out;
  for (std::uint32_t id : file.entries[0].children) {
    if (id >= file.entries.size()) continue;
    const DirEntry& e = file.entries[id];
    out.push_back(Entry{e.name, e.type == kTypeStorage, id});
  }
  return out;
}

namespace {

// Looks up `name` among the children of `storage`; `walked` is the storage's
// path, for messages, and gains the name.
Result<std::uint32_t> find_child(const File& file, std::uint32_t storage, std::string_view name,
                                 std::string& walked) {
  const DirEntry& dir = file.entries[storage];
  if (!dir.error.empty()) return Error(decode_utf8_lossy(walked) + ": " + dir.error);
  walked += '/';
  walked += name;
  auto it = std::lower_bound(
      dir.by_name.begin(), dir.by_name.end(), name, [&](std::uint32_t id, std::string_view p) {
        return id < file.entries.size() && std::string_view(file.entries[id].name) < p;
      });
  if (it == dir.by_name.end() || *it >= file.entries.size() || file.entries[*it].name != name)
    return Error("no such entry: " + decode_utf8_lossy(walked));
  return *it;
}

Result<Stream> as_stream(const File& file, std::uint32_t id, const std::string& walked) {
  const DirEntry& e = file.entries[id];
  if (e.type != kTypeStream) return Error("not a stream: " + decode_utf8_lossy(walked));
  if (!e.error.empty()) return Error(e.error);
  return Stream{id};
}

}  // namespace

Result<Stream> open_stream(const File& file, std::string_view path) {
  if (file.entries.empty()) return Error("no root storage");
  std::string_view rest = path;
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::uint32_t cur = 0;
  std::string walked;  // the path up to the current storage, for messages
  for (;;) {
    std::size_t slash = rest.find('/');
    Result<std::uint32_t> id = find_child(file, cur, rest.substr(0, slash), walked);
    if (!id) return std::move(id).error();
    if (slash == std::string_view::npos) return as_stream(file, *id, walked);
    if (file.entries[*id].type != kTypeStorage)
      return Error("not a storage: " + decode_utf8_lossy(walked));
    cur = *id;
    rest.remove_prefix(slash + 1);
  }
}

Result<Stream> open_child_stream(const File& file, std::uint32_t storage, std::string_view name) {
  if (storage >= file.entries.size()) return no_entry(storage);
  const DirEntry& dir = file.entries[storage];
  if (!dir.listed || (dir.type != kTypeStorage && dir.type != kTypeRoot))
    return Error("directory entry " + num(storage) + " is not a listed storage");
  std::string walked = storage == 0 ? std::string() : "/" + dir.name;
  Result<std::uint32_t> id = find_child(file, storage, name, walked);
  if (!id) return std::move(id).error();
  return as_stream(file, *id, walked);
}

Result<std::string> read_stream(const File& file, const Stream& stream) {
  if (stream.entry >= file.entries.size()) return no_entry(stream.entry);
  const DirEntry& e = file.entries[stream.entry];
  if (e.type != kTypeStream || !e.listed)
    return Error("directory entry " + num(stream.entry) + " is not a listed stream");
  if (!e.error.empty()) return Error(e.error);
  if (e.size > file_size(file)) return Error("stream size " + num(e.size) + " exceeds the file");

  // The chain was checked when the file was opened; the walk below still
  // checks every step so that a hand-made File cannot lead it astray.
  std::string out;
  out.reserve(static_cast<std::size_t>(e.size));
  std::uint64_t remaining = e.size;
  auto append_bytes = [&](std::size_t pos, std::uint64_t n) {
    if (!fits(file.bytes.size(), pos, n)) return false;
    out.append(reinterpret_cast<const char*>(file.bytes.data() + pos), n);
    remaining -= n;
    return true;
  };
  if (e.size < kMiniStreamCutoff) {
    if (!file.mini_error.empty() && e.size > 0) return Error(file.mini_error);
    std::uint32_t m = e.start;
    while (remaining > 0) {
      std::uint64_t offset = std::uint64_t{m} * kMiniSectorSize;
      std::uint64_t index = offset / file.sector_size;
      if (m >= file.mini_sector_count || index >= file.mini_stream_sectors.size() ||
          file.mini_stream_sectors[index] >= file.sector_count)
        return Error("mini sector " + num(m) + " is past the end of the mini stream");
      std::size_t pos = (std::size_t{file.mini_stream_sectors[index]} + 1) * file.sector_size +
                        offset % file.sector_size;
      if (!append_bytes(pos, std::min(remaining, kMiniSectorSize)))
        return Error("mini sector " + num(m) + " is past the end of the file");
      if (remaining == 0) break;
      if (m >= file.mini_fat.size())
        return Error("mini sector " + num(m) + " has no mini fat entry");
      m = file.mini_fat[m];
    }
    return out;
  }
  std::uint32_t s = e.start;
  while (remaining > 0) {
    if (s >= file.sector_count) return Error("sector " + num(s) + " is past the end of the file");
    std::size_t pos = (std::size_t{s} + 1) * file.sector_size;
    if (!append_bytes(pos, std::min<std::uint64_t>(remaining, file.sector_size)))
      return Error("sector " + num(s) + " is past the end of the file");
    if (remaining == 0) break;
    if (s >= file.fat.size()) return Error("sector " + num(s) + " has no fat entry");
    s = file.fat[s];
  }
  return out;
}

}  // namespace pinmorph::cfb
