// The record of created files through its growth: every path kept, no other found.

#include "console/created_files.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel {
namespace {

TEST(CreatedFilesTest, KeepsEveryPathThroughItsGrowth) {
  CreatedFiles created;
  EXPECT_FALSE(created.contains("OUT\\A.mnu")) << "an empty record holds nothing";
  const int pieces = 100000;
  for (int i = 0; i < pieces; ++i) created.insert("OUT\\S" + std::to_string(i) + ".mnu");
  created.insert("OUT\\S7.mnu");  // a second insert of one path changes nothing
  for (int i = 0; i < pieces; ++i) {
    ASSERT_TRUE(created.contains("OUT\\S" + std::to_string(i) + ".mnu")) << i;
  }
  for (int i = pieces; i < 2 * pieces; ++i) {
    ASSERT_FALSE(created.contains("OUT\\S" + std::to_string(i) + ".mnu")) << i;
  }
  EXPECT_FALSE(created.contains("OUT/S7.mnu")) << "paths are kept as they were written";
}

}  // namespace
}  // namespace brivel
