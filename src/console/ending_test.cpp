// Tests of the exit status line: the status right-aligned in three columns, never cut.
#include "console/ending.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(ExitStatusLine, RightAlignsTheStatusInThreeColumns) {
  EXPECT_EQ(exit_status_line(-1), "\nExit status:  -1\n\n");
  EXPECT_EQ(exit_status_line(-15), "\nExit status: -15\n\n");
  EXPECT_EQ(exit_status_line(-101), "\nExit status: -101\n\n");
  EXPECT_EQ(exit_status_line(-223), "\nExit status: -223\n\n");
}

}  // namespace
}  // namespace brivel
