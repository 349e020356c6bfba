// DOS paths and files on Windows: drive letters and "/" as separators, names that are
// case-blind, one file by two spellings, paths beyond 259 characters, names as bytes of
// the OEM code page (of two bytes a character in a double-byte code page), device names,
// which are never read and are written in place, and replacements, which keep the
// attributes and the security of the file they replace.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types they use.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/host.h"
#include "platform/name_table.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace brivel {

namespace host {
/// The host's own hook: names are bytes of `code_page` (0: the OEM code page again).
void choose_code_page_of_names(unsigned code_page);
}  // namespace host

namespace {

namespace fs = std::filesystem;

/// A scratch directory of the test's own, left on every path.
class Scratch {
 public:
  // The process id and the name of the running test keep parallel runs and different tests apart.
  // `current_test_info()` is null outside a test, so a Scratch must be made inside a test body,
  // not as a static object.
  Scratch()
      : path_(fs::temp_directory_path() /
              ("brivel-win32-" + std::to_string(::GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::create_directories(path_);
  }
  // Locals declared after a Scratch are destroyed before it, so one that is declared first
  // outlives the readers and writers that work in it. Windows does not remove the working
  // directory of a process, which is why tests that enter the directory go back to `start` before
  // they end.
  ~Scratch() { fs::remove_all(path_); }
  // A copy would remove the directory while the first object still used it.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  /// The DOS path of `name` in the directory.
  std::string operator/(const std::string& name) const { return path_.string() + "\\" + name; }
  // Ends without a separator, so callers add "\" or "/" themselves.
  std::string dos() const { return path_.string(); }

 private:
  fs::path path_;
};

/// Writes `text` to `dos_path` through the DOS text layer.
void write_text(const std::string& dos_path, const std::string& text) {
  TextWriter writer;
  // A failed ASSERT returns from this helper and not from the test, which goes on with the failure
  // recorded.
  ASSERT_TRUE(writer.open(dos_path)) << dos_path;
  ASSERT_TRUE(writer.write(text));
  ASSERT_TRUE(writer.close());
}

/// The first line of `dos_path`, read through the DOS text layer; empty if none.
std::string first_line(const std::string& dos_path) {
  TextReader reader;
  std::string line;
  // The line keeps its "\n", as the expected values in the tests show. A file that cannot be
  // opened gives "", which can never equal such a value, so a missing file fails the comparison
  // too.
  if (reader.open(dos_path)) reader.read_line(line, 511);
  return line;
}

TEST(WindowsHostTest, DrivesAndBothSeparatorsAreNative) {
  const Scratch dir;
  write_text(dir / "MENU.TXT", "menu\n");
  const std::string full = dir.dos();
  ASSERT_EQ(full[1], ':') << "a full path starts with its drive";
  std::string slashed = full + "/MENU.TXT";
  // Turns a path such as "C:\Temp\x" into "C:/Temp/x", so that no backslash is left to help the
  // lookup.
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  EXPECT_TRUE(path_exists(slashed));
  EXPECT_EQ(first_line(slashed), "menu\n");
  // The backslash matters: "C:\" is the root, while "C:" alone would mean the working directory of
  // that drive.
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
  // The two names differ in case, in the separator and by a "." step, so a plain comparison of the
  // strings, even a case-blind one, would not match them.
  EXPECT_TRUE(names_same_file(dir / "Apps.mnu", dir.dos() + "/./APPS.MNU"));
  // The other file really exists, so the false answer comes from two different files and not from
  // a name that leads nowhere.
  write_text(dir / "Other.mnu", "other\n");
  EXPECT_FALSE(reader.is_same_file(dir / "Other.mnu"));
}

TEST(WindowsHostTest, WorkingDirectoryIsAFullPathWithItsDrive) {
  const Scratch dir;
  const fs::path start = fs::current_path();
  ASSERT_TRUE(change_directory(dir.dos()));
  const std::optional<FullPath> here = working_directory();
  // Goes back before the first ASSERT on the result. A failed ASSERT leaves the test at once, and
  // the process would otherwise stay in a directory that is about to be removed.
  fs::current_path(start);
  ASSERT_TRUE(here.has_value());
  ASSERT_TRUE(here->dos.has_value());
  EXPECT_TRUE(same_dos_name(*here->dos, dir.dos())) << *here->dos;
  EXPECT_EQ(here->shown, *here->dos);
}

/// The wide name of `dos_path` with the prefix that lifts the length limit.
std::wstring unlimited(const std::string& dos_path) {
  // With this prefix Windows takes the rest literally: it neither turns "/" into "\" nor resolves
  // "." or a relative name. `dos_path` must therefore be a full path with backslashes.
  return L"\\\\?\\" + fs::path(dos_path).wstring();
}

TEST(WindowsHostTest, PathsLongerThan259CharactersWork) {
  const Scratch dir;
  std::vector<std::string> levels{dir.dos()};
  // Each pass adds 41 characters, a separator and a name of 40. From a scratch path of 60
  // characters the lengths run 101, 142, 183, 224, 265, 306, and the loop stops there, well past
  // the limit, though no single name is long.
  while (levels.back().size() <= 300) {
    // `levels` already holds the scratch directory, so the first new level is named with "b", the
    // next with "c".
    const char letter = static_cast<char>('a' + levels.size());
    levels.push_back(join_dos_path(levels.back(), std::string(40, letter)));
    // The directories are made through the system call itself, so that the setup does not lean on
    // the functions under test.
    ASSERT_NE(::CreateDirectoryW(unlimited(levels.back()).c_str(), nullptr), 0);
  }
  const std::string file = join_dos_path(levels.back(), "MENU.mnu");
  write_text(file, "deep\n");
  EXPECT_TRUE(path_exists(file));
  EXPECT_EQ(path_kind(levels.back()), PathKind::kDirectory);
  EXPECT_EQ(first_line(file), "deep\n");
  // The C++ library's own removal stops at the length limit.
  ::DeleteFileW(unlimited(file).c_str());
  // Runs from the deepest level upwards, because a directory must be empty to be removed. Level 0
  // is the scratch directory, which its own destructor removes.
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
  // Entering the directory is part of the test, as its path is itself beyond the limit.
  ASSERT_TRUE(change_directory(deep));
  // The name as typed is short; its full path decides.
  write_text("A.mnu", "short\n");
  EXPECT_TRUE(path_exists("A.mnu"));
  EXPECT_EQ(first_line("A.mnu"), "short\n");
  // A plain file counts as `kOther`; the ".\" in front must not change the answer.
  EXPECT_EQ(path_kind(".\\A.mnu"), PathKind::kOther);
  ::DeleteFileW(unlimited(join_dos_path(deep, "A.mnu")).c_str());
  // The deep directory has to be left before the loop below, since Windows refuses to remove a
  // working directory.
  ASSERT_TRUE(change_directory(start.string()));
  // Cutting at the last "\" drops one level of 41 characters a pass. The loop ends when just the
  // scratch path is left, so that directory is not removed here.
  for (; deep.size() > dir.dos().size(); deep.resize(deep.rfind('\\'))) {
    ::RemoveDirectoryW(unlimited(deep).c_str());
  }
}

TEST(WindowsHostTest, AHeldDirectoryIsEnteredAgain) {
  const Scratch dir;
  const fs::path start = fs::current_path();
  fs::create_directories(dir / "start");
  ASSERT_TRUE(change_directory(dir / "start"));
  // Declared outside the block so that the result outlives `held`, which must have let go of the
  // directory before it is removed.
  std::optional<FullPath> here;
  {
    // Windows itself refuses to rename or remove it meanwhile; wine does not.
    const HeldDirectory held;
    ASSERT_TRUE(change_directory(dir.dos()));
    EXPECT_TRUE(held.enter());
    here = working_directory();
  }
  fs::current_path(start);
  ASSERT_TRUE(here.has_value());
  EXPECT_TRUE(same_dos_name(here->shown, dir / "start")) << here->shown;
}

TEST(WindowsHostTest, SuperscriptDigitsAreThoseOfTheOemCodePage) {
  for (const wchar_t digit : {L'\u00b9', L'\u00b2', L'\u00b3'}) {
    char bytes[4] = {};
    BOOL lacking = FALSE;
    // The flag forbids look-alikes: without it a superscript two could become a plain "2" with
    // `lacking` still false. When the code page has no such character, the bytes are "?" and
    // `lacking` is set.
    const int made =
        ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, &digit, 1, bytes, 4, "?", &lacking);
    // The length is passed explicitly because a conversion of one counted character writes no
    // terminator.
    const std::string text(bytes, static_cast<std::size_t>(std::max(made, 0)));
    // The expected answer depends on the machine. Code page 850 has the three digits, so each must
    // be recognised; code page 437 has only the superscript two, so for the others the text is "?"
    // and the answer must be false.
    EXPECT_EQ(is_superscript_digit(text), lacking == FALSE) << static_cast<int>(digit);
  }
  EXPECT_FALSE(is_superscript_digit("2"));
  // These two bytes are the UTF-8 form of the superscript two, which must not be taken for it.
  EXPECT_FALSE(is_superscript_digit("\xc2\xb2")) << "two characters of the code page";
}

TEST(WindowsHostTest, AMissingStandardHandleIsTheNullDevice) {
  // Saved so that the process gets its own handles back before the first ASSERT can end the test.
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, nullptr);
  ::SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
  // One handle is null and the other is invalid at this point; both forms must count as missing.
  open_missing_standard_streams();
  const HANDLE null_input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE null_error = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, input);
  ::SetStdHandle(STD_ERROR_HANDLE, error);
  ASSERT_NE(null_input, nullptr);
  ASSERT_NE(null_error, INVALID_HANDLE_VALUE);
  char byte = 0;
  // Starts at 1 so that the 0 expected below has to come from the read.
  DWORD count = 1;
  // At the end of input ReadFile succeeds with a count of 0, so the result and the count are
  // checked separately.
  EXPECT_NE(::ReadFile(null_input, &byte, 1, &count, nullptr), 0);
  EXPECT_EQ(count, 0u) << "the end of input at once";
  EXPECT_EQ(::WriteFile(null_error, "x", 1, &count, nullptr), 0) << "every write fails";
  ::CloseHandle(null_input);
  ::CloseHandle(null_error);
}

TEST(WindowsHostTest, NamesAreBytesOfTheOemCodePage) {
  const Scratch dir;
  // The escape "\xe9" ends at the "."; a hexadecimal digit straight after it would be read as part
  // of the same escape.
  const std::string name = dir / "\x81\xe9.mnu";
  write_text(name, "code page\n");
  EXPECT_TRUE(path_exists(name));
  EXPECT_EQ(first_line(name), "code page\n");
  wchar_t wide[8] = {};
  // Holds where each of the two bytes is a character of its own in the OEM code page. The buffer
  // starts as zeros, which ends the string, since a counted conversion adds no terminator.
  ASSERT_EQ(::MultiByteToWideChar(CP_OEMCP, 0, "\x81\xe9", 2, wide, 8), 2);
  EXPECT_TRUE(fs::exists(fs::path(dir.dos()) / (std::wstring(wide) + L".mnu")));
}

TEST(WindowsHostTest, DevicesAreNeverReadAndAreWrittenInPlace) {
  const Scratch dir;
  TextReader reader;
  // The names cover lower case, a directory in front and an extension behind, none of which may
  // turn a device into a file.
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
  // The one entry is in.txt, so writing to the device left neither a file called NUL nor a
  // temporary file in this directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.dos()), fs::directory_iterator()), 1)
      << "nothing beside in.txt";
}

TEST(WindowsHostTest, ADriveAloneIsThatDrivesWorkingDirectory) {
  // No separator may be added after a bare drive: "Y:\MENU.str" would be in the root, not in the
  // drive's working directory. "Y:OUT" is a directory below that one and does get a separator.
  EXPECT_EQ(join_dos_path("Y:", "MENU.str"), "Y:MENU.str");
  EXPECT_EQ(join_dos_path("Y:\\", "MENU.str"), "Y:\\MENU.str");
  EXPECT_EQ(join_dos_path("Y:OUT", "MENU.str"), "Y:OUT\\MENU.str");
  EXPECT_EQ(directory_length("Y:MENU.TXT"), 2u);
  // The length includes the separator: "Y:IN/" is 5 characters.
  EXPECT_EQ(directory_length("Y:IN/MENU.TXT"), 5u);
  EXPECT_EQ(directory_length("1:MENU.TXT"), 0u) << "no drive";
}

/// A drive other than that of `path`, with its root; empty when there is none.
std::wstring another_drive(const std::string& path) {
  wchar_t drives[128] = {};
  // Fills the buffer with strings such as "C:\" and "D:\", each with its own terminator. 26 drives
  // of 4 characters need 104, so 127 is enough.
  const DWORD size = ::GetLogicalDriveStringsW(127, drives);
  for (const wchar_t* root = drives; root < drives + size && *root != L'\0';
       root += std::wcslen(root) + 1) {
    // Case is ignored because drive letters may come in either. Only fixed disks count, as a
    // removable drive may hold no medium.
    if (std::towupper(root[0]) != std::towupper(static_cast<wchar_t>(path[0])) &&
        ::GetDriveTypeW(root) == DRIVE_FIXED) {
      return root;
    }
  }
  return {};
}

TEST(WindowsHostTest, AnotherDriveKeepsItsWorkingDirectory) {
  // The working directory of a drive that is not the current one is the variable "=Y:".
  const Scratch dir;
  const std::wstring root = another_drive(dir.dos());
  if (root.empty()) GTEST_SKIP() << "no second drive";
  const std::wstring drive = root.substr(0, 2);
  const std::wstring variable = L"=" + drive;
  const fs::path start = fs::current_path();
  ASSERT_TRUE(change_directory(dir.dos()));
  // Sets the second drive's working directory to its root, so that entering the bare "D:", say,
  // must lead to "D:\".
  ASSERT_NE(::SetEnvironmentVariableW(variable.c_str(), root.c_str()), 0);
  {
    const HeldDirectory held;
    ASSERT_TRUE(change_directory(fs::path(drive).string()));
    EXPECT_TRUE(same_dos_name(working_directory()->shown, fs::path(root).string()));
    // Going back has to cross drives here, from the second one to that of the scratch directory.
    EXPECT_TRUE(held.enter());
  }
  EXPECT_TRUE(same_dos_name(working_directory()->shown, dir.dos()));
  fs::current_path(start);
  wchar_t kept[MAX_PATH] = {};
  ::GetEnvironmentVariableW(variable.c_str(), kept, MAX_PATH);
  // Neither the visit nor the return may have changed the variable. `kept` starts empty, so a
  // variable that had vanished would fail the comparison.
  EXPECT_EQ(std::wstring(kept), root) << "the drive's own working directory";
}

/// Names in the code page `code_page` for as long as it lives.
class CodePageOfNames {
 public:
  // The choice is global to the process. The destructor sets 0 and not the earlier value, so these
  // objects must not be nested: the end of an inner one would cancel the outer one's choice.
  explicit CodePageOfNames(unsigned code_page) { host::choose_code_page_of_names(code_page); }
  ~CodePageOfNames() { host::choose_code_page_of_names(0); }
  CodePageOfNames(const CodePageOfNames&) = delete;
  CodePageOfNames& operator=(const CodePageOfNames&) = delete;
};

// In code page 932, "\x95\x5c" is one character, whose second byte alone would be a "\".
constexpr std::string_view kTable = "\x95\x5c";

TEST(WindowsHostTest, ADoubleByteCharacterIsNeverASeparator) {
  const CodePageOfNames japanese(932);
  EXPECT_TRUE(host::is_lead_byte(0x95));
  EXPECT_FALSE(host::is_lead_byte(0x5c));
  EXPECT_FALSE(host::is_lead_byte('A'));
  const std::string table(kTable);
  EXPECT_EQ(character_length(table, 0), 2u);
  // Counting from the second byte sees just that byte, so a scan must start at the beginning of a
  // character and move on by whole characters.
  EXPECT_EQ(character_length(table, 1), 1u);
  EXPECT_EQ(character_length("\x95", 0), 1u) << "a first byte without its second";
  // The name ends in the byte 0x5c and still needs a separator; a test of the last byte alone
  // would leave it out.
  EXPECT_EQ(join_dos_path(table, "A.mnu"), table + "\\A.mnu");
  EXPECT_EQ(join_dos_path(table + "\\", "A.mnu"), table + "\\A.mnu");
  EXPECT_FALSE(ends_in_separator(table));
  EXPECT_TRUE(ends_in_separator(table + "/"));
  EXPECT_EQ(directory_length(table + "A.TXT"), 0u);
  EXPECT_EQ(directory_length("D\\" + table + "A.TXT"), 2u);
  // The byte 0x5c at index 1 belongs to the character and is passed over, so the first match is
  // the "|" at index 2.
  EXPECT_EQ(find_character(table + "|", "\\|"), 2u);
  EXPECT_EQ(find_character(table, "\\"), std::string::npos);
}

TEST(WindowsHostTest, NamesAreBytesOfTheChosenCodePage) {
  const Scratch dir;
  const CodePageOfNames japanese(932);
  const std::string table(kTable);
  // U+8868 is the character that the bytes of `kTable` stand for in code page 932. The directory
  // is made by its wide name, so the calls below find it only if they convert those bytes
  // correctly.
  ASSERT_NE(::CreateDirectoryW((fs::path(dir.dos()) / L"\u8868").c_str(), nullptr), 0);
  const std::string name = join_dos_path(dir / table, "A.mnu");
  write_text(name, "table\n");
  EXPECT_EQ(first_line(name), "table\n");
  EXPECT_TRUE(fs::exists(fs::path(dir.dos()) / L"\u8868" / L"A.mnu"));
  EXPECT_EQ(path_kind(dir / table), PathKind::kDirectory);
}

/// Opens `reader` on a file of `dir`, the file that a run reads and spares.
void open_spared(const Scratch& dir, TextReader& reader) {
  write_text(dir / "in.txt", "x\n");
  ASSERT_TRUE(reader.open(dir / "in.txt"));
}

/// The access control list of `path`, in the form of a security descriptor string.
std::wstring access_list_of(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return L"none";
  }
  LPWSTR text = nullptr;
  ::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
  // The system allocates both the text and the descriptor, so they are freed with LocalFree after
  // the text has been copied.
  std::wstring list = text != nullptr ? text : L"none";
  ::LocalFree(text);
  ::LocalFree(descriptor);
  return list;
}

/// Gives `path` the access control list `list` (a security descriptor string).
void set_access_list(const std::wstring& path, const wchar_t* list) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_NE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(list, SDDL_REVISION_1,
                                                                   &descriptor, nullptr),
            0);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  // Will point into `descriptor`, which must therefore not be freed until the list has been set.
  PACL acl = nullptr;
  ::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
  // The call takes a pointer to writable characters, hence the copy.
  std::wstring name = path;
  // The PROTECTED flag keeps entries of the parent directory from being inherited into the list.
  EXPECT_EQ(::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, acl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  ::LocalFree(descriptor);
}

/// Replaces `dos_path` with a file that holds `text`, as the build replaces its output.
WriterCommit replace_with(const std::string& dos_path, const std::string& text,
                          const TextReader& reader) {
  TextWriter writer;
  // A failed open is reported as a failed write, so a caller needs to compare with `kCommitted`
  // alone.
  if (writer.open_replacing(dos_path, reader) != WriterOpen::kOpened)
    return WriterCommit::kWriteFailed;
  if (!writer.write(text)) return WriterCommit::kWriteFailed;
  return writer.commit();
}

TEST(WindowsHostTest, AReplacementKeepsTheAttributesAndTheSecurityOfTheOldFile) {
  const Scratch dir;
  TextReader reader;
  open_spared(dir, reader);
  const std::string old = dir / "OLD.MNU";
  const std::wstring wide = fs::path(old).wstring();
  write_text(old, "old\n");
  constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_NE(::SetFileAttributesW(wide.c_str(), kHiddenSystem), 0);
  // A protected list with one entry, full access for everyone. A new file would normally inherit
  // its list from the directory, so finding this one afterwards shows that it was carried over.
  set_access_list(wide, L"D:P(A;;FA;;;WD)");
  // Read back instead of compared with the literal, because the system may spell the same list
  // differently.
  const std::wstring list = access_list_of(wide);
  ASSERT_EQ(replace_with(old, "new\n", reader), WriterCommit::kCommitted);
  EXPECT_EQ(first_line(old), "new\n");
  // Masked, since the system may set other bits, such as the archive bit.
  EXPECT_EQ(::GetFileAttributesW(wide.c_str()) & kHiddenSystem, kHiddenSystem);
  EXPECT_EQ(access_list_of(wide), list);
}

TEST(WindowsHostTest, AFileThatCannotBeReplacedIsRefusedAtTheOpen) {
  const Scratch dir;
  TextReader reader;
  open_spared(dir, reader);
  write_text(dir / "RO.MNU", "read-only\n");
  ASSERT_NE(::SetFileAttributesW(fs::path(dir / "RO.MNU").c_str(), FILE_ATTRIBUTE_READONLY), 0);
  TextWriter writer;
  EXPECT_EQ(writer.open_replacing(dir / "RO.MNU", reader), WriterOpen::kFailed);
  EXPECT_EQ(writer.open_member(dir / "RO.MNU", reader, 7), WriterOpen::kFailed) << "a piece";
  // A name longer than the file system holds fails at the open, before any work.
  EXPECT_EQ(writer.open_replacing(dir / std::string(256, 'n'), reader), WriterOpen::kFailed);
  // The missing directory must make the open fail, not be created.
  EXPECT_EQ(writer.open_replacing(dir / "MISSING\\A.MNU", reader), WriterOpen::kFailed);
  EXPECT_EQ(first_line(dir / "RO.MNU"), "read-only\n");
  ::SetFileAttributesW(fs::path(dir / "RO.MNU").c_str(), FILE_ATTRIBUTE_NORMAL);
  // The two entries are in.txt and RO.MNU.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.dos()), fs::directory_iterator()), 2)
      << "no temporary file";
}

TEST(WindowsHostTest, AMemberOfASetIsNamedByItsFileAndTheSet) {
  const Scratch dir;
  TextReader reader;
  open_spared(dir, reader);
  write_text(dir / "A.mnu", "old\n");
  // Works out the names from the same path and number that `open_member` gets below, so the
  // temporary file can be looked for without asking the writer.
  const host::Replacement member = host::member_replacement(dir / "a.MNU", 7);
  ASSERT_TRUE(member.active());
  TextWriter writer;
  ASSERT_EQ(writer.open_member(dir / "a.MNU", reader, 7), WriterOpen::kOpened);
  EXPECT_TRUE(fs::exists(member.temporary)) << member.temporary;
  EXPECT_EQ(first_line(dir / "A.mnu"), "old\n") << "until the commit";
  // Closed without a commit, so the old file stays. The close comes before the removal because
  // Windows generally refuses to delete a file that is open.
  writer.close();
  host::remove_replacement(member);
}

TEST(WindowsHostTest, ASymbolicLinkIsFollowedAndStays) {
  const Scratch dir;
  TextReader reader;
  open_spared(dir, reader);
  fs::create_directories(dir / "REAL");
  write_text(dir / "REAL\\MENU.MNU", "old\n");
  const std::wstring link = fs::path(dir / "LINK.MNU").wstring();
  // Windows makes a link for a user who may; wine makes none (its tests make links of
  // the host below it).
  ::CreateSymbolicLinkW(link.c_str(), L"REAL\\MENU.MNU",
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // INVALID_FILE_ATTRIBUTES has every bit set, the reparse bit included, so the first test alone
  // would take a missing link for a real one.
  if ((::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic link can be made here";
  }
  const host::Replacement member = host::member_replacement(dir / "LINK.MNU", 7);
  EXPECT_TRUE(same_dos_name(member.target, dir / "REAL\\MENU.MNU")) << member.target;
  ASSERT_EQ(replace_with(dir / "LINK.MNU", "new\n", reader), WriterCommit::kCommitted);
  EXPECT_EQ(first_line(dir / "REAL\\MENU.MNU"), "new\n");
  // GetFileAttributesW describes the link itself and not its target. Had the new file been moved
  // over the link's own name, the reparse bit would be gone.
  EXPECT_NE(::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

}  // namespace
}  // namespace brivel
