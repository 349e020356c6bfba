// Tests of the command line check: tables of argument words with the status and message
// they fail with, or the settings they give, and a sweep over many short command lines.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel {

void PrintTo(const RunSettings& s, std::ostream* out) {
  *out << "{source " << testing::PrintToString(s.source_name) << ", menu "
       << testing::PrintToString(s.output_menu_name) << ", dir "
       << testing::PrintToString(s.target_directory) << ", overwrite " << s.overwrite << ", list "
       << s.list << ", mode " << static_cast<int>(s.generate_mode) << ", include "
       << s.include_value << "}";
}

namespace {

using Words = std::vector<std::string>;

CommandLineCheck check(const Words& words) {
  const std::vector<std::string_view> views(words.begin(), words.end());
  return check_command_line(views);
}

const std::string kName259(259, 'n');
const std::string kName260(260, 'n');

struct FailureCase {
  Words words;
  Status status;
  std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << testing::PrintToString(c.words); }

class FailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, FailsWithItsStatusAndMessage) {
  const CommandLineCheck result = check(GetParam().words);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.message, GetParam().message);
}

const std::string kSyntax = "brivel: Check command syntax at or near ";
const std::string kMissingFileName = "brivel: Missing filename after -f.\n";
const std::string kMissingDirectory = "brivel: Missing directory name after -d.\n";
const std::string kNoMode = "brivel: Missing \"l\",\"s\" or \"m\" -g option";
const std::string kConflict = "brivel: Conflicting \"l\",\"s\" or \"m\" -g options.\n";
const std::string kCombination = "brivel: Illegal combination of -g and -b options.\n";

INSTANTIATE_TEST_SUITE_P(
    EachCheck, FailureTest,
    testing::Values(
        FailureCase{{}, -1, std::string(kUsageText)},
        // The first word must be an option; so must any word after a word.
        FailureCase{{"MENU.TXT"}, -2, kSyntax + "MENU.TXT.\n"},
        FailureCase{{"-f", "a", "b", "-bl"}, -2, kSyntax + "b.\n"},
        FailureCase{{"a", "-b", "-g"}, -2, kSyntax + "a.\n"},
        FailureCase{{"-bl", "-f", "a", "-gl"}, -3, kCombination},
        FailureCase{{"-F", "a", "-B", "-G"}, -3, kCombination},
        FailureCase{{"-b", "-g", "-f"}, -3, kCombination},
        // The command check comes before the option scan.
        FailureCase{{"-x"}, -4, "brivel: Missing -g or -b option.\n"},
        FailureCase{{"-"}, -4, "brivel: Missing -g or -b option.\n"},
        FailureCase{{"-f", "a", "--b"}, -4, "brivel: Missing -g or -b option.\n"},
        FailureCase{{"-bl", "-f", "-d", "x"}, -5, kMissingFileName},
        FailureCase{{"-bl", "-fx", "-d"}, -5, kMissingFileName},
        FailureCase{{"-bl", "-f"}, -6, kMissingFileName},
        FailureCase{{"-g", "-f", "a"}, -7, "brivel: Missing -g<?> option.\n"},
        FailureCase{{"-f", "a", "-G"}, -7, "brivel: Missing -g<?> option.\n"},
        FailureCase{{"-gl", "word", "-f", "a"}, -8, kSyntax + "word.\n"},
        FailureCase{{"-f", "a", "-gl", ""}, -8, kSyntax + ".\n"},
        FailureCase{{"-bm", "-f", "a"}, -9, "brivel: Missing filename after -bm.\n"},
        FailureCase{{"-f", "a", "-bm"}, -10, "brivel: Missing filename after -bm\n"},
        FailureCase{{"-b", "-f", "a"}, -11, "brivel: Missing -b<?> option.\n"},
        FailureCase{{"-bl", "-f", "a", "-d", "-x"}, -12, kMissingDirectory},
        FailureCase{{"-bl", "-f", "a", "-D"}, -13, kMissingDirectory},
        FailureCase{{"-bl", "-f", "a", "-x"}, -14, "brivel: Unknown option: -x\n"},
        FailureCase{{"-Xyz", "-bl", "-f", "a"}, -14, "brivel: Unknown option: -Xyz\n"},
        FailureCase{{"-bl", "-f", "a", "-"}, -14, "brivel: Unknown option: -\n"},
        FailureCase{{"-bl", "-f", "a", "--bl"}, -14, "brivel: Unknown option: --bl\n"},
        FailureCase{{"-bl"}, -15, "brivel: Missing -f option.\n"},
        FailureCase{{"-bl", "-f", ""}, -15, "brivel: Missing -f option.\n"},
        FailureCase{{"-bx", "-f", "a"}, -16, "brivel: Unknown -b<?> option: x\n"},
        FailureCase{{"-bmx", "out", "-f", "a"}, -16, "brivel: Unknown -b<?> option: x\n"},
        FailureCase{{"-gJ", "-f", "a"}, -16, "brivel: Unknown -g<?> option: J\n"},
        // An unknown letter before the mode letter decides, not the missing mode.
        FailureCase{{"-gxl", "-f", "a"}, -16, "brivel: Unknown -g<?> option: x\n"},
        FailureCase{{"-gix", "-f", "a"}, -16, "brivel: Unknown -g<?> option: x\n"},
        FailureCase{{"-glq", "-f", "a"}, -16, "brivel: Unknown -g<?> option: q\n"},
        // A letter is one byte, whatever it is.
        FailureCase{{std::string("-b\0", 3), "-f", "a"},
                    -16,
                    std::string("brivel: Unknown -b<?> option: ") + '\0' + "\n"},
        // The first -g argument must set the mode itself.
        FailureCase{{"-gi", "-gl", "-f", "a"}, -17, kNoMode},
        FailureCase{{"-go", "-f", "a"}, -17, kNoMode},
        FailureCase{{"-gi", "word", "-f", "a"}, -17, kNoMode},
        FailureCase{{"-gll", "-f", "a"}, -18, kConflict},
        FailureCase{{"-gs", "-f", "a", "-gm"}, -18, kConflict},
        FailureCase{{"-gl", "-gL", "-f", "a"}, -18, kConflict},
        // The first failure in scan order decides, argument by argument.
        FailureCase{{"-bx", "-f", "-d"}, -16, "brivel: Unknown -b<?> option: x\n"},
        FailureCase{{"-f", "-d", "-bx"}, -5, kMissingFileName},
        FailureCase{{"-gl", "-gix", "-f", "a"}, -16, "brivel: Unknown -g<?> option: x\n"},
        FailureCase{{"-bl", "-f", "a", "-x", "-d"}, -14, "brivel: Unknown option: -x\n"},
        // A name longer than 259 characters ends the scan at that word.
        FailureCase{
            {"-bl", "-f", kName260, "-x"}, -19, "brivel: Name too long: " + kName260 + "\n"},
        FailureCase{
            {"-gs", "-f", "a", "-d", kName260}, -19, "brivel: Name too long: " + kName260 + "\n"},
        FailureCase{{"-bm", kName260, "-f", "a"}, -19, "brivel: Name too long: " + kName260 + "\n"},
        FailureCase{{"-x", "-f", kName260, "-bl"}, -14, "brivel: Unknown option: -x\n"}));

/// A command line whose words at `unheld` the code page of names cannot hold.
struct CodePageCase {
  Words words;
  std::vector<std::size_t> unheld;
  Status status;
  std::string message;
};

void PrintTo(const CodePageCase& c, std::ostream* out) { *out << testing::PrintToString(c.words); }

class CodePageTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, AWordThatTheCodePageCannotHoldEndsTheScanThere) {
  const std::vector<std::string_view> views(GetParam().words.begin(), GetParam().words.end());
  const CommandLineCheck result = check_command_line(views, GetParam().unheld);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.message, GetParam().message);
}

/// The message for the word `shown` that the code page cannot hold.
std::string outside_code_page(const std::string& shown) {
  return "brivel: Name " + shown + " can not be written in the code page of the console.\n";
}

INSTANTIATE_TEST_SUITE_P(
    EachPlace, CodePageTest,
    testing::Values(
        // Windows would take a look-alike, "Lodz.MNU", another file.
        CodePageCase{
            {"-bmo", "?\242d?.MNU", "-f", "S.str"}, {1}, -21, outside_code_page("?\242d?.MNU")},
        CodePageCase{{"-gl", "-f", "?.TXT"}, {2}, -21, outside_code_page("?.TXT")},
        CodePageCase{{"-gs", "-f", "M", "-d", "?"}, {4}, -21, outside_code_page("?")},
        CodePageCase{{"-bl", "w?rd", "-f", "S"}, {1}, -21, outside_code_page("w?rd")},
        CodePageCase{{"-g?", "-f", "M"}, {0}, -21, outside_code_page("-g?")},
        // At that word: a failure before it decides, and it decides before a later one.
        CodePageCase{{"-bl", "-x", "-f", "?"}, {3}, -14, "brivel: Unknown option: -x\n"},
        CodePageCase{{"-gl", "-f", "?", "-x"}, {2}, -21, outside_code_page("?")},
        CodePageCase{{"-bl", "-f", "?" + kName259}, {2}, -21, outside_code_page("?" + kName259)},
        // The checks before the scan come first.
        CodePageCase{{"-bl", "-f", "S", "x", "?"}, {4}, -2, kSyntax + "x.\n"}));

struct SuccessCase {
  Words words;
  RunSettings settings;
};

void PrintTo(const SuccessCase& c, std::ostream* out) { *out << testing::PrintToString(c.words); }

class SuccessTest : public testing::TestWithParam<SuccessCase> {};

TEST_P(SuccessTest, GivesItsSettings) {
  const CommandLineCheck result = check(GetParam().words);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(result.settings, GetParam().settings);
}

RunSettings generate(std::string source, GenerateMode mode, int include, std::string directory = "",
                     bool overwrite = false) {
  return {std::move(source), "", std::move(directory), overwrite, false, mode, include};
}

RunSettings build(std::string source, std::string menu, bool list, bool overwrite = false,
                  std::string directory = "") {
  return {std::move(source),
          std::move(menu),
          std::move(directory),
          overwrite,
          list,
          GenerateMode::kNone,
          0};
}

INSTANTIATE_TEST_SUITE_P(
    EachOption, SuccessTest,
    testing::Values(
        SuccessCase{{"-gsi", "-f", "MENU.TXT", "-d", "OUT"},
                    generate("MENU.TXT", GenerateMode::kSubmenus, 1, "OUT")},
        SuccessCase{{"-GLIP", "-F", "m", "-D", "d"}, generate("m", GenerateMode::kList, 3, "d")},
        SuccessCase{{"-gm", "-f", "m"}, generate("m", GenerateMode::kMainMenus, 0)},
        // The include value is a sum over all -g arguments.
        SuccessCase{{"-gsii", "-f", "m"}, generate("m", GenerateMode::kSubmenus, 2)},
        SuccessCase{{"-gsp", "-f", "m"}, generate("m", GenerateMode::kSubmenus, 2)},
        SuccessCase{{"-gl", "-gip", "-go", "-f", "m"},
                    generate("m", GenerateMode::kList, 3, "", true)},
        SuccessCase{{"-f", "m", "-gLIpPo"}, generate("m", GenerateMode::kList, 5, "", true)},
        // Characters after f or d are ignored.
        SuccessCase{{"-fx", "s", "-dzz", "d", "-bl"}, build("s", "", true, false, "d")},
        SuccessCase{{"-bo", "-f", "s"}, build("s", "", false, true)},
        SuccessCase{{"-blm", "NEW", "-f", "s"}, build("s", "NEW", true)},
        SuccessCase{{"-BMO", "NEW", "-f", "s"}, build("s", "NEW", false, true)},
        // A word after -b that m did not take is passed over.
        SuccessCase{{"-bl", "word", "-f", "s"}, build("s", "", true)},
        SuccessCase{{"-f", "s", "-bo", ""}, build("s", "", false, true)},
        // The last name given wins.
        SuccessCase{{"-bm", "A", "-bm", "B", "-f", "s1", "-f", "s2", "-d", "d1", "-d", "d2"},
                    build("s2", "B", false, false, "d2")},
        SuccessCase{{"-bl", "-f", "", "-f", "s"}, build("s", "", true)},
        SuccessCase{{"-bl", "-f", kName259, "-d", kName259},
                    build(kName259, "", true, false, kName259)},
        // Names are held by their length: a NUL byte is part of the name.
        SuccessCase{{"-bl", "-f", std::string("a\0b", 3)},
                    build(std::string("a\0b", 3), "", true)}));

/// True when `line` asks for the generate command: one of its words begins with -g.
bool asks_to_generate(const Words& line) {
  return std::any_of(line.begin(), line.end(),
                     [](const std::string& word) { return word.starts_with("-g"); });
}

/// True when `settings` hold the settings of one command alone: a generate mode with none
/// of the build's letters, or no generate mode and no include value.
bool is_one_command(const RunSettings& settings) {
  if (settings.generate_mode == GenerateMode::kNone) return settings.include_value == 0;
  return !settings.list && settings.output_menu_name.empty();
}

// Every short command line made of these words is checked without a fault, and its
// result is consistent: a message exactly when it fails, a source name and one command
// when it succeeds, the command that its words ask for.
TEST(CommandLineSweep, EveryResultIsConsistent) {
  const Words tokens = {"-", "-b", "-bm", "-bl", "-g", "-gl", "-gi", "-f", "-d", "x", "", "-X"};
  std::vector<Words> lines = {{}};
  for (int length = 0; length < 4; ++length) {
    std::vector<Words> longer;
    for (const Words& line : lines) {
      const CommandLineCheck result = check(line);
      ASSERT_GE(result.status, status::kNameTooLong) << testing::PrintToString(line);
      ASSERT_LE(result.status, 0) << testing::PrintToString(line);
      ASSERT_EQ(result.status == 0, result.message.empty()) << testing::PrintToString(line);
      if (result.status == 0) {
        ASSERT_FALSE(result.settings.source_name.empty()) << testing::PrintToString(line);
        ASSERT_TRUE(is_one_command(result.settings)) << testing::PrintToString(line);
        ASSERT_EQ(result.settings.generate_mode != GenerateMode::kNone, asks_to_generate(line))
            << testing::PrintToString(line);
      }
      for (const std::string& token : tokens) {
        longer.push_back(line);
        longer.back().push_back(token);
      }
    }
    lines = std::move(longer);
  }
}

}  // namespace
}  // namespace brivel
