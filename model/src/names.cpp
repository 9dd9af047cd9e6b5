#include "pinmorph/parts/names.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "pinmorph/text.h"

namespace pinmorph::parts {

namespace {

// Footprint names become file names ("<name>.kicad_mod"), short enough for
// every file system once the extension and a number are added.
constexpr std::size_t kMaxNameBytes = 200;

bool unsafe_in_file_name(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
         c == '"' || c == '<' || c == '>' || c == '|';
}

// Symbol names may hold anything but the library separator, control
// characters and the few others KiCad refuses in a symbol name (a library
// holding one does not load).
bool unsafe_in_symbol_name(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == ':' || c == '"' || c == '\\' || c == '<' || c == '>';
}

// Cuts UTF-8 text to at most `max` bytes without splitting a character.
std::string cut_utf8(std::string text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string safe_name(std::string_view source, bool (*unsafe)(unsigned char)) {
  std::string out;
  out.reserve(std::min(source.size(), kMaxNameBytes));
  for (char c : source.substr(0, kMaxNameBytes + 4))
    out += unsafe(static_cast<unsigned char>(c)) ? '_' : c;
  out = cut_utf8(std::move(out), kMaxNameBytes);
  // Trailing dots and spaces vanish from file names on some systems.
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.back() = '_';
  if (out.empty()) out = "_";
  return out;
}

// Windows takes these words for devices, whatever the letter case and
// whatever follows the first dot ("nul.txt" is the device too).
bool reserved_on_windows(std::string_view stem) {
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const std::string upper = [&] {
    std::string s(stem);
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  }();
  static constexpr std::array<std::string_view, 6> kWords = {"CON", "PRN", "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kWords.begin(), kWords.end(), upper) != kWords.end()) return true;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  const std::string_view digit = std::string_view(upper).substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') ||
         digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// The output names of parts whose safe names are `wanted`: see
// assign_names. `sources` orders the members of a clash.
std::vector<std::string> distinct_names(const std::vector<std::string_view>& sources,
                                        std::vector<std::string> wanted) {
  const std::size_t n = wanted.size();
  std::vector<std::string> keys(n);
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, std::vector<std::size_t>> clashes;
  for (std::size_t i = 0; i < n; ++i) {
    keys[i] = file_name_key(wanted[i]);
    taken.insert(keys[i]);
    clashes[keys[i]].push_back(i);
  }
  for (auto& [key, members] : clashes) {
    if (members.size() < 2) continue;
    std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      return sources[a] != sources[b] ? sources[a] < sources[b] : a < b;
    });
    std::size_t number = 2;
    for (std::size_t m = 1; m < members.size(); ++m) {
      // Numbered keys are the key plus the suffix: only names the source
      // gave as they are can be taken already, each skipped once.
      while (taken.contains(key + "_" + std::to_string(number))) ++number;
      taken.insert(key + "_" + std::to_string(number));
      wanted[members[m]] += "_" + std::to_string(number++);
    }
  }
  return wanted;
}

}  // namespace

std::string file_name_key(std::string_view name) {
  // ASCII, as nearly every name is, is its own composed form and folds
  // to lower case.
  if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; }))
    return ascii_lower(name);
  utf8proc_uint8_t* folded = nullptr;
  const utf8proc_ssize_t size = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
      static_cast<utf8proc_ssize_t>(name.size()), &folded,
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
  if (size < 0) return ascii_lower(name);  // not UTF-8
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(folded, &std::free);
  return std::string(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(size));
}

std::string safe_file_name(std::string_view name) {
  std::string out = safe_name(name, unsafe_in_file_name);
  const std::size_t stem = std::min(out.find('.'), out.size());
  if (reserved_on_windows(std::string_view(out).substr(0, stem))) {
    std::size_t at = stem;
    while (at > 0 && out[at - 1] == ' ') --at;
    out.insert(at, "_");
  }
  return out;
}

std::string NameClaims::claim(const std::string& wanted) {
  const std::string key = file_name_key(wanted);
  if (taken_.insert(key).second) return wanted;
  std::size_t& number = next_.try_emplace(key, 2).first->second;
  while (!taken_.insert(key + "_" + std::to_string(number)).second) ++number;
  return wanted + "_" + std::to_string(number++);
}

std::vector<NameMapping> assign_names(Library& lib, std::string_view footprint_library) {
  std::vector<NameMapping> changed;
  std::vector<std::string_view> sources;
  std::vector<std::string> wanted;
  for (const Footprint& fp : lib.footprints) {
    sources.push_back(fp.source_name);
    wanted.push_back(safe_file_name(fp.source_name));
  }
  std::vector<std::string> names = distinct_names(sources, std::move(wanted));
  // Links name footprints by source name; of equal names the first wins.
  std::unordered_map<std::string, std::string> footprint_by_source;
  for (std::size_t i = 0; i < lib.footprints.size(); ++i) {
    Footprint& fp = lib.footprints[i];
    fp.name = std::move(names[i]);
    footprint_by_source.emplace(fp.source_name, fp.name);
    if (fp.name != fp.source_name) changed.push_back({"footprint", fp.source_name, fp.name});
  }

  sources.clear();
  wanted.clear();
  for (const Symbol& sym : lib.symbols) {
    sources.push_back(sym.source_name);
    wanted.push_back(safe_name(sym.source_name, unsafe_in_symbol_name));
  }
  names = distinct_names(sources, std::move(wanted));
  for (std::size_t i = 0; i < lib.symbols.size(); ++i) {
    Symbol& sym = lib.symbols[i];
    sym.name = std::move(names[i]);
    if (sym.name != sym.source_name) changed.push_back({"symbol", sym.source_name, sym.name});
    auto rename = [&](FootprintLink& link) {
      if (!link.internal || link.name.empty()) return;
      auto it = footprint_by_source.find(link.name);
      link.name = it != footprint_by_source.end() ? it->second : safe_file_name(link.name);
      link.library = std::string(footprint_library);
    };
    rename(sym.footprint);
    for (FootprintLink& other : sym.other_footprints) rename(other);
  }
  return changed;
}

}  // namespace pinmorph::parts
