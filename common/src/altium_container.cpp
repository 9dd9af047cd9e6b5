/*
 * Opens a compound-file library from raw bytes after checking its signature, and lists the
 * storages directly under the root other than Library, FileVersionInfo and names beginning with
 * byte 0x01. Inputs under one mebibyte are opened from a copy in `padded`, filled out with 0xFF,
 * and the returned File views those bytes, so `padded` must outlive it.
 */
#include "pinmorph/altium_container.h"

#include <algorithm>

namespace pinmorph {

namespace {

// Small libraries are opened from a copy padded to this size with 0xFF.
constexpr std::size_t kPaddedSize = 1048576;

}  // namespace

Result<cfb::File> open_altium_container(std::span<const std::uint8_t> bytes,
                                        std::vector<std::uint8_t>& padded) {
  if (!cfb::has_signature(bytes))
    return Error("not an OLE2 compound document (bad magic)");
  std::span<const std::uint8_t> input = bytes;
  // Larger inputs are opened in place and leave `padded` untouched.
  if (bytes.size() < kPaddedSize) {
    padded.assign(bytes.begin(), bytes.end());
    padded.resize(kPaddedSize, 0xFF);
    input = padded;
  }
  Result<cfb::File> file = cfb::open(input);
  if (!file) return Error("open OLE2: " + file.error().alternate());
  return file;
}

std::vector<cfb::Entry> altium_part_storages(const cfb::File& file) {
  std::vector<cfb::Entry> out;
  for (cfb::Entry& e : cfb::root_children(file)) {
    if (!e.is_storage || e.name == "Library" || e.name == "FileVersionInfo" ||
        (!e.name.empty() && e.name.front() == '\x01'))
      continue;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace pinmorph
