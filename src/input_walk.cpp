/*
 * Finds the input files among command-line paths. A folder is walked within limits of depth and
 * entry count, and each regular file in it is taken or skipped by its first 4096 bytes and its
 * extension. The taken files are sorted, and then a schematic and a board with the same path stem
 * become one input. collect keeps the arguments' order, putting each folder's inputs where the
 * folder stood.
 */
#include "input_walk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>

#include "cli.h"
#include "pinmorph/cfb.h"
#include "pinmorph/fileio.h"

namespace input_walk {

namespace fs = std::filesystem;
using pinmorph::Error;

namespace {

// How much of a file decides whether it is taken: an EAGLE file names its
// root within its first few lines.
constexpr std::size_t kHeadBytes = 4096;

// Up to kHeadBytes from the start; a shorter file gives a shorter string, and only a file that
// cannot be opened gives nothing.
std::optional<std::string> read_head(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string head(kHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

bool is_one_of(std::string_view ext, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), ext) != list.end();
}

}  // namespace

// A head cfb::has_signature accepts is taken only with an Altium extension, and a first byte of
// 0x10 only with lbr, sch or brd; any other head is taken when "<eagle" appears in it, whatever
// the extension, so an empty head never is.
bool is_input(std::string_view head, std::string_view ext) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(head.data()),
                                            head.size());
  if (pinmorph::cfb::has_signature(bytes)) return is_one_of(ext, {"schlib", "pcblib", "intlib"});
  if (!head.empty() && static_cast<unsigned char>(head[0]) == 0x10)
    return is_one_of(ext, {"lbr", "sch", "brd"});
  return head.find("<eagle") != std::string_view::npos;
}

// Every entry counts toward max_entries, folders and skipped files included, and passing either
// limit fails the whole walk rather than cutting it short.
pinmorph::Result<Walk> walk(const std::string& dir, std::size_t max_depth,
                            std::size_t max_entries) {
  Walk w;
  std::error_code ec;
  // Symbolic links to folders are not followed: the default options.
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return Error("cannot read the folder " + pinmorph::display_path(dir) + ": " + ec.message());
  std::size_t entries = 0;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec)
      return Error("cannot read the folder " + pinmorph::display_path(dir) + ": " + ec.message());
    if (++entries > max_entries)
      return Error("the folder " + pinmorph::display_path(dir) + " holds more than " +
                   std::to_string(max_entries) + " entries; convert its folders one by one");
    const fs::directory_entry& entry = *it;
    const fs::file_status own = entry.symlink_status(ec);
    if (fs::is_directory(own)) {
      // Entries directly in dir have depth 0, so with max_depth 2 a folder at depth 2, the third
      // level down, fails the walk.
      if (static_cast<std::size_t>(it.depth()) + 1 > max_depth)
        return Error("the folder " + pinmorph::display_path(dir) + " nests folders deeper than " +
                     std::to_string(max_depth) + " levels");
      continue;
    }
    // A link is read as the file it names; a link to a folder is skipped.
    if (!fs::is_regular_file(fs::is_symlink(own) ? entry.status(ec) : own)) {
      ++w.skipped;
      continue;
    }
    const std::string path = entry.path().string();
    // A file that cannot be opened is counted as skipped, like one that is not an input.
    const std::optional<std::string> head = read_head(entry.path());
    if (head && is_input(*head, cli::extension(path)))
      w.files.push_back(path);
    else
      ++w.skipped;
  }
  std::sort(w.files.begin(), w.files.end());
  return w;
}

std::vector<Input> pair_designs(const std::vector<std::string>& files) {
  std::vector<std::size_t> first;
  return pair_designs(files, first);
}

std::vector<Input> pair_designs(const std::vector<std::string>& files,
                                std::vector<std::size_t>& first) {
  std::vector<Input> out;
  first.clear();
  // Stem (the path without its extension) -> the entry of out waiting for
  // the other half.
  std::map<std::string, std::size_t> schematic, board;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    const std::string ext = cli::extension(path);
    if (ext != "sch" && ext != "brd") {
      out.push_back({path, ""});
      first.push_back(i);
      continue;
    }
    const std::string stem = fs::path(path).lexically_normal().replace_extension().string();
    std::map<std::string, std::size_t>& mine = ext == "sch" ? schematic : board;
    std::map<std::string, std::size_t>& other = ext == "sch" ? board : schematic;
    // The pair takes the place of whichever half came first, schematic in path and board in board:
    // files a.brd, b.lbr, a.sch give {a.sch, a.brd} then {b.lbr}, with first = {0, 1}.
    if (auto it = other.find(stem); it != other.end()) {
      Input& joined = out[it->second];
      if (ext == "sch")
        joined = {path, joined.path};
      else
        joined.board = path;
      other.erase(it);
      continue;
    }
    // emplace keeps an earlier unpaired file of the same stem and kind, so a second one stays
    // alone and the other half pairs with the first.
    mine.emplace(stem, out.size());
    out.push_back({path, ""});
    first.push_back(i);
  }
  return out;
}

pinmorph::Result<Inputs> collect(const std::vector<std::string>& paths) {
  Inputs result;
  // Named files pair among themselves wherever they stand; a folder's
  // inputs take the folder's place.
  std::vector<std::string> named;
  std::vector<std::size_t> named_at;  // the argument of each named file
  std::vector<std::pair<std::size_t, std::vector<Input>>> walked;  // argument, its inputs
  for (std::size_t a = 0; a < paths.size(); ++a) {
    std::error_code ec;
    // A path that is not a folder, or whose status cannot be read, is taken as a named file.
    if (!fs::is_directory(paths[a], ec)) {
      named.push_back(paths[a]);
      named_at.push_back(a);
      continue;
    }
    pinmorph::Result<Walk> w = walk(paths[a]);
    if (!w) return std::move(w).error();
    std::vector<Input> found = pair_designs(w->files);
    result.folders.push_back({paths[a], found.size(), w->skipped});
    walked.emplace_back(a, std::move(found));
  }
  std::vector<std::size_t> first;
  std::vector<Input> pairs = pair_designs(named, first);
  std::size_t next_pair = 0;
  for (const auto& [arg, found] : walked) {
    // Pairs opened by an argument before this folder go first: with x.sch, dir, x.brd the pair
    // {x.sch, x.brd} precedes dir's inputs.
    for (; next_pair < pairs.size() && named_at[first[next_pair]] < arg; ++next_pair)
      result.inputs.push_back(std::move(pairs[next_pair]));
    result.inputs.insert(result.inputs.end(), found.begin(), found.end());
  }
  for (; next_pair < pairs.size(); ++next_pair) result.inputs.push_back(std::move(pairs[next_pair]));
  return result;
}

}  // namespace input_walk
