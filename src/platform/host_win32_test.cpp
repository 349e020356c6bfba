// DOS paths and files on Windows: drive letters and "/" as separators, names that are
// case-blind, one file by two spellings, paths beyond 259 characters, names as bytes of
// the OEM code page, and device names, which are never read and are written in place.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text_file.h"

namespace brivel {
namespace {

namespace fs = std::filesystem;

/// A scratch directory of the test's own, left on every path.
class Scratch {
 public:
  Scratch()
      : path_(fs::temp_directory_path() /
              ("brivel-win32-" + std::to_string(::GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::create_directories(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  /// The DOS path of `name` in the directory.
  std::string operator/(const std::string& name) const { return path_.string() + "\\" + name; }
  std::string dos() const { return path_.string(); }

 private:
  fs::path path_;
};

/// Writes `text` to `dos_path` through the DOS text layer.
void write_text(const std::string& dos_path, const std::string& text) {
  TextWriter writer;
  ASSERT_TRUE(writer.open(dos_path)) << dos_path;
  ASSERT_TRUE(writer.write(text));
  ASSERT_TRUE(writer.close());
}

/// The first line of `dos_path`, read through the DOS text layer; empty if none.
std::string first_line(const std::string& dos_path) {
  TextReader reader;
  std::string line;
  if (reader.open(dos_path)) reader.read_line(line, 511);
  return line;
}

TEST(WindowsHostTest, DrivesAndBothSeparatorsAreNative) {
  const Scratch dir;
  write_text(dir / "MENU.TXT", "menu\n");
  const std::string full = dir.dos();
  ASSERT_EQ(full[1], ':') << "a full path starts with its drive";
  std::string slashed = full + "/MENU.TXT";
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  EXPECT_TRUE(path_exists(slashed));
  EXPECT_EQ(first_line(slashed), "menu\n");
  EXPECT_EQ(path_kind(full.substr(0, 2) + "\\"), PathKind::kDirectory) << "the drive's root";
  EXPECT_EQ(path_kind(full + "/"), PathKind::kDirectory);
}

TEST(WindowsHostTest, NamesAreCaseBlind) {
  const Scratch dir;
  write_text(dir / "Apps.mnu", "apps\n");
  EXPECT_TRUE(path_exists(dir / "APPS.MNU"));
  EXPECT_EQ(path_key("out/Apps.mnu"), path_key("OUT\\APPS.MNU"));
  TextReader reader;
  ASSERT_TRUE(reader.open(dir / "apps.mnu"));
  EXPECT_TRUE(reader.is_same_file(dir / "APPS.mnu"));
  EXPECT_TRUE(names_same_file(dir / "Apps.mnu", dir.dos() + "/./APPS.MNU"));
  write_text(dir / "Other.mnu", "other\n");
  EXPECT_FALSE(reader.is_same_file(dir / "Other.mnu"));
}

TEST(WindowsHostTest, WorkingDirectoryIsAFullPathWithItsDrive) {
  const Scratch dir;
  const fs::path start = fs::current_path();
  ASSERT_TRUE(change_directory(dir.dos()));
  const std::optional<std::string> here = working_directory();
  fs::current_path(start);
  ASSERT_TRUE(here.has_value());
  EXPECT_EQ(path_key(*here), path_key(dir.dos()));
}

/// The wide name of `dos_path` with the prefix that lifts the length limit.
std::wstring unlimited(const std::string& dos_path) {
  return L"\\\\?\\" + fs::path(dos_path).wstring();
}

TEST(WindowsHostTest, PathsLongerThan259CharactersWork) {
  const Scratch dir;
  std::vector<std::string> levels{dir.dos()};
  while (levels.back().size() <= 300) {
    const char letter = static_cast<char>('a' + levels.size());
    levels.push_back(join_dos_path(levels.back(), std::string(40, letter)));
    ASSERT_NE(::CreateDirectoryW(unlimited(levels.back()).c_str(), nullptr), 0);
  }
  const std::string file = join_dos_path(levels.back(), "MENU.mnu");
  write_text(file, "deep\n");
  EXPECT_TRUE(path_exists(file));
  EXPECT_EQ(path_kind(levels.back()), PathKind::kDirectory);
  EXPECT_EQ(first_line(file), "deep\n");
  // The C++ library's own removal stops at the length limit.
  ::DeleteFileW(unlimited(file).c_str());
  for (std::size_t level = levels.size() - 1; level > 0; --level) {
    ::RemoveDirectoryW(unlimited(levels[level]).c_str());
  }
}

TEST(WindowsHostTest, NamesAreBytesOfTheOemCodePage) {
  const Scratch dir;
  const std::string name = dir / "\x81\xe9.mnu";
  write_text(name, "code page\n");
  EXPECT_TRUE(path_exists(name));
  EXPECT_EQ(first_line(name), "code page\n");
  wchar_t wide[8] = {};
  ASSERT_EQ(::MultiByteToWideChar(CP_OEMCP, 0, "\x81\xe9", 2, wide, 8), 2);
  EXPECT_TRUE(fs::exists(fs::path(dir.dos()) / (std::wstring(wide) + L".mnu")));
}

TEST(WindowsHostTest, DevicesAreNeverReadAndAreWrittenInPlace) {
  const Scratch dir;
  TextReader reader;
  for (const std::string& device :
       {std::string("NUL"), std::string("CON"), std::string("nul"), dir / "CON.mnu", dir / "aux"}) {
    SCOPED_TRACE(device);
    EXPECT_FALSE(reader.open(device));
  }
  write_text(dir / "in.txt", "x\n");
  ASSERT_TRUE(reader.open(dir / "in.txt"));
  TextWriter writer;
  ASSERT_EQ(writer.open_replacing("NUL", reader), WriterOpen::kOpened);
  EXPECT_TRUE(writer.write("gone\n"));
  EXPECT_EQ(writer.commit(), WriterCommit::kCommitted);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.dos()), fs::directory_iterator()), 1)
      << "nothing beside in.txt";
}

}  // namespace
}  // namespace brivel
