/*
 * Builds a whole compound-file image in memory from a tree of CfbNode values and records where
 * each structure landed, plus little-endian byte helpers and a read-back helper. build_cfb works
 * in stages. It numbers entries breadth-first into Flat records and links each storage's children
 * into a sibling tree. It packs stream data into regular or mini areas with contiguous chains and
 * assigns sector numbers in a fixed order. It then writes FAT, DIFAT, mini FAT, data, directory
 * and header into one zeroed buffer. The CfbImage offset methods rely on the sector lists that
 * build_cfb fills in.
 */
#include "cfb_writer.h"

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

// FAT markers for sectors that hold FAT or DIFAT data themselves.
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::size_t kEntrySize = 128;
// Mini sectors are 64 bytes, matching the header's mini sector shift of 6. Streams shorter than
// kMiniCutoff bytes go to the mini stream.
constexpr std::size_t kMiniSector = 64;
constexpr std::size_t kMiniCutoff = 4096;

// UTF-8 (assumed valid) to UTF-16 code units.
std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  // The lead byte alone decides the sequence length, and each continuation byte adds its low six
  // bits. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t c;
    std::size_t len;
    if (b < 0x80) {
      c = b, len = 1;
    } else if (b < 0xE0) {
      c = b & 0x1F, len = 2;
    } else if (b < 0xF0) {
      c = b & 0x0F, len = 3;
    } else {
      c = b & 0x07, len = 4;
    }
    // A sequence cut short by the end of the input is decoded from the bytes present. i still
    // advances by len, which ends the loop.
    for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    // Code points past 16 bits become a surrogate pair. Example: 0x1F600 - 0x10000 = 0xF600,
    // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Only ASCII a to z change, by subtracting 32; every other code unit passes through.
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// A directory entry while the layout is planned. Its index in the flat vector is its entry id, and
// left, right and child hold entry ids or kCfbNoEntry. start stays kCfbEndOfChain for storages and
// empty streams.
struct Flat {
  const CfbNode* node;
  std::string path;
  std::uint32_t left = kCfbNoEntry, right = kCfbNoEntry, child = kCfbNoEntry;
  std::uint32_t start = kCfbEndOfChain;
  std::uint64_t size = 0;
};

// Links the children (ids first_id + index) into the given tree shape;
// returns the id of the tree's top.
std::uint32_t link_explicit(std::vector<Flat>& flat, std::uint32_t first_id, const CfbTree& t) {
  // Any negative tree index maps to kCfbNoEntry; others are offset by first_id.
  auto id = [&](int index) {
    return index < 0 ? kCfbNoEntry : first_id + static_cast<std::uint32_t>(index);
  };
  // Only as many children as the tree's vectors cover get links; the rest keep kCfbNoEntry.
  for (std::size_t i = 0; i < t.left.size(); ++i) flat[first_id + i].left = id(t.left[i]);
  for (std::size_t i = 0; i < t.right.size(); ++i) flat[first_id + i].right = id(t.right[i]);
  return id(t.root);
}

// A balanced search tree over `order` (child indices sorted by name).
int link_balanced(CfbTree& t, const std::vector<int>& order, int lo, int hi) {
  // The middle of order[lo, hi) becomes the subtree top, and both halves recurse. Example: order
  // {2, 0, 1} gives top 0 with left 2 and right 1. An empty range yields -1.
  if (lo >= hi) return -1;
  int mid = lo + (hi - lo) / 2;
  int me = order[mid];
  t.left[me] = link_balanced(t, order, lo, mid);
  t.right[me] = link_balanced(t, order, mid + 1, hi);
  return me;
}

// Rounds up: 100 bytes in 64-byte units need 2.
std::size_t sectors_for(std::size_t bytes, std::size_t sector_size) {
  return (bytes + sector_size - 1) / sector_size;
}

}  // namespace

CfbNode cfb_stream(std::string name, std::string data) {
  CfbNode n;
  n.name = std::move(name);
  n.data = std::move(data);
  return n;
}

CfbNode cfb_storage(std::string name, std::vector<CfbNode> children, std::optional<CfbTree> tree) {
  CfbNode n;
  n.name = std::move(name);
  n.is_storage = true;
  n.children = std::move(children);
  n.tree = std::move(tree);
  return n;
}

// Example: n = 3 gives root 0, left {-1, -1, -1} and right {1, 2, -1}. n = 0 gives root -1 and
// empty vectors.
CfbTree cfb_right_chain(int n) {
  CfbTree t;
  t.root = n > 0 ? 0 : -1;
  t.left.assign(static_cast<std::size_t>(n), -1);
  for (int i = 0; i < n; ++i) t.right.push_back(i + 1 < n ? i + 1 : -1);
  return t;
}

bool cfb_name_less(std::string_view a, std::string_view b) {
  std::u16string ua = to_utf16(a), ub = to_utf16(b);
  // "B" sorts before "AA" because it is shorter. Equal names return false, so stable_sort keeps
  // duplicates in their given order.
  if (ua.size() != ub.size()) return ua.size() < ub.size();
  for (std::size_t i = 0; i < ua.size(); ++i)
    if (upper(ua[i]) != upper(ub[i])) return upper(ua[i]) < upper(ub[i]);
  return false;
}

CfbImage build_cfb(const CfbNode& root, const CfbOptions& options) {
  CfbImage img;
  // Any version other than 4 gets 512-byte sectors. per_fat is the number of 4-byte FAT entries
  // per sector, 128 for 512.
  img.sector_size = options.version == 4 ? 4096 : 512;
  const std::size_t ss = img.sector_size;
  const std::size_t per_fat = ss / 4;

  // Number the entries breadth-first and link each storage's children.
  std::vector<Flat> flat{{&root, "/"}};
  // flat grows inside this loop, so it is walked by index. Node pointers point into the caller's
  // tree, not into flat, so reallocation leaves n valid. A storage's children are appended
  // together and so get consecutive ids from first, which link_explicit relies on.
  for (std::size_t i = 0; i < flat.size(); ++i) {
    const CfbNode& n = *flat[i].node;
    if (!n.is_storage || n.children.empty()) continue;
    auto first = static_cast<std::uint32_t>(flat.size());
    // Paths join with one slash: the root's child A becomes "/A" and A's child B becomes "/A/B".
    std::string prefix = flat[i].path == "/" ? "/" : flat[i].path + "/";
    for (const CfbNode& c : n.children) flat.push_back({&c, prefix + c.name});
    CfbTree t;
    if (n.tree) {
      t = *n.tree;
    } else {
      std::vector<int> order(n.children.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return cfb_name_less(n.children[static_cast<std::size_t>(a)].name,
                             n.children[static_cast<std::size_t>(b)].name);
      });
      t.left.assign(order.size(), -1);
      t.right.assign(order.size(), -1);
      t.root = link_balanced(t, order, 0, static_cast<int>(order.size()));
    }
    flat[i].child = link_explicit(flat, first, t);
  }

  // Stream contents: large ones in regular sectors, small ones in the mini
  // stream.
  std::string regular, mini;
  std::vector<std::uint32_t> fat_links;  // chain links of the content sectors
  std::vector<std::uint32_t> mini_links;
  for (Flat& f : flat) {
    const CfbNode& n = *f.node;
    if (n.is_storage) continue;
    // Empty streams get size 0 and keep start kCfbEndOfChain, taking no sectors.
    f.size = n.data.size();
    if (n.data.empty()) continue;
    // A stream of exactly 4096 bytes goes to regular sectors. The area, links and unit are all
    // chosen by the same test.
    std::string& area = n.data.size() >= kMiniCutoff ? regular : mini;
    std::vector<std::uint32_t>& links = n.data.size() >= kMiniCutoff ? fat_links : mini_links;
    std::size_t unit = n.data.size() >= kMiniCutoff ? ss : kMiniSector;
    // The area is always padded to whole units, so this division is exact and gives the next free
    // (mini) sector. Example: a first 100-byte mini stream gets start 0, links {1, kCfbEndOfChain}
    // and 128 bytes of area.
    f.start = static_cast<std::uint32_t>(area.size() / unit);
    std::size_t count = sectors_for(n.data.size(), unit);
    for (std::size_t k = 0; k < count; ++k)
      links.push_back(k + 1 < count ? f.start + static_cast<std::uint32_t>(k) + 1
                                    : kCfbEndOfChain);
    area += n.data;
    area.resize(static_cast<std::size_t>(f.start) * unit + count * unit, '\0');
  }

  // Sector layout: regular stream data, mini stream, mini FAT, directory,
  // FAT, DIFAT.
  std::uint32_t next = 0;
  auto take = [&](std::size_t count, std::vector<std::uint32_t>& out) {
    for (std::size_t k = 0; k < count; ++k) out.push_back(next++);
  };
  // Regular data fills sectors from 0, so fat_links indices equal sector numbers. Each later
  // structure takes the next consecutive sectors.
  next = static_cast<std::uint32_t>(regular.size() / ss);
  take(sectors_for(mini.size(), ss), img.mini_stream_sectors);
  take(sectors_for(mini_links.size() * 4, ss), img.mini_fat_sectors);
  // The directory needs at least one sector, because the root entry always exists.
  take(sectors_for(flat.size() * kEntrySize, ss), img.dir_sectors);
  const std::size_t content = next;
  std::size_t fat_count = std::max<std::size_t>(options.min_fat_sectors, 1);
  std::size_t difat_count = 0;
  // The FAT must also map its own sectors and the DIFAT sectors, so the counts are recomputed
  // until they stop changing. The header lists 109 FAT sectors, and each DIFAT sector lists
  // per_fat - 1 more. Example: with 512-byte sectors and 10 content sectors, need = ceil(11 / 128)
  // = 1 and there is no DIFAT, so the loop stops at once.
  for (;;) {
    std::size_t need = std::max<std::size_t>(
        options.min_fat_sectors, sectors_for(content + fat_count + difat_count, per_fat));
    std::size_t need_difat = need > 109 ? sectors_for(need - 109, per_fat - 1) : 0;
    if (need == fat_count && need_difat == difat_count) break;
    fat_count = need;
    difat_count = need_difat;
  }
  take(fat_count, img.fat_sectors);
  take(difat_count, img.difat_sectors);
  const std::size_t total = next;
  // One extra leading block holds the header, which is why sector_offset adds one.
  img.bytes.assign((total + 1) * ss, 0);

  // Mini stream position in the root entry.
  if (!mini.empty()) {
    // The root entry locates the mini stream, and its size is the padded mini area, a multiple of
    // 64.
    flat[0].start = img.mini_stream_sectors.front();
    flat[0].size = mini.size();
  }

  // FAT.
  std::vector<std::uint32_t> fat(fat_count * per_fat, kCfbFreeSector);
  for (std::size_t s = 0; s < fat_links.size(); ++s) fat[s] = fat_links[s];
  auto chain = [&](const std::vector<std::uint32_t>& sectors, std::uint32_t end_mark) {
    for (std::size_t k = 0; k < sectors.size(); ++k)
      fat[sectors[k]] = k + 1 < sectors.size() ? sectors[k + 1] : end_mark;
  };
  chain(img.mini_stream_sectors, kCfbEndOfChain);
  chain(img.mini_fat_sectors, kCfbEndOfChain);
  chain(img.dir_sectors, kCfbEndOfChain);
  for (std::uint32_t s : img.fat_sectors) fat[s] = kFatSect;
  for (std::uint32_t s : img.difat_sectors) fat[s] = kDifSect;
  // FAT entry i goes to FAT sector i / per_fat, slot i % per_fat.
  for (std::size_t i = 0; i < fat.size(); ++i)
    put_u32(img.bytes, img.sector_offset(img.fat_sectors[i / per_fat]) + 4 * (i % per_fat),
            fat[i]);

  // DIFAT sectors: FAT sector numbers beyond the header's 109, then the link.
  for (std::size_t d = 0; d < img.difat_sectors.size(); ++d) {
    std::size_t base = img.sector_offset(img.difat_sectors[d]);
    // With 512-byte sectors, the first DIFAT sector lists FAT sectors 109 to 235. Unused slots are
    // marked free, and the last four bytes link onward or end the chain.
    for (std::size_t k = 0; k + 1 < per_fat; ++k) {
      std::size_t index = 109 + d * (per_fat - 1) + k;
      put_u32(img.bytes, base + 4 * k,
              index < img.fat_sectors.size() ? img.fat_sectors[index] : kCfbFreeSector);
    }
    put_u32(img.bytes, base + ss - 4,
            d + 1 < img.difat_sectors.size() ? img.difat_sectors[d + 1] : kCfbEndOfChain);
  }

  // Mini FAT and the data areas.
  for (std::size_t m = 0; m < mini_links.size(); ++m)
    put_u32(img.bytes, img.mini_fat_entry_offset(static_cast<std::uint32_t>(m)), mini_links[m]);
  // Leftover mini FAT slots are marked free; a zero would read as a link to mini sector 0.
  for (std::size_t m = mini_links.size(); m < img.mini_fat_sectors.size() * per_fat; ++m)
    put_u32(img.bytes, img.mini_fat_entry_offset(static_cast<std::uint32_t>(m)), kCfbFreeSector);
  // Regular data starts at byte ss, which is sector 0.
  std::copy(regular.begin(), regular.end(), img.bytes.begin() + static_cast<std::ptrdiff_t>(ss));
  for (std::size_t k = 0; k < mini.size(); ++k)
    img.bytes[img.sector_offset(img.mini_stream_sectors[k / ss]) + k % ss] =
        static_cast<std::uint8_t>(mini[k]);

  // Directory.
  for (std::size_t id = 0; id < img.dir_sectors.size() * ss / kEntrySize; ++id) {
    std::size_t base = img.entry_offset(static_cast<std::uint32_t>(id));
    put_u32(img.bytes, base + cfb_entry::kLeft, kCfbNoEntry);
    put_u32(img.bytes, base + cfb_entry::kRight, kCfbNoEntry);
    put_u32(img.bytes, base + cfb_entry::kChild, kCfbNoEntry);
    if (id >= flat.size()) continue;
    const Flat& f = flat[id];
    // paths fills in id order, so paths[id] names entry id for entry_id.
    img.paths.push_back(f.path);
    std::u16string name = to_utf16(f.node->name);
    // At most 31 code units are kept. The length field counts bytes including a terminating zero,
    // 64 for 31 units, and the buffer already holds that zero.
    if (name.size() > 31) name.resize(31);
    for (std::size_t k = 0; k < name.size(); ++k) put_u16(img.bytes, base + 2 * k, name[k]);
    put_u16(img.bytes, base + cfb_entry::kNameLength,
            static_cast<std::uint16_t>(2 * (name.size() + 1)));
    // Type 5 marks the root, 1 a storage and 2 a stream.
    img.bytes[base + cfb_entry::kType] = id == 0 ? 5 : f.node->is_storage ? 1 : 2;
    img.bytes[base + cfb_entry::kType + 1] = 1;  // black
    put_u32(img.bytes, base + cfb_entry::kLeft, f.left);
    put_u32(img.bytes, base + cfb_entry::kRight, f.right);
    put_u32(img.bytes, base + cfb_entry::kChild, f.child);
    // Storages store start 0, while the root's start points at the mini stream.
    put_u32(img.bytes, base + cfb_entry::kStart,
            id == 0 || !f.node->is_storage ? f.start : 0);
    put_u64(img.bytes, base + cfb_entry::kSize, f.size);
  }

  // Header.
  static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(kSignature), std::end(kSignature), img.bytes.begin());
  put_u16(img.bytes, 24, 0x3E);  // minor version
  put_u16(img.bytes, cfb_header::kMajorVersion, options.version == 4 ? 4 : 3);
  put_u16(img.bytes, 28, 0xFFFE);  // byte order
  put_u16(img.bytes, cfb_header::kSectorShift, options.version == 4 ? 12 : 9);
  put_u16(img.bytes, 32, 6);  // mini sector shift
  // The directory sector count is written only for version 4; version 3 gets 0.
  put_u32(img.bytes, cfb_header::kDirSectorCount,
          options.version == 4 ? static_cast<std::uint32_t>(img.dir_sectors.size()) : 0);
  put_u32(img.bytes, cfb_header::kFatSectorCount, static_cast<std::uint32_t>(fat_count));
  put_u32(img.bytes, cfb_header::kFirstDirSector, img.dir_sectors.front());
  put_u32(img.bytes, 56, static_cast<std::uint32_t>(kMiniCutoff));
  put_u32(img.bytes, cfb_header::kFirstMiniFatSector,
          img.mini_fat_sectors.empty() ? kCfbEndOfChain : img.mini_fat_sectors.front());
  put_u32(img.bytes, cfb_header::kMiniFatSectorCount,
          static_cast<std::uint32_t>(img.mini_fat_sectors.size()));
  put_u32(img.bytes, cfb_header::kFirstDifatSector,
          img.difat_sectors.empty() ? kCfbEndOfChain : img.difat_sectors.front());
  put_u32(img.bytes, cfb_header::kDifatSectorCount,
          static_cast<std::uint32_t>(img.difat_sectors.size()));
  // The first 109 FAT sector numbers go in the header, and the remaining slots are marked free.
  for (std::size_t k = 0; k < 109; ++k)
    put_u32(img.bytes, cfb_header::kDifat + 4 * k,
            k < img.fat_sectors.size() ? img.fat_sectors[k] : kCfbFreeSector);
  return img;
}

std::uint32_t CfbImage::entry_id(std::string_view path) const {
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == path) return static_cast<std::uint32_t>(i);
  throw std::out_of_range("no entry " + std::string(path));
}

std::size_t CfbImage::entry_offset(std::uint32_t id) const {
  // Example: with 512-byte sectors, entry 5 is byte 640 of the directory, which is dir_sectors[1]
  // plus 128. at throws for ids past the directory sectors.
  std::size_t pos = std::size_t{id} * kEntrySize;
  return sector_offset(dir_sectors.at(pos / sector_size)) + pos % sector_size;
}

std::size_t CfbImage::sector_offset(std::uint32_t sector) const {
  // Sector 0 starts at byte sector_size, right after the header block.
  return (std::size_t{sector} + 1) * sector_size;
}

std::size_t CfbImage::fat_entry_offset(std::uint32_t sector) const {
  std::size_t per = sector_size / 4;
  // Example: with 512-byte sectors, sector 200 maps to fat_sectors[1], slot 72.
  return sector_offset(fat_sectors.at(sector / per)) + 4 * (sector % per);
}

std::size_t CfbImage::mini_fat_entry_offset(std::uint32_t mini_sector) const {
  std::size_t per = sector_size / 4;
  return sector_offset(mini_fat_sectors.at(mini_sector / per)) + 4 * (mini_sector % per);
}

std::uint32_t CfbImage::start_of(std::string_view path) const {
  // The start is read back from bytes, so it reflects any later edits to the image.
  return get_u32(bytes, entry_offset(entry_id(path)) + cfb_entry::kStart);
}

void put_u16(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint16_t value) {
  // Writes little-endian, lowest byte first. at throws std::out_of_range when the field runs past
  // the buffer.
  for (std::size_t i = 0; i < 2; ++i) bytes.at(pos + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes.at(pos + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_u64(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) bytes.at(pos + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_u32(const std::vector<std::uint8_t>& bytes, std::size_t pos) {
  std::uint32_t v = 0;
  // Reads little-endian with the same bounds check as the put functions.
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{bytes.at(pos + i)} << (8 * i);
  return v;
}

std::string read_path(const pinmorph::cfb::File& file, const std::string& path) {
  // Either failing step returns its message behind "error: ", so tests can compare results as
  // plain strings.
  auto stream = pinmorph::cfb::open_stream(file, path);
  if (!stream) return "error: " + stream.error().message();
  auto data = pinmorph::cfb::read_stream(file, *stream);
  if (!data) return "error: " + data.error().message();
  return *data;
}

}  // namespace testsupport
