// Writes a library made of many copies of the smallest record of one
// kind, to measure how the readers' memory and time grow with such input:
//
//   pinmorph_fuzz_flood KIND COUNT OUT_FILE
//
// KIND is one of
//   pcblib-pads     one footprint of COUNT pads of 77 bytes (no optional field)
//   pcblib-short    one footprint of COUNT track records of 5 bytes (an empty block)
//   schlib-pins     one component of COUNT pin records of 5 bytes
//   eagle-smds      one package of COUNT <smd/> elements
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "container.h"
#include "pinmorph/fileio.h"

namespace {

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

std::string name_block(std::string_view name) {
  std::string out;
  put_u32(out, static_cast<std::uint32_t>(name.size() + 1));
  out += static_cast<char>(name.size());
  out += name;
  return out;
}

std::string as_string(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

std::string pcblib(std::size_t count, bool pads) {
  std::string data = name_block("FLOOD");
  for (std::size_t i = 0; i < count; ++i) {
    if (pads) {
      // Type 2; designator block "1"; three empty blocks; a geometry block
      // of the 50 bytes every pad needs; an empty size stack.
      data += '\x02';
      put_u32(data, 2);
      data += "\x01" "1";
      for (int b = 0; b < 3; ++b) put_u32(data, 0);
      put_u32(data, 50);
      data += std::string(50, '\0');
      put_u32(data, 0);
    } else {
      data += '\x04';
      put_u32(data, 0);
    }
  }
  return as_string(fuzz::pcblib_file({data}));
}

std::string schlib(std::size_t count) {
  std::string data;
  for (std::size_t i = 0; i < count; ++i) data += std::string("\x01\x00\x00\x00\x02", 5);
  return as_string(fuzz::schlib_file({data}));
}

std::string eagle(std::size_t count) {
  std::string out =
      "<?xml version=\"1.0\"?>\n<eagle version=\"9.6.2\"><drawing><library><packages>"
      "<package name=\"FLOOD\">\n";
  for (std::size_t i = 0; i < count; ++i) out += "<smd name=\"1\"/>\n";
  out += "</package></packages></library></drawing></eagle>\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s KIND COUNT OUT_FILE\n", argv[0]);
    return 2;
  }
  const std::string_view kind = argv[1];
  const std::size_t count = std::strtoull(argv[2], nullptr, 10);
  std::string bytes;
  if (kind == "pcblib-pads") {
    bytes = pcblib(count, true);
  } else if (kind == "pcblib-short") {
    bytes = pcblib(count, false);
  } else if (kind == "schlib-pins") {
    bytes = schlib(count);
  } else if (kind == "eagle-smds") {
    bytes = eagle(count);
  } else {
    std::fprintf(stderr, "unknown kind %s\n", argv[1]);
    return 2;
  }
  if (std::optional<pinmorph::Error> err = pinmorph::write_file(argv[3], bytes)) {
    std::fprintf(stderr, "%s\n", err->alternate().c_str());
    return 1;
  }
  return 0;
}
