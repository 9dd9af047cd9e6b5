// A minimal compound-file (OLE2) writer for test fixtures: a tree of
// storages and streams in, the file's bytes out, together with where its
// structures landed so that tests can corrupt chosen fields.
//
//   CfbImage img = build_cfb(cfb_storage("Root Entry", {
//       cfb_storage("R1", {cfb_stream("Data", "...")}),
//       cfb_stream("FileHeader", "...")}));
//   put_u32(img.bytes, img.fat_entry_offset(5), 5);  // make sector 5 loop
//
// Streams below 4096 bytes go to the mini stream, larger ones to regular
// sectors; every chain is contiguous. Directory entries are numbered
// breadth-first from the root (id 0), each storage's children in the order
// given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/cfb.h"

namespace testsupport {

// A sibling tree over a storage's children, by index into `children`;
// -1 means none.
struct CfbTree {
  int root = -1;
  std::vector<int> left, right;
};

struct CfbNode {
  std::string name;  // UTF-8; at most 31 UTF-16 code units are written
  bool is_storage = false;
  std::string data;  // a stream's content
  std::vector<CfbNode> children;
  // The shape of the children's sibling tree; when absent a balanced search
  // tree in compound-file name order (`cfb_name_less`), as real files hold.
  std::optional<CfbTree> tree;
};

CfbNode cfb_stream(std::string name, std::string data);
CfbNode cfb_storage(std::string name, std::vector<CfbNode> children,
                    std::optional<CfbTree> tree = std::nullopt);

// A degenerate tree of n children listed in the given order: each child is
// the right sibling of the one before, so the tree is n deep.
CfbTree cfb_right_chain(int n);

// The compound-file name order: fewer UTF-16 code units first, then code
// unit by code unit after upper-casing (ASCII letters only, enough for
// fixtures).
bool cfb_name_less(std::string_view a, std::string_view b);

struct CfbOptions {
  int version = 3;  // 3: 512-byte sectors, 4: 4096-byte sectors
  // At least this many FAT sectors; more than 109 need DIFAT sectors.
  std::uint32_t min_fat_sectors = 0;
};

// Header fields, as byte offsets into the file.
namespace cfb_header {
constexpr std::size_t kMajorVersion = 26;
constexpr std::size_t kSectorShift = 30;
constexpr std::size_t kDirSectorCount = 40;
constexpr std::size_t kFatSectorCount = 44;
constexpr std::size_t kFirstDirSector = 48;
constexpr std::size_t kFirstMiniFatSector = 60;
constexpr std::size_t kMiniFatSectorCount = 64;
constexpr std::size_t kFirstDifatSector = 68;
constexpr std::size_t kDifatSectorCount = 72;
constexpr std::size_t kDifat = 76;  // 109 slots of 4 bytes
}  // namespace cfb_header

// Directory entry fields, as byte offsets into an entry.
namespace cfb_entry {
constexpr std::size_t kNameLength = 64;
constexpr std::size_t kType = 66;
constexpr std::size_t kLeft = 68;
constexpr std::size_t kRight = 72;
constexpr std::size_t kChild = 76;
constexpr std::size_t kStart = 116;
constexpr std::size_t kSize = 120;
}  // namespace cfb_entry

constexpr std::uint32_t kCfbEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kCfbFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kCfbNoEntry = 0xFFFFFFFF;

struct CfbImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t sector_size = 512;
  std::vector<std::string> paths;  // each directory entry's path by id; "/" for the root
  std::vector<std::uint32_t> fat_sectors;
  std::vector<std::uint32_t> difat_sectors;
  std::vector<std::uint32_t> dir_sectors;
  std::vector<std::uint32_t> mini_fat_sectors;
  std::vector<std::uint32_t> mini_stream_sectors;

  // The id of the entry at `path` ("/A/Data"); throws when there is none.
  std::uint32_t entry_id(std::string_view path) const;
  std::size_t entry_offset(std::uint32_t id) const;
  std::size_t sector_offset(std::uint32_t sector) const;
  // Where the FAT (or mini FAT) entry that follows `sector` lives.
  std::size_t fat_entry_offset(std::uint32_t sector) const;
  std::size_t mini_fat_entry_offset(std::uint32_t mini_sector) const;
  // The first sector (or mini sector) of the stream at `path`.
  std::uint32_t start_of(std::string_view path) const;
};

CfbImage build_cfb(const CfbNode& root, const CfbOptions& options = {});

void put_u16(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint16_t value);
void put_u32(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint32_t value);
void put_u64(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint64_t value);
std::uint32_t get_u32(const std::vector<std::uint8_t>& bytes, std::size_t pos);

// Reading back: the content of the stream at `path`, or "error: " and the
// message of the step that failed.
std::string read_path(const pinmorph::cfb::File& file, const std::string& path);

}  // namespace testsupport
