// Unit tests of the build command's source path composition.
#include <gtest/gtest.h>

#include "menu_build/build_steps.h"

namespace brivel {
namespace {

struct SourcePathCase {
  std::string_view name_line;
  std::string_view directory;
  std::string_view expected;
};

TEST(ComposeSourcePath, JoinsPlainNamesAndConvertsPaths) {
  const SourcePathCase cases[] = {
      {"SUBA.mnu", "", "SUBA.mnu"},
      {"SUBA.mnu", "OUT", "OUT\\SUBA.mnu"},
      // The directory is used as given, so a trailing backslash is doubled.
      {"SUBA.mnu", "OUT\\", "OUT\\\\SUBA.mnu"},
      {"SUBA.mnu", "menus/OUT", "menus/OUT\\SUBA.mnu"},
      // A path is never joined to the directory; its slashes become backslashes.
      {"sub/dir/SUBA.mnu", "OUT", "sub\\dir\\SUBA.mnu"},
      {"\\srv\\OUT\\SUBA.mnu", "OUT", "\\srv\\OUT\\SUBA.mnu"},
      {"C:SUBA.mnu", "OUT", "C:SUBA.mnu"},
      {"C:/menus/SUBA.mnu", "", "C:\\menus\\SUBA.mnu"},
  };
  for (const SourcePathCase& c : cases) {
    EXPECT_EQ(compose_source_path(c.name_line, c.directory), c.expected)
        << "name line " << c.name_line << ", directory " << c.directory;
  }
}

TEST(ComposeSourcePath, KeepsNulBytesAndLongNamesWhole) {
  const std::string with_nul("A\0B", 3);
  EXPECT_EQ(compose_source_path(with_nul, "D"), std::string("D\\A\0B", 5));
  const std::string long_name(600, 'x');
  EXPECT_EQ(compose_source_path(long_name, "D"), "D\\" + long_name);
}

}  // namespace
}  // namespace brivel
