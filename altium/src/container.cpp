/*
 * Opens an OLE2 compound document, finds the top-level storages that hold parts, and reads named
 * streams out of them. Inputs shorter than kPaddedSize are copied into the caller's `padded`
 * buffer and filled out with 0xFF, and `cfb::open` is then given that buffer instead of the
 * original bytes. A missing child stream is reported as an empty optional rather than as an error.
 */
#include "pinmorph/altium/container.h"

#include <algorithm>

namespace pinmorph::altium {

namespace {

// Small libraries are opened from a copy padded to this size with 0xFF.
constexpr std::size_t kPaddedSize = 1048576;

// Returns false both for a storage id past the entry table and for child ids that point outside
// it. Names must match exactly, with no change of case.
bool has_child(const cfb::File& file, std::uint32_t storage, std::string_view name) {
  if (storage >= file.entries.size()) return false;
  for (std::uint32_t id : file.entries[storage].children)
    if (id < file.entries.size() && file.entries[id].name == name) return true;
  return false;
}

}  // namespace

Result<cfb::File> open_container(std::span<const std::uint8_t> bytes,
                                 std::vector<std::uint8_t>& padded) {
  if (!cfb::has_signature(bytes))
    return Error("not an OLE2 compound document (bad magic)");
  std::span<const std::uint8_t> input = bytes;
  // Only short inputs are padded. A 4000-byte file becomes 1048576 bytes, of which the last
  // 1044576 are 0xFF. A file of 1048576 bytes or more is opened in place.
  if (bytes.size() < kPaddedSize) {
    padded.assign(bytes.begin(), bytes.end());
    padded.resize(kPaddedSize, 0xFF);
    input = padded;
  }
  Result<cfb::File> file = cfb::open(input);
  if (!file) return Error("open OLE2: " + file.error().alternate());
  return file;
}

std::vector<cfb::Entry> part_storages(const cfb::File& file) {
  std::vector<cfb::Entry> out;
  // Skips stream entries, the Library and FileVersionInfo storages, and any storage whose name
  // starts with byte 0x01. Each entry that remains is moved into the result in the same order.
  for (cfb::Entry& e : cfb::root_children(file)) {
    if (!e.is_storage || e.name == "Library" || e.name == "FileVersionInfo" ||
        (!e.name.empty() && e.name.front() == '\x01'))
      continue;
    out.push_back(std::move(e));
  }
  return out;
}

Result<std::optional<std::string>> read_child_stream(const cfb::File& file, std::uint32_t storage,
                                                     std::string_view name) {
  // An absent child gives success with no value, so callers can tell a missing stream apart from
  // one that fails to open or read.
  if (!has_child(file, storage, name)) return std::optional<std::string>();
  Result<cfb::Stream> stream = cfb::open_child_stream(file, storage, name);
  if (!stream) return std::move(stream).error();
  Result<std::string> data = cfb::read_stream(file, *stream);
  if (!data) return std::move(data).error();
  return std::optional<std::string>(std::move(*data));
}

}  // namespace pinmorph::altium
