// Every test executable runs with the floating-point mode of the program, so the
// tests check the arithmetic the program does.

#include <gtest/gtest.h>

#include "core/float_mode.h"

int main(int argc, char** argv) {
  quellan::SetFlushToZero();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
