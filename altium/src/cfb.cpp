#include "pinmorph/cfb.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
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
constexpr std::size_t kNameSize = 64;  // the name's UTF-16 code units come first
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

// The header and a directory entry as spans of fixed extent. `open` makes
// the header span only after checking that the file holds kHeaderSize
// bytes, and cuts each entry span from a whole directory sector.
using Header = std::span<const std::uint8_t, kHeaderSize>;
using RawEntry = std::span<const std::uint8_t, kEntrySize>;

// Reads the field at the fixed offset `At` of a fixed-extent span. The
// static_assert proves the field lies inside, so the read cannot miss.
template <class T, std::size_t At, std::size_t N>
T field(std::span<const std::uint8_t, N> b) {
  static_assert(N != std::dynamic_extent && At + sizeof(T) <= N);
  return *read_le<T>(b, At);
}

// Appends the little-endian 32-bit words of `b` to `out` until `out` holds
// `limit` of them. The loop stops before a word that would not fit whole,
// so every read lies inside `b`.
void append_words(std::span<const std::uint8_t> b, std::uint64_t limit,
                  std::vector<std::uint32_t>& out) {
  const std::size_t at = out.size();
  const std::size_t n = static_cast<std::size_t>(
      std::min<std::uint64_t>(b.size() / 4, limit > at ? limit - at : 0));
  out.resize(at + n);
  if constexpr (std::endian::native == std::endian::little) {
    if (n > 0) std::memcpy(out.data() + at, b.data(), n * 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[at + i] = *read_le<std::uint32_t>(b, 4 * i);
  }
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
std::string decode_name(RawEntry entry) {
  // The name field's 32 code units: `code` has exactly room for them, so
  // its size bounds the loop and every read lies inside the field.
  const std::span<const std::uint8_t, kNameSize> name_field = entry.first<kNameSize>();
  std::array<std::uint16_t, kNameSize / 2> code;
  for (std::size_t i = 0; i < code.size(); ++i)
    code[i] = *read_le<std::uint16_t>(name_field, 2 * i);
  std::size_t units =
      std::min<std::size_t>(field<std::uint16_t, kNameLengthAt>(entry), kNameSize) / 2;
  // Names are nearly always ASCII: those are made in one piece.
  char ascii[32];
  std::size_t length = 0;
  for (; length < units; ++length) {
    const std::uint16_t c = code[length];
    if (c == 0 || c >= 0x80) break;
    ascii[length] = static_cast<char>(c);
  }
  if (length == units || code[length] == 0) return std::string(ascii, length);
  for (std::size_t i = length; i < units; ++i)
    if (code[i] == 0) units = i;
  return decode_utf16le_lossy(name_field.first(2 * units));
}

// Follows the chain of regular sectors from `start` for at most `count`
// sectors, claiming each for `holder` and appending it to `out` when given.
// ENDOFCHAIN ends the walk early without an error; the result is how many
// sectors were walked. The FAT entry of the last wanted sector is not looked
// at, so a chain longer than needed is fine.
Result<std::uint64_t> follow_chain(const File& file, std::vector<std::uint32_t>& held,
                                   std::uint32_t start, std::uint64_t count, std::uint32_t holder,
                                   std::vector<std::uint32_t>* out) {
  std::uint64_t walked = 0;
  std::uint32_t s = start;
  while (walked < count && s != kEndOfChain) {
    if (s >= file.sector_count) return Error("sector " + num(s) + " is past the end of the file");
    if (held[s] == holder) return Error("sector chain loops at sector " + num(s));
    if (held[s] != kFree) return Error("sector " + num(s) + " is already in use");
    held[s] = holder;
    if (out) out->push_back(s);
    if (++walked == count) break;
    if (s >= file.fat.size()) return Error("sector " + num(s) + " has no fat entry");
    s = file.fat[s];
  }
  return walked;
}

// The same for mini sectors, bounded by the mini stream and the mini FAT.
Result<std::uint64_t> follow_mini_chain(const File& file, std::vector<std::uint32_t>& held,
                                        std::uint32_t start, std::uint64_t count,
                                        std::uint32_t holder) {
  std::uint64_t walked = 0;
  std::uint32_t m = start;
  while (walked < count && m != kEndOfChain) {
    if (m >= file.mini_sector_count)
      return Error("mini sector " + num(m) + " is past the end of the mini stream");
    if (held[m] == holder) return Error("mini sector chain loops at mini sector " + num(m));
    if (held[m] != kFree) return Error("mini sector " + num(m) + " is already in use");
    held[m] = holder;
    if (++walked == count) break;
    if (m >= file.mini_fat.size())
      return Error("mini sector " + num(m) + " has no mini fat entry");
    m = file.mini_fat[m];
  }
  return walked;
}

std::uint64_t file_size(const File& file) { return file.bytes.size(); }

// Checks a stream's chain and claims its sectors, so that no sector serves
// two streams and reading every stream costs no more than the file's size.
// Returns why the stream cannot be read, nothing when it can.
std::optional<Error> claim_stream(const File& file, std::vector<std::uint32_t>& held,
                                  std::vector<std::uint32_t>& mini_held, std::uint32_t id) {
  const DirEntry& e = file.entries[id];
  if (e.size > file_size(file)) return Error("stream size " + num(e.size) + " exceeds the file");
  if (e.size < kMiniStreamCutoff) {
    if (e.size == 0) return std::nullopt;
    if (file.mini_error) return file.mini_error;
    std::uint64_t count = ceil_div(e.size, kMiniSectorSize);
    Result<std::uint64_t> walked = follow_mini_chain(file, mini_held, e.start, count, id);
    if (!walked) return std::move(walked).error();
    if (*walked < count)
      return Error("stream size " + num(e.size) + " exceeds its mini sector chain");
    return std::nullopt;
  }
  std::uint64_t count = ceil_div(e.size, file.sector_size);
  Result<std::uint64_t> walked = follow_chain(file, held, e.start, count, id, nullptr);
  if (!walked) return std::move(walked).error();
  if (*walked < count) return Error("stream size " + num(e.size) + " exceeds its sector chain");
  return std::nullopt;
}

// Walks the sibling tree under `top` in order (left subtree, entry, right
// subtree) with an explicit stack and returns the ids met. `seen` marks
// every entry met in any tree so far: meeting one again (a cycle, a
// self-reference or a subtree shared between storages) is an error, and
// each entry is visited at most once over the whole file. `stack` is
// scratch space, kept by the caller from one tree to the next.
Result<std::vector<std::uint32_t>> walk_tree(const std::vector<DirEntry>& entries,
                                             std::uint32_t top, std::vector<std::uint8_t>& seen,
                                             std::vector<std::uint32_t>& stack) {
  std::vector<std::uint32_t> out;
  stack.clear();
  std::uint32_t cur = top;
  while (cur != kNoEntry || !stack.empty()) {
    while (cur != kNoEntry) {
      if (cur >= entries.size())
        return Error("directory entry " + num(cur) + " is past the end of the directory");
      if (seen[cur]) return Error("directory entry " + num(cur) + " is reached twice");
      seen[cur] = 1;
      std::uint8_t type = entries[cur].type;
      if (type != kTypeStorage && type != kTypeStream)
        return Error("directory entry " + num(cur) + " has bad type " + num(type));
      stack.push_back(cur);
      cur = entries[cur].left;
    }
    cur = stack.back();
    stack.pop_back();
    out.push_back(cur);
    cur = entries[cur].right;
  }
  return out;
}

// Collects the FAT sector numbers from the header's DIFAT slots and the
// DIFAT sector chain, skipping FREESECT slots, until `fat_count` are found
// or the DIFAT runs out.
Result<std::vector<std::uint32_t>> collect_fat_sectors(const File& file, Header header,
                                                       std::vector<std::uint32_t>& held,
                                                       std::uint32_t fat_count) {
  std::vector<std::uint32_t> out;
  auto take = [&](std::span<const std::uint32_t> slots) -> std::optional<Error> {
    for (std::uint32_t s : slots) {
      if (out.size() >= fat_count) break;
      if (s == kFreeSector) continue;
      if (s >= file.sector_count)
        return Error("fat sector " + num(s) + " is past the end of the file");
      out.push_back(s);
    }
    return std::nullopt;
  };
  std::vector<std::uint32_t> slots;
  append_words(header.subspan<kHeaderDifatAt, 4 * kHeaderDifatEntries>(), kHeaderDifatEntries,
               slots);
  if (std::optional<Error> err = take(slots)) return std::move(*err);
  std::uint32_t d = field<std::uint32_t, kFirstDifatSectorAt>(header);
  while (out.size() < fat_count && d != kEndOfChain && d != kFreeSector) {
    if (d >= file.sector_count)
      return Error("difat sector " + num(d) + " is past the end of the file");
    if (held[d] == kHeldByDifat) return Error("difat chain loops at sector " + num(d));
    held[d] = kHeldByDifat;
    // A sector holds sector_size / 4 (at least 128) words: the last links on.
    slots.clear();
    append_words(sector_bytes(file, d), file.sector_size / 4, slots);
    d = slots.back();
    slots.pop_back();
    if (std::optional<Error> err = take(slots)) return std::move(*err);
  }
  return out;
}

std::optional<Error> check_count(std::uint32_t n, std::string_view what, const File& file) {
  if (n > file.sector_count)
    return Error(std::string(what) + " sector count " + num(n) + " exceeds the file");
  return std::nullopt;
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
  // The size was checked above, so the header's fields all lie inside.
  const Header header = bytes.first<kHeaderSize>();

  File file;
  file.bytes = bytes;
  file.major_version = field<std::uint16_t, kMajorVersionAt>(header);
  if (file.major_version != 3 && file.major_version != 4)
    return Error("unsupported major version " + num(file.major_version));
  std::uint16_t shift = field<std::uint16_t, kSectorShiftAt>(header);
  if (shift != 9 && shift != 12) return Error("unsupported sector shift " + num(shift));
  file.sector_size = std::uint32_t{1} << shift;
  // The header takes the first sector. Bytes after the last whole sector
  // (such as padding) are ignored.
  std::uint64_t whole = bytes.size() / file.sector_size;
  file.sector_count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(whole == 0 ? 0 : whole - 1, std::uint64_t{kMaxRegularSector} + 1));

  const std::uint32_t fat_count = field<std::uint32_t, kFatSectorCountAt>(header);
  const std::uint32_t mini_fat_count = field<std::uint32_t, kMiniFatSectorCountAt>(header);
  for (auto [n, what] :
       {std::pair<std::uint32_t, std::string_view>{
            field<std::uint32_t, kDirSectorCountAt>(header), "directory"},
        {fat_count, "fat"},
        {mini_fat_count, "mini fat"},
        {field<std::uint32_t, kDifatSectorCountAt>(header), "difat"}}) {
    if (std::optional<Error> err = check_count(n, what, file)) return std::move(*err);
  }

  std::vector<std::uint32_t> held(file.sector_count, kFree);

  // FAT: one entry per sector, for as many sectors as the file holds.
  Result<std::vector<std::uint32_t>> fat_sectors =
      collect_fat_sectors(file, header, held, fat_count);
  if (!fat_sectors) return std::move(fat_sectors).error();
  file.fat.reserve(file.sector_count);
  for (std::uint32_t s : *fat_sectors) {
    if (held[s] == kFree) held[s] = kHeldByFat;
    append_words(sector_bytes(file, s), file.sector_count, file.fat);
  }

  // Directory.
  std::vector<std::uint32_t> dir_sectors;
  Result<std::uint64_t> walked =
      follow_chain(file, held, field<std::uint32_t, kFirstDirSectorAt>(header), file.sector_count,
                   kHeldByDirectory, &dir_sectors);
  if (!walked) return Error("directory: " + walked.error().message());
  if (dir_sectors.empty()) return Error("directory is empty");
  const std::uint64_t entry_count = std::min<std::uint64_t>(
      std::uint64_t{dir_sectors.size()} * (file.sector_size / kEntrySize), kMaxEntryCount);
  file.entries.resize(entry_count);
  for (std::uint64_t id = 0; id < entry_count; ++id) {
    std::span<const std::uint8_t> sec = sector_bytes(file, dir_sectors[id * kEntrySize / file.sector_size]);
    // Sectors hold a whole number of entries, so the entry lies inside.
    const RawEntry raw = sec.subspan(id * kEntrySize % file.sector_size).first<kEntrySize>();
    DirEntry& e = file.entries[id];
    e.type = field<std::uint8_t, kTypeAt>(raw);
    if (e.type == 0) continue;  // unused slot
    e.name = decode_name(raw);
    e.left = field<std::uint32_t, kLeftAt>(raw);
    e.right = field<std::uint32_t, kRightAt>(raw);
    e.child = field<std::uint32_t, kChildAt>(raw);
    e.start = field<std::uint32_t, kStartAt>(raw);
    e.size = field<std::uint64_t, kSizeAt>(raw);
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
    Result<std::vector<std::uint32_t>> tree = walk_tree(file.entries, storage.child, seen, stack);
    if (!tree) {
      if (q == 0) return std::move(tree).error();
      storage.error = std::move(tree).error();
      continue;
    }
    std::vector<std::uint32_t> children = std::move(tree).value();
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
  Result<std::uint64_t> mini_fat_walked =
      follow_chain(file, held, field<std::uint32_t, kFirstMiniFatSectorAt>(header),
                   mini_fat_count, kHeldByMiniFat, &mini_fat_sectors);
  if (!mini_fat_walked) file.mini_error = Error("mini fat: " + mini_fat_walked.error().message());
  std::optional<Error> mini_stream_error;
  if (root.size > file_size(file)) {
    mini_stream_error = Error("stream size " + num(root.size) + " exceeds the file");
  } else {
    std::uint64_t count = ceil_div(root.size, file.sector_size);
    Result<std::uint64_t> mini_walked =
        follow_chain(file, held, root.start, count, 0, &file.mini_stream_sectors);
    if (!mini_walked)
      mini_stream_error = std::move(mini_walked).error();
    else if (*mini_walked < count)
      mini_stream_error = Error("stream size " + num(root.size) + " exceeds its sector chain");
  }
  if (mini_stream_error && !file.mini_error)
    file.mini_error = Error("mini stream: " + mini_stream_error->message());
  if (!file.mini_error) {
    file.mini_sector_count = ceil_div(root.size, kMiniSectorSize);
    file.mini_fat.reserve(std::min<std::uint64_t>(
        std::uint64_t{mini_fat_sectors.size()} * (file.sector_size / 4), file.mini_sector_count));
    for (std::uint32_t s : mini_fat_sectors)
      append_words(sector_bytes(file, s), file.mini_sector_count, file.mini_fat);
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
  if (dir.error) return Error(decode_utf8_lossy(walked) + ": " + dir.error->message());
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
  if (e.error) return *e.error;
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
  if (e.error) return *e.error;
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
    if (file.mini_error && e.size > 0) return *file.mini_error;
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
