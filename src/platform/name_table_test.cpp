// The hash set through its growth, the filter at and beyond its size, and DOS's comparison
// of names.

#include "platform/name_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace brivel {
namespace {

TEST(HashSetTest, KeepsEveryHashThroughItsGrowth) {
  HashSet set;
  // No table has slots yet, so contains must answer before it probes.
  EXPECT_FALSE(set.contains(7)) << "an empty set holds nothing";
  const std::uint32_t count = 200000;
  // The multiplier is odd, so different i give different hashes. The 199,998 of them put about
  // 3,125 in each table, which grows from 16 slots through 24 and 36 to about 4,618.
  for (std::uint32_t i = 2; i < count; ++i) set.insert(i * 2654435761U);
  set.insert(7 * 2654435761U);  // a second insert of one hash changes nothing
  EXPECT_EQ(set.size(), count - 2);
  for (std::uint32_t i = 2; i < count; ++i) ASSERT_TRUE(set.contains(i * 2654435761U)) << i;
  for (std::uint32_t i = count; i < 2 * count; ++i) {
    ASSERT_FALSE(set.contains(i * 2654435761U)) << i;
  }
}

/// How many of the hashes that `filter` was not given it takes for given, of `tries`.
int false_members(const HashFilter& filter, std::uint32_t first, std::uint32_t tries) {
  int found = 0;
  for (std::uint32_t i = first; i < first + tries; ++i) found += filter.contains(i * 2654435761U);
  return found;
}

TEST(HashFilterTest, HoldsEveryHashAndTellsMostOthersApart) {
  HashFilter filter;
  EXPECT_EQ(false_members(filter, 1, 1000), 0) << "an empty filter holds nothing";
  // After 1,000 and 4,000 hashes, at most so many of 10,000 others pass for members.
  const std::pair<std::uint32_t, int> steps[] = {{1000, 30}, {4000, 500}, {8000, 2000}};
  std::uint32_t added = 0;
  for (const auto& [members, most_false] : steps) {
    for (; added < members; ++added) filter.insert((added + 1) * 2654435761U);
    EXPECT_LE(false_members(filter, 100000, 10000), most_false) << members;
    for (std::uint32_t i = 1; i <= members; ++i) ASSERT_TRUE(filter.contains(i * 2654435761U)) << i;
  }
  filter.clear();
  EXPECT_EQ(false_members(filter, 1, 1000), 0) << "a cleared filter holds nothing";
}

TEST(DosNameTest, OnlyTheCaseOfAsciiLettersIsBlind) {
  EXPECT_EQ(upper_case("Menu-1.mnu"), "MENU-1.MNU");
  EXPECT_TRUE(same_dos_name("PROGRAMS.MNU", "programs.Mnu"));
  EXPECT_EQ(dos_name_hash("PROGRAMS.MNU"), dos_name_hash("programs.Mnu"));
  // In code page 437 these bytes are one accented letter in its two cases.
  EXPECT_FALSE(same_dos_name("CAF\x82.mnu", "CAF\x90.mnu")) << "bytes from 128 up are themselves";
  EXPECT_FALSE(same_dos_name("A.mnu", "A.mnu "));
  // These two differ by 0x20, just as "A" and "a" do, so masking that bit would wrongly match
  // them.
  EXPECT_FALSE(same_dos_name("[.mnu", "{.mnu")) << "only letters differ by case";
  EXPECT_NE(dos_name_hash("A.mnu"), dos_name_hash("B.mnu"));
}

}  // namespace
}  // namespace brivel
