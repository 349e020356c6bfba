// DOS paths on Windows: drive letters and "/" as separators, names that are case-blind,
// the same file by two names, long paths, and device names that are never read.

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/text_file.h"

namespace brivel {
namespace {

TEST(WindowsHostTest, Placeholder) { EXPECT_EQ(path_key("a/b"), "A\\B"); }

}  // namespace
}  // namespace brivel
