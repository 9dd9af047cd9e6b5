#include "pinmorph/parts/names.h"

#include <map>
#include <set>

#include "pinmorph/text.h"

namespace pinmorph::parts {

namespace {

// Footprint names become file names ("<name>.kicad_mod"): no path
// separators, no characters that Windows or KiCad refuse in a name, no
// control characters, no name that is only dots, and short enough for
// every file system once the extension is added.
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
  out.reserve(source.size());
  for (char c : source) out += unsafe(static_cast<unsigned char>(c)) ? '_' : c;
  out = cut_utf8(std::move(out), kMaxNameBytes);
  // Trailing dots and spaces vanish from file names on some systems.
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.back() = '_';
  if (out.empty()) out = "_";
  return out;
}

// Hands out names unique without regard to ASCII letter case: a taken name
// gets "_2", "_3", ... appended.
class UniqueNames {
 public:
  std::string claim(const std::string& wanted) {
    std::string name = wanted;
    for (std::size_t n = 2; !taken_.insert(ascii_lower(name)).second; ++n)
      name = wanted + "_" + std::to_string(n);
    return name;
  }

 private:
  std::set<std::string> taken_;
};

}  // namespace

std::vector<NameMapping> assign_names(Library& lib, std::string_view footprint_library) {
  std::vector<NameMapping> changed;
  UniqueNames footprint_names;
  std::map<std::string, std::string> footprint_by_source;  // the first of equal names wins
  for (Footprint& fp : lib.footprints) {
    fp.name = footprint_names.claim(safe_name(fp.source_name, unsafe_in_file_name));
    footprint_by_source.emplace(fp.source_name, fp.name);
    if (fp.name != fp.source_name) changed.push_back({"footprint", fp.source_name, fp.name});
  }
  UniqueNames symbol_names;
  for (Symbol& sym : lib.symbols) {
    sym.name = symbol_names.claim(safe_name(sym.source_name, unsafe_in_symbol_name));
    if (sym.name != sym.source_name) changed.push_back({"symbol", sym.source_name, sym.name});
    FootprintLink& link = sym.footprint;
    if (!link.internal || link.name.empty()) continue;
    auto it = footprint_by_source.find(link.name);
    link.name = it != footprint_by_source.end() ? it->second
                                                : safe_name(link.name, unsafe_in_file_name);
    link.library = std::string(footprint_library);
  }
  return changed;
}

std::string safe_file_name(std::string_view name) { return safe_name(name, unsafe_in_file_name); }

}  // namespace pinmorph::parts
