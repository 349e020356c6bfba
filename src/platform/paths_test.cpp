// DOS paths on the host: the mapping of separators, the existence test, the status
// query and the working directory in DOS form.

#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/host.h"

namespace brivel {
namespace {

namespace fs = std::filesystem;

// The separator goes in only when the directory is neither empty nor already ended by "\" or "/",
// so a root of either spelling keeps its own: "/" and "A.mnu" give "/A.mnu".
TEST(PathsTest, JoinUsesOneBackslashAndNeverDoublesOne) {
  EXPECT_EQ(join_dos_path("", "MENU.str"), "MENU.str");
  EXPECT_EQ(join_dos_path("OUT", "MENU.str"), "OUT\\MENU.str");
  EXPECT_EQ(join_dos_path("\\srv\\menus", "A.mnu"), "\\srv\\menus\\A.mnu");
  EXPECT_EQ(join_dos_path("\\", "A.mnu"), "\\A.mnu");
  EXPECT_EQ(join_dos_path("/", "A.mnu"), "/A.mnu");
  EXPECT_EQ(join_dos_path("C:\\", "A.mnu"), "C:\\A.mnu");
}

TEST(PathsTest, ADriveIsADirectoryWhereNamesHaveDrives) {
  // On a POSIX host "C:" is a name like any other.
  const bool drives = host::kNamesHaveDrives;
  // Without drives the drive length of "C:" is 0, not its size 2, so it counts as a plain
  // directory and gets the "\".
  EXPECT_EQ(join_dos_path("C:", "A.mnu"), drives ? "C:A.mnu" : "C:\\A.mnu");
  EXPECT_EQ(directory_length("C:MENU.TXT"), drives ? 2u : 0u);
  EXPECT_EQ(is_drive_alone("C:"), drives);
  // The same on every host: the "\" at index 5 puts the length at 6, past the drive's 2.
  EXPECT_EQ(directory_length("C:OUT\\MENU.TXT"), 6u);
  EXPECT_EQ(directory_length("OUT/IN\\MENU.TXT"), 7u);
  EXPECT_EQ(directory_length("MENU.TXT"), 0u);
  EXPECT_TRUE(ends_in_separator("OUT/"));
  EXPECT_FALSE(ends_in_separator(""));
  EXPECT_EQ(find_character("A.mnu", ":/\\"), std::string::npos);
  EXPECT_EQ(find_character("SUB\\A.mnu", ":/\\"), 3u);
}

TEST(PathsTest, ExistenceAndKindOfPaths) {
  const fs::path dir = fs::temp_directory_path() / ("brivel-paths-" + std::to_string(::getpid()));
  fs::create_directories(dir / "OUT");
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // first lookup.
  std::ofstream(dir / "OUT" / "A.mnu") << "x";
  const std::string dos = dir.string() + "\\OUT";

  EXPECT_TRUE(path_exists(dos)) << "a directory exists";
  EXPECT_TRUE(path_exists(dos + "\\A.mnu"));
  EXPECT_FALSE(path_exists(dos + "\\B.mnu"));
  EXPECT_FALSE(path_exists(""));
  // The explicit length 8 carries the NUL and the "x" into the string; without it the literal
  // would end at the NUL and name the existing A.mnu.
  EXPECT_FALSE(path_exists(dos + std::string("\\A.mnu\0x", 8))) << "a NUL names no file";

  EXPECT_EQ(path_kind(dos), PathKind::kDirectory);
  EXPECT_EQ(path_kind(dos + "\\"), PathKind::kDirectory);
  EXPECT_EQ(path_kind(dos + "\\A.mnu"), PathKind::kOther);
  EXPECT_EQ(path_kind(dos + "\\B"), PathKind::kMissing);
  fs::remove_all(dir);
}

TEST(PathsTest, WorkingDirectoryIsShownInDosFormAndCanBeChanged) {
  const fs::path start = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("brivel-cwd-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  ASSERT_TRUE(change_directory(dir.string() + "\\sub"));
  // Read back from the host rather than built from `dir`, as the temporary directory may be
  // reached through a symbolic link that the working directory shows resolved.
  std::string expected = fs::current_path().string();
  for (char& c : expected) c = c == '/' ? '\\' : c;
  const std::optional<FullPath> here = working_directory();
  ASSERT_TRUE(here.has_value());
  // An empty `dos` compares unequal to the string, so a path with no DOS form fails here without
  // being dereferenced.
  EXPECT_EQ(here->dos, expected);
  EXPECT_FALSE(change_directory(dir.string() + "\\missing"));
  // The working directory belongs to the whole process: it goes back before `dir` is removed, and
  // for the tests that run after this one.
  ASSERT_TRUE(change_directory(start.string()));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brivel
