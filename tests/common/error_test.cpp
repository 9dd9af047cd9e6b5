/*
 * Checks that an Error built up with context shows only its outermost text as message(), while
 * alternate() joins the whole chain from outer to inner with ": ". It also checks that an OS error
 * reads as its description plus "(os error N)", and that Result holds either a value or an Error.
 */
#include "pinmorph/error.h"

#include <gtest/gtest.h>

namespace pinmorph {
namespace {

TEST(Error, PlainShowsOutermostAlternateJoinsChain) {
  Error e = Error("inner").context("middle").context("outer");
  EXPECT_EQ(e.message(), "outer");
  EXPECT_EQ(e.alternate(), "outer: middle: inner");
  EXPECT_EQ(Error("alone").alternate(), "alone");
}

TEST(Error, OsErrorShowsDescriptionAndNumber) {
  EXPECT_EQ(Error::os(2).message(), "No such file or directory (os error 2)");
  EXPECT_EQ(Error::os(2).context("reading x.lbr").alternate(),
            "reading x.lbr: No such file or directory (os error 2)");
}

TEST(Result, HoldsValueOrError) {
  Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  Result<int> bad = Error("nope");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "nope");
}

}  // namespace
}  // namespace pinmorph
