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
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pinmorph/error.h"

namespace pinmorph::cfb {

struct Entry {
  std::string name;  // decoded from UTF-16 (lossy)
  bool is_storage = false;
};

// An open stream: the directory entry it was found at.
struct Stream {
  std::uint32_t entry = 0;
};

struct DirEntry;  // internal
struct File;      // opaque; defined in the implementation

// Opens a compound file held in memory. The bytes must outlive the File.
Result<File> open(std::span<const std::uint8_t> bytes);

// The root storage's direct children, in the in-order walk of its sibling
// tree (left subtree, entry, right subtree) as stored in the file.
std::vector<Entry> root_children(const File& file);

// Finds the stream at an absolute path such as "/NAME/Data".
Result<Stream> open_stream(const File& file, std::string_view path);

// Reads a whole stream.
Result<std::string> read_stream(const File& file, const Stream& stream);

}  // namespace pinmorph::cfb
