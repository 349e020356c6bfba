// The hash set through its growth, and DOS's comparison of names.

#include "platform/name_table.h"

#include <gtest/gtest.h>

#include <cstdint>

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
