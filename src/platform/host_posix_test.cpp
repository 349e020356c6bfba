// DOS paths and files on a POSIX host: each "\" reaches the file system as "/", a drive
// prefix is part of a name, a symbolic link leads to the file it names, a replaced file
// keeps its permission bits, a file that may not be replaced is refused at the open and a
// device is written in place.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "platform/paths.h"
#include "platform/text_file.h"

namespace brivel {
namespace {

namespace fs = std::filesystem;

class PosixHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("brivel-host-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    fs::current_path(dir_);
    // The directories that an earlier test of this process read are no longer these.
    forget_directories();
  }
  void TearDown() override {
    fs::current_path(start_);
    fs::remove_all(dir_);
  }

  static void make(const fs::path& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next step looks. Binary mode keeps "\n" as given, and an existing file is overwritten.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string contents(const fs::path& name) {
    // A file that cannot be opened reads as an empty string, not as a failure.
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  /// Writes `text` to a file that is to replace `name`, while another file is read.
  static void replace(const std::string& name, const std::string& text) {
    make("in.txt", "x\n");
    TextReader reader;
    // A failed ASSERT leaves this helper only; the calling test goes on to its own checks.
    ASSERT_TRUE(reader.open("in.txt"));
    TextWriter writer;
    ASSERT_EQ(writer.open_replacing(name, reader), WriterOpen::kOpened);
    EXPECT_TRUE(writer.write(text));
    EXPECT_EQ(writer.commit(), WriterCommit::kCommitted);
  }

 private:
  fs::path start_;
  fs::path dir_;
};

TEST_F(PosixHostTest, BackslashesAreSlashesAndADriveIsPartOfAName) {
  // To POSIX "C:" is an ordinary directory name, here one below the scratch directory.
  fs::create_directories(fs::path("C:") / "MENUS");
  fs::create_directories("menus");
  make(fs::path("C:") / "MENUS" / "A.mnu", "x");
  make(fs::path("menus") / "MENU.TXT", "x");

  EXPECT_TRUE(path_exists("C:\\MENUS\\A.mnu")) << "a drive stays part of the name";
  EXPECT_TRUE(path_exists("menus/MENU.TXT"));
  EXPECT_TRUE(path_exists("menus\\MENU.TXT"));
  EXPECT_FALSE(path_exists("C:\\MENUS\\B.mnu"));
}

TEST_F(PosixHostTest, ASymbolicLinkIsTheFileItNames) {
  make("menu.txt", "keep me\n");
  fs::create_symlink("menu.txt", "link.mnu");
  TextReader reader;
  ASSERT_TRUE(reader.open("menu.txt"));
  EXPECT_TRUE(reader.is_same_file("link.mnu"));
  TextWriter writer;
  // The link leads to the file being read, so both ways of opening must decline; emptying it would
  // destroy the input.
  EXPECT_EQ(writer.open_sparing("link.mnu", reader), WriterOpen::kSpared);
  EXPECT_EQ(writer.open_replacing("link.mnu", reader), WriterOpen::kSpared);
  EXPECT_EQ(contents("menu.txt"), "keep me\n");
}

TEST_F(PosixHostTest, AReplacedFileKeepsItsPermissionBits) {
  make("old.mnu", "old\n");
  ::chmod("old.mnu", 0600);
  replace("old.mnu", "new\n");
  // The writer turns each LF into CR LF, hence "\r\n" for the "\n" written.
  EXPECT_EQ(contents("old.mnu"), "new\r\n");
  struct stat status {};
  ASSERT_EQ(::stat("old.mnu", &status), 0);
  // The mask drops the file type bits of st_mode, leaving the permission bits to compare with
  // 0600.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(PosixHostTest, ADeviceIsWrittenInPlace) {
  replace("/dev/null", "gone\n");
  // A rename onto the name would have left a regular file here.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Case-blind names: a name that does not exist as spelt is found in another spelling.

/// The names in the working directory, in byte order.
std::string entries(const fs::path& directory = ".") {
  // Directory iteration has no promised order; the set sorts the names so that a test can compare
  // one string.
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  std::string listed;
  // Each name is followed by a space, the last one too, as in "MENU.STR SUB.MNU ".
  for (const std::string& name : names) listed += name + " ";
  return listed;
}

TEST_F(PosixHostTest, ANameMissingAsSpeltIsFoundInAnyCase) {
  fs::create_directories("BACK");
  make("BACK/PROGRAMS.MNU", "programs\n");
  make("BACK/Menu.Mnh", "header\n");
  EXPECT_TRUE(path_exists("BACK\\PROGRAMS.mnu"));
  EXPECT_TRUE(path_exists("back\\menu.MNH")) << "a directory is found case-blind as well";
  // Only case is forgiven: PROGRAMS exists with the extension MNU, and the MNH file has another
  // name.
  EXPECT_FALSE(path_exists("BACK\\PROGRAMS.mnh"));
  EXPECT_EQ(path_kind("back"), PathKind::kDirectory);
  TextReader reader;
  ASSERT_TRUE(reader.open("back/programs.mnu"));
  std::string line;
  ASSERT_TRUE(reader.read_line(line, 511));
  EXPECT_EQ(line, "programs\n");
  EXPECT_TRUE(reader.is_same_file("Back\\Programs.Mnu"));
  EXPECT_TRUE(names_same_file("BACK/PROGRAMS.MNU", "back/programs.mnu"));
}

TEST_F(PosixHostTest, AFileFoundCaseBlindIsReplacedUnderItsOwnSpelling) {
  fs::create_directories("OUT");
  make("OUT/MENU.STR", "old\n");
  make("OUT/SUB.MNU", "old\n");
  replace("out\\MENU.str", "new\n");
  make("in.txt", "x\n");
  TextReader reader;
  ASSERT_TRUE(reader.open("in.txt"));
  TextWriter writer;
  ASSERT_EQ(writer.open_sparing("OUT\\Sub.mnu", reader), WriterOpen::kOpened);
  // kEmptied shows that SUB.MNU itself was taken; a newly created file reports kMade.
  EXPECT_EQ(writer.start(), WriterStart::kEmptied);
  ASSERT_TRUE(writer.write("piece\n"));
  ASSERT_EQ(writer.commit(), WriterCommit::kCommitted);
  EXPECT_EQ(writer.open_new("OUT\\sub.mnu"), WriterOpen::kExists)
      << "a new file is no other spelling";
  // The full listing proves that no second spelling and no temporary file was left behind.
  EXPECT_EQ(entries("OUT"), "MENU.STR SUB.MNU ");
  EXPECT_EQ(contents("OUT/MENU.STR"), "new\r\n");
  EXPECT_EQ(contents("OUT/SUB.MNU"), "piece\r\n");
}

TEST_F(PosixHostTest, OfSeveralSpellingsTheExactOneAndElseTheFirstInByteOrderIsTaken) {
  // Three names that differ only in case, so the test needs a case-sensitive file system.
  for (const char* name : {"menu.MNU", "Menu.mnu", "mENU.mnu"}) make(name, name);
  TextReader reader;
  // Pairs of the name asked for and the file expected. "MENU.mnu" has no exact match, and "M"
  // (0x4D) sorts before "m" (0x6D), so "Menu.mnu" wins.
  const std::pair<std::string, std::string> cases[] = {
      {"Menu.mnu", "Menu.mnu"}, {"MENU.mnu", "Menu.mnu"}, {"menu.mnu", "Menu.mnu"}};
  for (const auto& [asked, found] : cases) {
    ASSERT_TRUE(reader.open(asked)) << asked;
    EXPECT_TRUE(reader.is_same_file(found)) << asked;
  }
  make("MENU.MNU", "upper");
  // The earlier opens have read the directory, and make() bypasses the platform calls, so the new
  // name counts only once the kept entries are dropped.
  forget_directories();
  ASSERT_TRUE(reader.open("menu.mnu"));
  EXPECT_TRUE(reader.is_same_file("MENU.MNU")) << "upper case comes first in byte order";
}

TEST_F(PosixHostTest, ADirectoryIsReadOnceAndKnowsTheRunsOwnFiles) {
  fs::create_directories("OUT");
  // This first look reads OUT while it is empty; the later checks depend on those kept entries.
  EXPECT_FALSE(path_exists("OUT\\A.mnu"));
  TextWriter writer;
  ASSERT_EQ(writer.open_new("OUT\\A.mnu"), WriterOpen::kOpened);
  EXPECT_EQ(writer.start(), WriterStart::kMade);
  ASSERT_EQ(writer.commit(), WriterCommit::kCommitted);
  EXPECT_TRUE(path_exists("OUT\\a.MNU")) << "the run's own file joins the entries read";
  // A file that another program makes afterwards is not seen by the existence test, but
  // a new file is still never made over it.
  make("OUT/B.mnu", "theirs\n");
  EXPECT_FALSE(path_exists("OUT\\b.mnu"));
  // Refused although the existence test just missed the file, so creation cannot rest on the kept
  // entries alone.
  EXPECT_EQ(writer.open_new("OUT\\B.mnu"), WriterOpen::kExists);
  EXPECT_EQ(contents("OUT/B.mnu"), "theirs\n");
  // The link dangles: its target is relative to OUT, so creating through it would make
  // OUT/nowhere.mnu.
  fs::create_symlink("nowhere.mnu", "OUT/L.mnu");
  EXPECT_EQ(writer.open_new("OUT\\L.mnu"), WriterOpen::kExists) << "nor through a link";
  EXPECT_FALSE(fs::exists("OUT/nowhere.mnu"));
}

TEST_F(PosixHostTest, ANameFoundMissingIsFoundOnceTheRunHasMadeItInAnySpelling) {
  fs::create_directories("OUT");
  make("in.txt", "x\n");
  TextReader reader;
  ASSERT_TRUE(reader.open("in.txt"));
  TextWriter writer;
  // The replacement's file comes into its place by a rename, after the existence test of
  // another spelling found the name missing.
  ASSERT_EQ(writer.open_replacing("OUT\\E.MNU", reader), WriterOpen::kOpened);
  EXPECT_FALSE(path_exists("OUT\\e.mnu"));
  EXPECT_FALSE(path_exists("OUT\\e.mnu")) << "asked again, the answer is the same";
  ASSERT_EQ(writer.commit(), WriterCommit::kCommitted);
  EXPECT_TRUE(path_exists("OUT\\e.mnu"));
  EXPECT_EQ(writer.open_new("OUT\\e.mnu"), WriterOpen::kExists);
  // A new file made under the very spelling that was found missing.
  EXPECT_FALSE(path_exists("OUT\\F.mnu"));
  ASSERT_EQ(writer.open_new("OUT\\F.mnu"), WriterOpen::kOpened);
  ASSERT_EQ(writer.commit(), WriterCommit::kCommitted);
  EXPECT_TRUE(path_exists("OUT\\F.mnu"));
  EXPECT_TRUE(path_exists("OUT\\f.MNU"));
  EXPECT_EQ(entries("OUT"), "E.MNU F.mnu ");
}

#ifdef __linux__
/// Sets (or with `on` false clears) the file system's flag `flag` of `path`; false where
/// the file system or the user cannot.
bool set_flag(const char* path, int flag, bool on) {
  const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) return false;
  int flags = 0;
  bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | flag : flags & ~flag;
  done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(descriptor);
  return done;
}

TEST_F(PosixHostTest, AFileThatMayNotBeReplacedIsRefusedAtTheOpenAndStays) {
  fs::create_directories("D");
  make("old.mnu", "old\n");
  make("D/old.mnu", "old\n");
  fs::create_symlink("loop.mnu", "loop.mnu");
  // the name, the file or directory whose flag is set (none for none), the flag
  const std::tuple<std::string, const char*, int> cases[] = {
      {"loop.mnu", nullptr, 0},
      {std::string(256, 'N'), nullptr, 0},
      {"old.mnu", "old.mnu", FS_IMMUTABLE_FL},
      {"old.mnu", "old.mnu", FS_APPEND_FL},
      // No entry of an append-only directory may be renamed over, a new name included.
      {"D/old.mnu", "D", FS_APPEND_FL},
      {"D/new.mnu", "D", FS_APPEND_FL},
  };
  for (const auto& [name, flagged, flag] : cases) {
    SCOPED_TRACE(name.substr(0, 12) + " " + std::to_string(flag));
    if (flagged != nullptr && !set_flag(flagged, flag, true)) {
      std::cout << "flag " << flag << " refused here: case skipped\n";
      continue;
    }
    make("in.txt", "x\n");
    TextReader reader;
    ASSERT_TRUE(reader.open("in.txt"));
    TextWriter writer;
    EXPECT_EQ(writer.open_replacing(name, reader), WriterOpen::kFailed);
    if (flagged != nullptr) set_flag(flagged, flag, false);
    EXPECT_EQ(entries(), "D in.txt loop.mnu old.mnu ");
    EXPECT_EQ(entries("D"), "old.mnu ");
    EXPECT_EQ(contents("old.mnu"), "old\n");
    EXPECT_EQ(contents("D/old.mnu"), "old\n");
  }
  EXPECT_TRUE(fs::is_symlink("loop.mnu"));
  EXPECT_TRUE(path_exists("loop.mnu")) << "a link loop stands at its name";
}
#endif

TEST_F(PosixHostTest, TheCodePageOfNamesIsUtf8) {
  EXPECT_TRUE(is_superscript_digit("\xc2\xb9"));
  EXPECT_TRUE(is_superscript_digit("\xc2\xb2"));
  EXPECT_TRUE(is_superscript_digit("\xc2\xb3"));
  // Refused are a plain digit, a neighbouring character (U+00B4), a byte that UTF-8 never uses, a
  // cut-off sequence and two digits together.
  for (const std::string text : {"1", "\xc2\xb4", "\xfd", "\xc2", "\xc2\xb2\xc2\xb2", ""}) {
    EXPECT_FALSE(is_superscript_digit(text)) << text;
  }
}

TEST_F(PosixHostTest, AHeldDirectoryIsEnteredWhateverBecomesOfItsPath) {
  fs::create_directories("start");
  fs::create_directories("other");
  fs::current_path("start");
  const HeldDirectory start;
  // Without leaving first, the final check would hold even if enter() did nothing.
  fs::current_path("..");
  fs::rename("start", "moved");
  // The old path now leads to a different directory, so entering by path would end in "start"
  // instead of "moved".
  fs::rename("other", "start");
  ASSERT_TRUE(start.enter());
  EXPECT_EQ(fs::current_path().filename(), "moved");
}

TEST_F(PosixHostTest, ADirectoryNameWithABackslashHasNoDosForm) {
  // One directory whose name contains a backslash, not y inside x; as a DOS path it would read as
  // two levels.
  fs::create_directories("x\\y");
  fs::current_path("x\\y");
  const std::optional<FullPath> here = working_directory();
  ASSERT_TRUE(here.has_value());
  EXPECT_EQ(here->shown, fs::current_path().string());
  EXPECT_FALSE(here->dos.has_value());
}

}  // namespace
}  // namespace brivel
