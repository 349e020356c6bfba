// DOS paths and files on Windows: drive letters and "/" as separators, names that are
// case-blind, one file by two spellings, paths beyond 259 characters, names as bytes of
// the OEM code page, and device names, which are never read and are written in place.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/name_table.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace brivel {
namespace {

namespace fs = std::filesystem;

/// A scratch directory of the test's own, left on every path.
class Scratch {
 public:
  // The process id and the running test's name keep parallel runs apart. It must be made inside a
  // test, since current_test_info() is null when none runs.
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
  // The backslash matters: "C:" alone would name the drive's current directory, "C:\" its root.
  EXPECT_EQ(path_kind(full.substr(0, 2) + "\\"), PathKind::kDirectory) << "the drive's root";
  EXPECT_EQ(path_kind(full + "/"), PathKind::kDirectory);
}

TEST(WindowsHostTest, NamesAreCaseBlind) {
  const Scratch dir;
  write_text(dir / "Apps.mnu", "apps\n");
  EXPECT_TRUE(path_exists(dir / "APPS.MNU"));
  TextReader reader;
  ASSERT_TRUE(reader.open(dir / "apps.mnu"));
  EXPECT_TRUE(reader.is_same_file(dir / "APPS.mnu"));
  // The second spelling differs in case, in separator and by a "." part, so comparing the two as
  // text would not match them.
  EXPECT_TRUE(names_same_file(dir / "Apps.mnu", dir.dos() + "/./APPS.MNU"));
  write_text(dir / "Other.mnu", "other\n");
  EXPECT_FALSE(reader.is_same_file(dir / "Other.mnu"));
}

TEST(WindowsHostTest, WorkingDirectoryIsAFullPathWithItsDrive) {
  const Scratch dir;
  const fs::path start = fs::current_path();
  ASSERT_TRUE(change_directory(dir.dos()));
  const std::optional<FullPath> here = working_directory();
  // Goes back before the assertions, since a failing one returns at once and Windows refuses to
  // remove the current directory, which Scratch's destructor would then attempt.
  fs::current_path(start);
  ASSERT_TRUE(here.has_value());
  ASSERT_TRUE(here->dos.has_value());
  EXPECT_TRUE(same_dos_name(*here->dos, dir.dos())) << *here->dos;
  EXPECT_EQ(here->shown, *here->dos);
}

/// The wide name of `dos_path` with the prefix that lifts the length limit.
std::wstring unlimited(const std::string& dos_path) {
  // Windows does not tidy up a name with this prefix, so dos_path must be a full path with
  // backslashes only and no "." or ".." parts.
  return L"\\\\?\\" + fs::path(dos_path).wstring();
}

TEST(WindowsHostTest, PathsLongerThan259CharactersWork) {
  const Scratch dir;
  std::vector<std::string> levels{dir.dos()};
  // Each round adds a separator and 40 characters: from 60 the length goes 101, 142, 183, 224, 265
  // and stops at 306. Each part stays far below the 255 characters that a single name may have.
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
  // Deepest first, as RemoveDirectoryW removes only an empty directory; level 0 is left to
  // Scratch.
  for (std::size_t level = levels.size() - 1; level > 0; --level) {
    ::RemoveDirectoryW(unlimited(levels[level]).c_str());
  }
}

TEST(WindowsHostTest, AShortNameInADeepDirectoryWorks) {
  const Scratch dir;
  std::string deep = dir.dos();
  while (deep.size() <= 300) {
    deep = join_dos_path(deep, std::string(40, 'd'));
    ASSERT_NE(::CreateDirectoryW(unlimited(deep).c_str(), nullptr), 0);
  }
  const fs::path start = fs::current_path();
  ASSERT_TRUE(change_directory(deep));
  // The name as typed is short; its full path decides.
  write_text("A.mnu", "short\n");
  EXPECT_TRUE(path_exists("A.mnu"));
  EXPECT_EQ(first_line("A.mnu"), "short\n");
  EXPECT_EQ(path_kind(".\\A.mnu"), PathKind::kOther);
  ::DeleteFileW(unlimited(join_dos_path(deep, "A.mnu")).c_str());
  // Windows keeps the current directory open, so the test must leave it before the loop can remove
  // it.
  ASSERT_TRUE(change_directory(start.string()));
  // Each round removes the deepest directory, then cuts the path at its last backslash, until only
  // the scratch directory's own length is left.
  for (; deep.size() > dir.dos().size(); deep.resize(deep.rfind('\\'))) {
    ::RemoveDirectoryW(unlimited(deep).c_str());
  }
}

TEST(WindowsHostTest, AHeldDirectoryIsEnteredAgain) {
  const Scratch dir;
  const fs::path start = fs::current_path();
  fs::create_directories(dir / "start");
  ASSERT_TRUE(change_directory(dir / "start"));
  std::optional<FullPath> here;
  {
    // Windows itself refuses to rename or remove it meanwhile; wine does not.
    const HeldDirectory held;
    // The held directory is "start", current when held was made; moving away first gives enter()
    // something to prove.
    ASSERT_TRUE(change_directory(dir.dos()));
    EXPECT_TRUE(held.enter());
    here = working_directory();
  }
  fs::current_path(start);
  ASSERT_TRUE(here.has_value());
  EXPECT_TRUE(same_dos_name(here->shown, dir / "start")) << here->shown;
}

TEST(WindowsHostTest, SuperscriptDigitsAreThoseOfTheOemCodePage) {
  // Windows also takes superscript 1, 2 and 3 as digits in device names such as COM1.
  for (const wchar_t digit : {L'\u00b9', L'\u00b2', L'\u00b3'}) {
    char bytes[4] = {};
    BOOL lacking = FALSE;
    const int made =
        ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, &digit, 1, bytes, 4, "?", &lacking);
    const std::string text(bytes, static_cast<std::size_t>(std::max(made, 0)));
    // The answer depends on the machine: code page 437 has only the superscript 2, so 1 and 3 set
    // lacking, while 850 has all three. Without WC_NO_BEST_FIT_CHARS a plain digit could stand in
    // and lacking would stay false.
    EXPECT_EQ(is_superscript_digit(text), lacking == FALSE) << static_cast<int>(digit);
  }
  EXPECT_FALSE(is_superscript_digit("2"));
  EXPECT_FALSE(is_superscript_digit("\xc2\xb2")) << "two characters of the code page";
}

TEST(WindowsHostTest, AMissingStandardHandleIsTheNullDevice) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, nullptr);
  ::SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
  // Input is now null and error INVALID_HANDLE_VALUE, the two values by which GetStdHandle tells
  // of no usable stream.
  open_missing_standard_streams();
  // The new handles are fetched before the original ones go back, and those go back before an
  // assertion can end the test.
  const HANDLE null_input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE null_error = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, input);
  ::SetStdHandle(STD_ERROR_HANDLE, error);
  ASSERT_NE(null_input, nullptr);
  ASSERT_NE(null_error, INVALID_HANDLE_VALUE);
  char byte = 0;
  // Starts at 1 so that the 0 expected below has to come from ReadFile, which succeeds with no
  // bytes at the end of input.
  DWORD count = 1;
  EXPECT_NE(::ReadFile(null_input, &byte, 1, &count, nullptr), 0);
  EXPECT_EQ(count, 0u) << "the end of input at once";
  EXPECT_EQ(::WriteFile(null_error, "x", 1, &count, nullptr), 0) << "every write fails";
  ::CloseHandle(null_input);
  ::CloseHandle(null_error);
}

TEST(WindowsHostTest, NamesAreBytesOfTheOemCodePage) {
  const Scratch dir;
  const std::string name = dir / "\x81\xe9.mnu";
  write_text(name, "code page\n");
  EXPECT_TRUE(path_exists(name));
  EXPECT_EQ(first_line(name), "code page\n");
  // Zero-filled, as a conversion with an explicit length of 2 writes no terminator and the array
  // is used as a string below.
  wchar_t wide[8] = {};
  ASSERT_EQ(::MultiByteToWideChar(CP_OEMCP, 0, "\x81\xe9", 2, wide, 8), 2);
  // Looks the file up by its wide name, past the DOS layer: a wrong mapping used for both writing
  // and reading would pass the checks above, but not this one.
  EXPECT_TRUE(fs::exists(fs::path(dir.dos()) / (std::wstring(wide) + L".mnu")));
}

TEST(WindowsHostTest, DevicesAreNeverReadAndAreWrittenInPlace) {
  const Scratch dir;
  TextReader reader;
  // A device name counts in either case, with an extension and behind a directory.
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
  // Counts the directory's entries: a temporary file left by the writer would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.dos()), fs::directory_iterator()), 1)
      << "nothing beside in.txt";
}

}  // namespace
}  // namespace brivel
