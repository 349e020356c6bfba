// Unit tests of the texts of generation: proposed names, header name texts, the target
// directory's trailing separator and the joins of directories and names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "generate/names.h"
#include "platform/paths.h"

namespace brivel {
namespace {

using std::string_view_literals::operator""sv;

TEST(NameAfterDirectory, TakesTheTextAfterTheLastSeparatorOfEitherKind) {
  EXPECT_EQ(name_after_directory("MENU.TXT"), "MENU.TXT");
  EXPECT_EQ(name_after_directory("C:\\MENUS\\MAIN.TXT"), "MAIN.TXT");
  EXPECT_EQ(name_after_directory("menus/sub\\A.B.C"), "A.B.C");
  EXPECT_EQ(name_after_directory("menus\\sub/MENU"), "MENU");
  // A drive is the directory part where names have drives; elsewhere it is part of the name.
  EXPECT_EQ(name_after_directory("C:MAIN.TXT"),
            directory_length("C:") == 2 ? "MAIN.TXT" : "C:MAIN.TXT");
  EXPECT_EQ(name_after_directory("OUT/"), "");
}

TEST(CutAtFirstDot, KeepsTheTextBeforeTheFirstDot) {
  EXPECT_EQ(cut_at_first_dot("A.B.C"), "A");
  EXPECT_EQ(cut_at_first_dot("MENU"), "MENU");
  EXPECT_EQ(cut_at_first_dot(".profile"), "");
}

TEST(HeaderNameText, DropsTheAsterisksAndOneLineEnd) {
  EXPECT_EQ(header_name_text("**SUBA First submenu\n"), "SUBA First submenu");
  EXPECT_EQ(header_name_text("***MAIN1 Title\r\n"), "MAIN1 Title");
  EXPECT_EQ(header_name_text("****** MAIN1"), " MAIN1");
  EXPECT_EQ(header_name_text("***\n"), "");
  EXPECT_EQ(header_name_text("**"), "");
  // Only one carriage return goes, and an asterisk after the name text stays.
  EXPECT_EQ(header_name_text("**A*\r\r\n"), "A*\r");
  // A NUL byte is part of the text, and nothing after it is lost.
  EXPECT_EQ(header_name_text("**A\0B\n"sv), "A\0B"sv);
}

TEST(HeaderNameText, HoldsALongLineWhole) {
  const std::string name(600, 'N');
  EXPECT_EQ(header_name_text("**" + name + "\n"), name);
}

TEST(RemoveTrailingSeparator, RemovesOneSeparatorButKeepsARoot) {
  const struct {
    std::string given;
    std::string_view kept;
  } cases[] = {
      {"OUT", "OUT"},  {"OUT\\", "OUT"}, {"OUT/", "OUT"}, {"OUT\\\\", "OUT\\"},
      {"a/b/", "a/b"}, {"\\", "\\"},     {"/", "/"},      {"C:\\", "C:\\"},
      {"c:/", "c:/"},  {"C:", "C:"},     {"//", "/"},     {"", ""},
  };
  for (auto c : cases) {
    remove_trailing_separator(c.given);
    EXPECT_EQ(c.given, c.kept);
  }
}

}  // namespace
}  // namespace brivel
