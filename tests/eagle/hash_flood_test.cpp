// Pin names built so that they all share one std::hash value: a hash table
// keyed by them degenerates into one chain and every insertion walks it.
// The connect map must stay fast whatever the names are.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "eagle.h"
#include "scan.h"

namespace eagle {
namespace {

// libstdc++ hashes a string of length L with seed S as: h = S ^ (L * M);
// for each whole 8-byte block k, h = (h ^ f(k)) * M with
// f(k) = s(k * M) * M and s(v) = v ^ (v >> 47); then the tail of fewer
// than 8 bytes, read little-endian as t, gives h = (h ^ t) * M; a final mix
// follows. For names of one block and a 7-byte tail, all names whose
// h ^ t after the block is one target value T share the hash. Working
// backwards from a random tail, the block is f^-1((T ^ t) * M^-1 ^ h0),
// kept when its bytes are plain characters.
constexpr std::uint64_t kMul = (std::uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
constexpr std::uint64_t kSeed = 0xc70f6907;

std::uint64_t inverse(std::uint64_t a) {  // of an odd number, modulo 2^64
  std::uint64_t x = a;
  for (int i = 0; i < 6; ++i) x *= 2 - a * x;
  return x;
}

// f^-1: s is its own inverse for a shift of 47.
std::uint64_t unmix(std::uint64_t d) {
  const std::uint64_t inv = inverse(kMul);
  std::uint64_t v = d * inv;
  return (v ^ (v >> 47)) * inv;
}

// Characters a pin name may hold in the scanned text: no quote, no angle
// bracket, no ampersand, nothing outside ASCII (it stays valid UTF-8).
bool plain(char c) { return c >= 1 && c != '"' && c != '<' && c != '>' && c != '&'; }

std::vector<std::string> colliding_names(std::size_t count) {
  std::mt19937_64 rng(7);
  const std::uint64_t h0 = kSeed ^ (15 * kMul);
  const std::uint64_t target = 0x5A17C0FFEE000000;
  const std::uint64_t inv = inverse(kMul);
  std::set<std::string> seen;
  std::vector<std::string> names;
  while (names.size() < count) {
    std::string name(15, '\0');
    std::uint64_t tail = 0;
    for (int i = 0; i < 7; ++i) {
      char c;
      do c = static_cast<char>(rng() & 0x7F); while (!plain(c));
      name[8 + i] = c;
      tail |= std::uint64_t(static_cast<unsigned char>(c)) << (8 * i);
    }
    const std::uint64_t block = unmix(((target ^ tail) * inv) ^ h0);
    bool ok = true;
    for (int i = 0; i < 8; ++i) {
      name[i] = static_cast<char>(block >> (8 * i));
      ok = ok && plain(name[i]);
    }
    if (ok && seen.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

TEST(HashFlood, ConnectsWithCollidingPinNames) {
  const std::vector<std::string> names = colliding_names(40000);
  // The fixture is what it claims to be: one hash value for all names.
  const std::size_t h = std::hash<std::string>{}(names.front());
  for (const std::string& name : names) ASSERT_EQ(std::hash<std::string>{}(name), h);

  std::string text = "<eagle><symbols><symbol name=\"s\"><pin name=\"" + names[123] +
                     "\" x=\"0\" y=\"0\"/></symbol></symbols><devicesets><deviceset><connects>";
  for (std::size_t i = 0; i < names.size(); ++i)
    text += "<connect gate=\"G\" pin=\"" + names[i] + "\" pad=\"P" + std::to_string(i) + "\"/>";
  text += "<connect gate=\"G\" pin=\"" + names[123] + "\" pad=\"LAST\"/></connects>";

  auto map = connect_map(text);
  EXPECT_EQ(map.size(), names.size());
  EXPECT_EQ(map.at(names[39999]), "P39999");
  // The later connect of a pin wins, in the map and in the symbol.
  EXPECT_EQ(map.at(names[123]), "LAST");
  pinmorph::Result<KicadTexts> out = convert(text, "n");
  ASSERT_TRUE(out);
  EXPECT_NE(out->symbol.find("(number \"LAST\""), std::string::npos);
}

}  // namespace
}  // namespace eagle
