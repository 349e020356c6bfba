// DOS paths on a POSIX host: each "\" reaches the file system as "/", and a drive prefix
// is part of a name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"

namespace brivel {
namespace {

namespace fs = std::filesystem;

TEST(PosixHostTest, BackslashesAreSlashesAndADriveIsPartOfAName) {
  const fs::path start = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("brivel-host-" + std::to_string(::getpid()));
  fs::create_directories(dir / "C:" / "MENUS");
  fs::create_directories(dir / "menus");
  std::ofstream(dir / "C:" / "MENUS" / "A.mnu") << "x";
  std::ofstream(dir / "menus" / "MENU.TXT") << "x";
  fs::current_path(dir);

  EXPECT_TRUE(path_exists("C:\\MENUS\\A.mnu")) << "a drive stays part of the name";
  EXPECT_TRUE(path_exists("menus/MENU.TXT"));
  EXPECT_TRUE(path_exists("menus\\MENU.TXT"));
  EXPECT_EQ(path_key("menus\\Menu.txt"), "menus\\Menu.txt") << "names are case-sensitive";

  fs::current_path(start);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brivel
