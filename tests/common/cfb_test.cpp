/*
 * Builds one synthetic library tree with build_cfb under four writer options and opens it with
 * cfb::open, checking the order of the root listing and the bytes of every stream. Stream sizes
 * cover empty, tiny, sub-sector, exactly 4096 and multi-sector content, so streams land on both
 * sides of the compound-document mini-stream cutoff. read_path turns errors into text, so a
 * failure shows the reader's message in the mismatch.
 */
#include "pinmorph/cfb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cfb_writer.h"

namespace {

using namespace testsupport;
namespace cfb = pinmorph::cfb;

// Content whose bytes differ from sector to sector, so that a misplaced or
// repeated sector shows.
std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  // Worked: with seed 1, byte 0 is 7. The i / 64 term shifts the values every 64 bytes, so
  // equal-offset bytes of different sectors differ.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + i / 64) & 0xFF);
  return s;
}

std::string read_path(const cfb::File& f, const std::string& path) {
  auto s = cfb::open_stream(f, path);
  // The "error: " prefix keeps a failed read from matching the expected content.
  if (!s) return "error: " + s.error().message();
  auto d = cfb::read_stream(f, *s);
  if (!d) return "error: " + d.error().message();
  return *d;
}

std::vector<std::string> names(const std::vector<cfb::Entry>& entries) {
  std::vector<std::string> out;
  // A trailing "/" marks storages, so the listing shows kind as well as name.
  for (const auto& e : entries) out.push_back(e.name + (e.is_storage ? "/" : ""));
  return out;
}

CfbNode sample_library() {
  return cfb_storage("Root Entry",
                     {
                         cfb_stream("FileHeader", pattern(700, 1)),
                         cfb_storage("RES", {cfb_stream("Data", pattern(10000, 2))}),
                         cfb_storage("CAP", {cfb_stream("Data", pattern(65, 3)),
                                             cfb_stream("Other", pattern(4096, 4))}),
                         cfb_storage("R1", {cfb_stream("Data", "")}),
                         cfb_stream("\x01Hidden", pattern(3, 5)),
                     });
}

struct RoundTripCase {
  const char* label;
  CfbOptions options;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EveryStreamReadsBack) {
  CfbNode root = sample_library();
  CfbImage img = build_cfb(root, GetParam().options);
  auto f = cfb::open(img.bytes);
  ASSERT_TRUE(f) << f.error().message();
  // Name order: shorter names first, then upper-cased.
  EXPECT_EQ(names(cfb::root_children(*f)),
            (std::vector<std::string>{"R1/", "CAP/", "RES/", "\x01Hidden", "FileHeader"}));
  EXPECT_EQ(read_path(*f, "/FileHeader"), pattern(700, 1));
  EXPECT_EQ(read_path(*f, "/RES/Data"), pattern(10000, 2));
  EXPECT_EQ(read_path(*f, "/CAP/Data"), pattern(65, 3));
  EXPECT_EQ(read_path(*f, "/CAP/Other"), pattern(4096, 4));
  EXPECT_EQ(read_path(*f, "/R1/Data"), "");
  EXPECT_EQ(read_path(*f, "/\x01Hidden"), pattern(3, 5));
}

// The first CfbOptions field is the major version (3 or 4). The second is nonzero only in the
// cases labelled difat.
INSTANTIATE_TEST_SUITE_P(
    Versions, RoundTrip,
    ::testing::Values(RoundTripCase{"v3", {3, 0}}, RoundTripCase{"v4", {4, 0}},
                      RoundTripCase{"v3_difat", {3, 300}}, RoundTripCase{"v4_difat", {4, 1200}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
