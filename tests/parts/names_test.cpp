#include "pinmorph/parts/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace pinmorph::parts;

Footprint footprint(std::string name) {
  Footprint fp;
  fp.source_name = std::move(name);
  return fp;
}

Symbol symbol(std::string name, std::string package) {
  Symbol s;
  s.source_name = std::move(name);
  s.footprint = {.name = std::move(package), .library = "", .internal = true};
  return s;
}

TEST(Names, FootprintNamesAreSafeUniqueFileNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"SOT-23", "SOT-23"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"tab\there", "tab_here"},
      {"..", "._"},
      {".", "_"},
      {"", "_"},
      {"name. ", "name._"},
      {"\xC3\xA4\xC3\xB6", "\xC3\xA4\xC3\xB6"},
      {std::string(300, 'x'), std::string(200, 'x')},
  };
  // Each case runs alone, so no numbering mixes in. Only the final dot or space becomes '_', so
  // ".." keeps its first dot, and the empty name and "." both become "_".
  for (const auto& [source, expected] : cases) {
    Library lib;
    lib.footprints.push_back(footprint(source));
    assign_names(lib, "lib");
    EXPECT_EQ(lib.footprints[0].name, expected) << source;
  }
  // A cut never splits a multi-byte character.
  Library lib;
  lib.footprints.push_back(footprint("x" + std::string(150, '\xC3') + std::string(150, '\xA4')));
  std::string in;
  for (int i = 0; i < 150; ++i) in += "\xC3\xA4";
  lib.footprints[0].source_name = "x" + in;
  assign_names(lib, "lib");
  // x plus 150 two-byte characters is 301 bytes. Cutting at 200 bytes would split the 100th
  // character, so the cut falls at 199 bytes: x and 198 bytes, which is 99 whole characters.
  EXPECT_EQ(lib.footprints[0].name, "x" + in.substr(0, 198));
}

TEST(Names, SymbolNamesAvoidWhatKicadRefuses) {
  const std::pair<std::string, std::string> cases[] = {
      {"OPAMP", "OPAMP"},
      {"a/b c*d?e|f{g}", "a/b c*d?e|f{g}"},
      {"2.54 \"header\"", "2.54 _header_"},
      {"A\\B<C>D:E", "A_B_C_D_E"},
      {"line\nbreak", "line_break"},
      {"", "_"},
  };
  // Slash, space, *, ?, | and braces stay in symbol names. Quote, backslash, angle brackets, colon
  // and line breaks become '_'.
  for (const auto& [source, expected] : cases) {
    Library lib;
    lib.symbols.push_back(symbol(source, ""));
    assign_names(lib, "lib");
    EXPECT_EQ(lib.symbols[0].name, expected) << source;
  }
}

std::vector<std::string> footprint_names(const std::vector<std::string>& sources) {
  Library lib;
  for (const std::string& n : sources) lib.footprints.push_back(footprint(n));
  assign_names(lib, "lib");
  std::vector<std::string> names;
  for (const Footprint& fp : lib.footprints) names.push_back(fp.name);
  return names;
}

TEST(Names, ClashesAreNumberedWhateverThePartOrder) {
  Library lib;
  for (const char* n : {"DIP8", "dip8", "DIP8", "DIP8_2", "a/b", "a:b"})
    lib.footprints.push_back(footprint(n));
  lib.symbols.push_back(symbol("r", ""));
  lib.symbols.push_back(symbol("R", ""));
  lib.symbols.push_back(symbol("A:B", ""));
  std::vector<NameMapping> changed = assign_names(lib, "lib");

  // Numbers go in the byte order of the source names; a name the source
  // gives ("DIP8_2") keeps it.
  std::vector<std::string> names;
  for (const Footprint& fp : lib.footprints) names.push_back(fp.name);
  // In byte order DIP8 < DIP8 < DIP8_2 < dip8. The first DIP8 keeps its name; the second finds _2
  // held by DIP8_2 and takes _3, and dip8 takes _4. '/' sorts before ':', so a/b gets a_b and a:b
  // gets a_b_2.
  EXPECT_EQ(names, (std::vector<std::string>{"DIP8", "dip8_4", "DIP8_3", "DIP8_2", "a_b",
                                             "a_b_2"}));
  EXPECT_EQ(lib.symbols[0].name, "r_2");
  EXPECT_EQ(lib.symbols[1].name, "R");
  EXPECT_EQ(lib.symbols[2].name, "A_B");

  // Four footprints and two symbols changed. Unchanged names give no mapping, and footprint
  // mappings come before symbol ones, each in part order.
  ASSERT_EQ(changed.size(), 6u);
  EXPECT_EQ(changed[0].kind, "footprint");
  EXPECT_EQ(changed[0].source, "dip8");
  EXPECT_EQ(changed[0].output, "dip8_4");
  EXPECT_EQ(changed[4].kind, "symbol");
  EXPECT_EQ(changed[4].output, "r_2");

  // Every order of the parts gives each source name the same output name.
  std::vector<std::string> sources{"R", "r", "R_2", "\xC3\x84", "\xC3\xA4", "x"};
  std::map<std::string, std::string> first;
  // Sorting first lets next_permutation visit all 720 orders. The first order's result is
  // recorded, and every later order must match it.
  std::sort(sources.begin(), sources.end());
  do {
    const std::vector<std::string> out = footprint_names(sources);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      auto [it, fresh] = first.emplace(sources[i], out[i]);
      EXPECT_EQ(it->second, out[i]) << sources[i];
    }
  } while (std::next_permutation(sources.begin(), sources.end()));
  // R and R_2 keep their names, so r, which clashes with R, finds _2 taken and gets _3. Of the two
  // letters that differ only in case, the one with the smaller bytes keeps its name and the other
  // gets _2.
  EXPECT_EQ(first["r"], "r_3");
  EXPECT_EQ(first["\xC3\xA4"], "\xC3\xA4_2");
}

TEST(Names, FileNamesAreDistinctAsEverySystemComparesThem) {
  const std::pair<std::string, std::string> same[] = {
      {"cafe\xCC\x81", "caf\xC3\xA9"},  // NFD and NFC
      {"\xC3\x84", "\xC3\xA4"},         // non-ASCII case
      {"STRASSE", "Stra\xC3\x9F" "e"},  // full case folding
      {"SO8", "so8"},
  };
  // The first of each pair sorts first and keeps its name.
  for (const auto& [a, b] : same) {
    EXPECT_EQ(file_name_key(a), file_name_key(b)) << a << " " << b;
    const std::vector<std::string> names = footprint_names({a, b});
    EXPECT_EQ(names, (std::vector<std::string>{a, b + "_2"})) << a << " " << b;
  }
  EXPECT_NE(file_name_key("a"), file_name_key("b"));
  // Bytes that are not UTF-8 still give a key, ASCII letters lowered.
  EXPECT_EQ(file_name_key("A\xFF"), "a\xFF");
}

TEST(Names, WindowsDeviceNamesAreNotWritten) {
  const std::pair<std::string, std::string> cases[] = {
      {"CON", "CON_"},         {"nul", "nul_"},         {"Com1", "Com1_"},
      {"LPT9", "LPT9_"},       {"COM\xC2\xB9", "COM\xC2\xB9_"},
      {"aux.txt", "aux_.txt"}, {"PRN.a.b", "PRN_.a.b"}, {"CON .x", "CON_ .x"},
      {"CONOUT$", "CONOUT$_"}, {"CONSOLE", "CONSOLE"},  {"COM10", "COM10"},
      {"LPT", "LPT"},          {"xCON", "xCON"},        {"a.CON", "a.CON"},
  };
  for (const auto& [source, expected] : cases) {
    // A '_' goes right after the device name when the part before the first dot, with trailing
    // spaces aside, is exactly a device name. Longer names, prefixed names and a device name after
    // a dot are left alone.
    EXPECT_EQ(safe_file_name(source), expected) << source;
    EXPECT_EQ(footprint_names({source})[0], expected) << source;
  }
}

TEST(Names, ManyEqualNamesAreNumberedInOnePass) {
  // Equal names, and the numbered names the source already holds: each
  // number is tried once, and every name comes out distinct.
  std::vector<std::string> sources(20000, "P");
  for (int i = 2; i < 2000; ++i) sources.push_back("P_" + std::to_string(i));
  const std::vector<std::string> names = footprint_names(sources);
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
  EXPECT_EQ(names[0], "P");
  // P_2 to P_1999 are held by the source, so the first free number is 2000. The 19999 copies after
  // the first take 2000 to 21998, and the source's P_2 keeps its own name.
  EXPECT_EQ(names[1], "P_2000");
  EXPECT_EQ(names[19999], "P_21998");
  EXPECT_EQ(names[20000], "P_2");

  NameClaims claims;
  std::set<std::string> claimed;
  // Q and q share one key and one counter, so claim i gets number i + 1. The last claim, i =
  // 19999, is a q and becomes q_20000.
  for (int i = 0; i < 20000; ++i) claimed.insert(claims.claim(i % 2 ? "q" : "Q"));
  EXPECT_EQ(claimed.size(), 20000u);
  EXPECT_TRUE(claimed.contains("q_20000"));
}

TEST(Names, InternalLinksFollowTheFootprintsNewNames) {
  Library lib;
  lib.footprints.push_back(footprint("SO8"));
  lib.footprints.push_back(footprint("so8"));
  lib.footprints.push_back(footprint("a/b"));
  lib.symbols.push_back(symbol("U1", "so8"));
  lib.symbols.push_back(symbol("U2", "a/b"));
  lib.symbols.push_back(symbol("U3", "missing/one"));
  lib.symbols.push_back(symbol("U4", ""));
  Symbol external = symbol("U5", "R0603");
  external.footprint.internal = false;
  external.footprint.library = "Resistors";
  lib.symbols.push_back(external);
  // The other footprints a part may take follow the same way.
  lib.symbols[0].other_footprints = {{.name = "a/b", .library = "", .internal = true},
                                     {.name = "R0603", .library = "Resistors", .internal = false}};
  // Internal links, both the primary link and the other links, take the new footprint names and
  // the library name "mylib". A link to a footprint missing from the library is still made safe,
  // an empty link stays empty with no library, and external links are untouched.
  assign_names(lib, "mylib");

  EXPECT_EQ(lib.symbols[0].footprint.name, "so8_2");
  EXPECT_EQ(lib.symbols[0].footprint.library, "mylib");
  EXPECT_EQ(lib.symbols[1].footprint.name, "a_b");
  EXPECT_EQ(lib.symbols[2].footprint.name, "missing_one");
  EXPECT_EQ(lib.symbols[3].footprint.name, "");
  EXPECT_EQ(lib.symbols[3].footprint.library, "");
  EXPECT_EQ(lib.symbols[4].footprint.name, "R0603");
  EXPECT_EQ(lib.symbols[4].footprint.library, "Resistors");
  const std::vector<FootprintLink>& others = lib.symbols[0].other_footprints;
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[0].library + ":" + others[0].name, "mylib:a_b");
  EXPECT_EQ(others[1].library + ":" + others[1].name, "Resistors:R0603");
}

}  // namespace
