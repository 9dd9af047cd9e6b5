// Reader for compound files (OLE2 structured storage, the Compound File
// Binary format), as used by Altium libraries.
//
//   Result<cfb::File> f = cfb::open(bytes);          // bytes must outlive f
//   for (const cfb::Entry& e : cfb::root_children(*f)) ...
//   Result<cfb::Stream> s = cfb::open_stream(*f, "/NAME/Data");
//   Result<std::string> data = cfb::read_stream(*f, *s);
//
// The reader is lenient where real files are sloppy (bytes after the last
// sector, such as padding, are accepted) and total on hostile input: broken
// chains, loops, out-of-range sectors and absurd sizes give errors, and the
// work and memory stay proportional to the input's size.
//
// Damage is confined where it can be: `open` fails only when the header,
// the FAT, the directory or the root storage's own child tree is unusable.
// A stream whose sector chain is broken (or shares sectors with another
// stream) fails when it is opened, and a storage whose child tree is broken
// fails every lookup through it; the rest of the file stays readable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/error.h"

namespace pinmorph::cfb {

struct Entry {
  std::string name;  // decoded from UTF-16 (lossy)
  bool is_storage = false;
  std::uint32_t id = 0;  // the directory entry, for lookups below a storage
};

// An open stream: the directory entry it was found at.
struct Stream {
  std::uint32_t entry = 0;
};

// One directory entry as parsed by `open`.
struct DirEntry {
  std::string name;          // decoded from UTF-16 (lossy)
  std::uint8_t type = 0;     // 0 unused, 1 storage, 2 stream, 5 root
  std::uint32_t left = 0;    // sibling tree links and first child, as stored
  std::uint32_t right = 0;
  std::uint32_t child = 0;
  std::uint32_t start = 0;   // first sector (or mini sector) of a stream
  std::uint64_t size = 0;    // stream size (low 32 bits only in version 3)
  bool listed = false;       // reached through sound child trees from the root
  // Storages: the children in listing order, and the same ids ordered by
  // name bytes (equal names keep listing order) for lookups.
  std::vector<std::uint32_t> children;
  std::vector<std::uint32_t> by_name;
  // Why this entry cannot be used: a storage's broken child tree or a
  // stream's broken sector chain. None when usable.
  std::optional<Error> error;
};

// An opened compound file: the caller's bytes and the tables parsed from
// them. Build one with `open`.
struct File {
  std::span<const std::uint8_t> bytes;
  std::uint32_t sector_size = 512;
  std::uint32_t sector_count = 0;  // whole sectors after the header
  std::uint16_t major_version = 3;
  std::vector<std::uint32_t> fat;       // one entry per sector of the file
  std::vector<std::uint32_t> mini_fat;  // one entry per mini sector
  std::vector<std::uint32_t> mini_stream_sectors;  // the mini stream's sectors, in order
  std::uint64_t mini_sector_count = 0;             // 64-byte sectors the mini stream holds
  std::optional<Error> mini_error;  // why small streams cannot be read; none when they can
  std::vector<DirEntry> entries;
};

// True when the bytes start with the eight-byte compound-file signature.
bool has_signature(std::span<const std::uint8_t> bytes);

// Opens a compound file held in memory. The bytes must outlive the File.
Result<File> open(std::span<const std::uint8_t> bytes);

// The root storage's direct children, in the in-order walk of its sibling
// tree (left subtree, entry, right subtree) as stored in the file.
std::vector<Entry> root_children(const File& file);

// Finds the stream at an absolute path such as "/NAME/Data": the path is
// split on "/" and each part must equal an entry's decoded name exactly.
Result<Stream> open_stream(const File& file, std::string_view path);

// Finds the stream `name` among the children of the storage at directory
// entry `storage` (an id from root_children). Storages with equal names are
// told apart this way; messages name the stream as "/STORAGE/NAME".
Result<Stream> open_child_stream(const File& file, std::uint32_t storage, std::string_view name);

// Reads a whole stream.
Result<std::string> read_stream(const File& file, const Stream& stream);

}  // namespace pinmorph::cfb
