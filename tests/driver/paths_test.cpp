/*
 * Checks, row by row, the default output directory, default part name and lowercased extension
 * that cli derives from one library path. Degenerate paths such as "..", "." and "" fall back to
 * the part name "part", and "/" and "" fall back to the directory ".".
 */
#include <gtest/gtest.h>

#include "cli.h"

namespace {

// An empty out_dir means the path has no directory part, as with a bare "part.lbr".
struct PathCase {
  const char* path;
  const char* out_dir;
  const char* name;
  const char* ext;
};

// Paths are taken component by component: repeated and trailing separators
// and inner "." components are not components; a leading "." is.
const PathCase kPaths[] = {
    {"libs/part.lbr", "libs", "part", "lbr"},
    {"/x/part.lbr", "/x", "part", "lbr"},
    {"/part.lbr", "/", "part", "lbr"},
    {"./part.lbr", ".", "part", "lbr"},
    {"part.lbr", "", "part", "lbr"},
    {"a.b.lbr", "", "a.b", "lbr"},
    {".lbr", "", ".lbr", ""},
    {"libs/part.lbr/", "libs", "part", "lbr"},
    {"libs//part.lbr", "libs", "part", "lbr"},
    {"libs/./part.lbr", "libs", "part", "lbr"},
    {"libs/part.lbr/.", "libs", "part", "lbr"},
    {"././part.lbr", ".", "part", "lbr"},
    {"//part.lbr", "/", "part", "lbr"},
    {"a/..", "a", "part", ""},
    {"..", "", "part", ""},
    {".", "", "part", ""},
    {"/", ".", "part", ""},
    {"", ".", "part", ""},
    {"PART.LBR", "", "PART", "lbr"},
    {"lib.SchLib", "", "lib", "schlib"},
    {"x/lib.PcbLib", "x", "lib", "pcblib"},
    {"part", "", "part", ""},
    {"part.", "", "part", ""},
    {"d.e/part", "d.e", "part", ""},
    {"bad\xFF.lbr", "", "bad\xEF\xBF\xBD", "lbr"},
    {"part.lb\xFF", "", "part", ""},
};

TEST(Paths, OutputDirectoryPartNameAndExtension) {
  for (const auto& c : kPaths) {
    // SCOPED_TRACE puts the path into any failure message, since all rows share one test.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(cli::default_out_dir(c.path), c.out_dir);
    EXPECT_EQ(cli::default_part_name(c.path), c.name);
    EXPECT_EQ(cli::extension(c.path), c.ext);
  }
}

}  // namespace
