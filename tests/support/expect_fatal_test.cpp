// The error-test helper must fail on every way a statement can miss its message,
// or every error test built on it would pass without checking anything.

#include "support/expect_fatal.h"

#include <stdexcept>

#include <gtest/gtest-spi.h>

#include "core/errors.h"

namespace quellan {
namespace {

TEST(ExpectFatalTest, PassesOnlyOnTheExactMessage) {
  EXPECT_FATAL(Fail("buoy.txt:17: bad"), "buoy.txt:17: bad");
  EXPECT_FATAL(Fail("buoy.txt:17: bad"), std::string("buoy.txt:17: ") + "bad");
}

TEST(ExpectFatalTest, EveryMissIsAFailureThatSaysWhatHappened) {
  EXPECT_NONFATAL_FAILURE(EXPECT_FATAL(Fail("buoy.txt:17: bad"), "buoy.txt:18: bad"),
                          "ends with: \"buoy.txt:17: bad\"\n   expected: \"buoy.txt:18: bad\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_FATAL(Fail("buoy.txt:17: bad"), "buoy.txt:17: ba"), "ends with");
  EXPECT_NONFATAL_FAILURE(EXPECT_FATAL((void)0, "buoy.txt:17: bad"), "(void)0\n  ends without an error");
  EXPECT_NONFATAL_FAILURE(EXPECT_FATAL(throw std::runtime_error("buoy.txt:17: bad"), "buoy.txt:17: bad"),
                          "throws another exception than FatalError");
  EXPECT_NONFATAL_FAILURE(EXPECT_FATAL(throw 17, "buoy.txt:17: bad"), "no std::exception");
}

TEST(ExpectFatalTest, BindsAsOneStatementUnderIfAndElse) {
  int else_taken = 0;
  for (const bool fail : {true, false}) {
    if (fail)
      EXPECT_FATAL(Fail("x"), "x");
    else
      ++else_taken;
  }
  EXPECT_EQ(else_taken, 1);
}

}  // namespace
}  // namespace quellan
