// Tests of the exit status line: the status right-aligned in three columns, never cut.
#include "console/ending.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel {
namespace {

TEST(ExitStatusLine, RightAlignsTheStatusInThreeColumns) {
  const auto line = [](Status status) { return std::string(ExitStatusLine(status)); };
  EXPECT_EQ(line(-1), "\nExit status:  -1\n\n");
  EXPECT_EQ(line(-15), "\nExit status: -15\n\n");
  EXPECT_EQ(line(-101), "\nExit status: -101\n\n");
  EXPECT_EQ(line(-223), "\nExit status: -223\n\n");
  EXPECT_EQ(line(-32768), "\nExit status: -32768\n\n");
}

}  // namespace
}  // namespace brivel
