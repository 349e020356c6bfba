// The record of created files through its growth: every path kept, no other found.

#include "console/created_files.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/paths.h"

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
  EXPECT_EQ(created.contains("OUT/S7.mnu"), path_key("OUT/S7.mnu") == path_key("OUT\\S7.mnu"))
      << "two spellings are one path only where the host's names make them one";
}

}  // namespace
}  // namespace brivel
