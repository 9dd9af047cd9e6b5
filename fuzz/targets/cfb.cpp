// The compound-file reader: open the file, list the root's children, walk
// every storage reached through sound child trees, look each stream up by
// name below its storage and by its path, and read it.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "checks.h"
#include "bounds.h"
#include "pinmorph/cfb.h"

namespace {

namespace cfb = pinmorph::cfb;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::HeapWatch watch(size, fuzz::kCfbBound);
  pinmorph::Result<cfb::File> file = cfb::open({data, size});
  if (!file) return 0;
  cfb::root_children(*file);

  // Each stream entry is read once, through its own storage, so the bytes
  // read add up to at most the file: the reader gives a sector to one
  // stream only.
  std::size_t total = 0;
  std::set<std::uint32_t> seen{0};
  std::vector<std::pair<std::uint32_t, std::string>> storages{{0, ""}};
  while (!storages.empty()) {
    const auto [id, path] = storages.back();
    storages.pop_back();
    for (const std::uint32_t child : file->entries[id].children) {
      if (!seen.insert(child).second) continue;
      const cfb::DirEntry& entry = file->entries[child];
      const std::string child_path = path + "/" + entry.name;
      if (entry.type == 1) {
        storages.emplace_back(child, child_path);
        continue;
      }
      cfb::open_stream(*file, child_path);
      pinmorph::Result<cfb::Stream> by_name = cfb::open_child_stream(*file, id, entry.name);
      if (!by_name) continue;
      pinmorph::Result<std::string> bytes = cfb::read_stream(*file, cfb::Stream{child});
      if (!bytes) continue;
      if (bytes->size() != entry.size) fuzz::fail("stream " + child_path, "read size differs");
      total += bytes->size();
    }
  }
  if (total > size) fuzz::fail("streams", "read more bytes than the file holds");
  return 0;
}
