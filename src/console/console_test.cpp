// Tests of the console dialogue on the real host: standard input is a real file that holds
// what the user types, and standard output is captured in another, both put in place of
// the process's own descriptors for the time of a test. Each test runs in a scratch
// working directory, so that the file names of the dialogue are tested on disk. The
// output streams are compared as text streams read back: a CR LF is one line end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/answer.h"
#include "console/ending.h"
#include "console/output_name.h"
#include "gtest/gtest.h"
#include "platform/console_io.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace brivel {
namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

constexpr int kTerminatedExitCode = 123;
constexpr std::string_view kReplacementPrompt =
    "Please enter a new filename - (no paths or extensions)\nFilename (<CR> to quit) : ";

/// The replacement prompt as it shows after the user typed an answer to it.
std::string replaced() { return std::string(kReplacementPrompt) + "\n"; }

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// `bytes` as a text stream reads them back: each CR LF pair one LF.
std::string as_text(std::string bytes) {
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at)) {
    bytes.erase(at, 1);
  }
  return bytes;
}

/// Matches a stream that a process wrote when it reads back as the text `expected`.
class ReadsAsText : public ::testing::MatcherInterface<const std::string&> {
 public:
  explicit ReadsAsText(std::string expected) : expected_(std::move(expected)) {}
  bool MatchAndExplain(const std::string& bytes,
                       ::testing::MatchResultListener* /*listener*/) const override {
    return as_text(bytes) == expected_;
  }
  void DescribeTo(std::ostream* out) const override {
    *out << "reads as " << ::testing::PrintToString(expected_);
  }

 private:
  std::string expected_;
};

::testing::Matcher<const std::string&> reads_as_text(std::string expected) {
  return ::testing::MakeMatcher(new ReadsAsText(std::move(expected)));
}

// A test that ends the process runs that statement in a process of its own, which on some
// hosts runs the test again from its start: it works in the scratch directory of the
// test that started it, which the environment names.
constexpr const char* kScratchVariable = "BRIVEL_CONSOLE_SCRATCH";

/// The scratch directory of the test that started this process, if it did.
std::optional<fs::path> inherited_scratch() {
  const char* inherited = std::getenv(kScratchVariable);
  if (inherited == nullptr || *inherited == '\0') return std::nullopt;
  return fs::path(inherited);
}

/// Names `scratch` in the environment for the processes that this test starts; an empty
/// path names none.
void pass_on_scratch(const fs::path& scratch) {
  // putenv keeps the text itself, so it lives as long as the process.
  static std::string setting;
  setting = std::string(kScratchVariable) + "=" + scratch.string();
  ::putenv(setting.data());
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');
    if (const std::optional<fs::path> inherited = inherited_scratch()) {
      scratch_ = *inherited;
    } else {
      scratch_ =
          fs::temp_directory_path() / ("brivel_console_" + std::to_string(::getpid()) + "_" + test);
      fs::remove_all(scratch_);
      fs::create_directories(scratch_ / "io");
      pass_on_scratch(scratch_);
    }
    previous_directory_ = fs::current_path();
    fs::current_path(scratch_);
    saved_stdin_ = ::dup(STDIN_FILENO);
    saved_stdout_ = ::dup(STDOUT_FILENO);
    clear_console_end();
  }

  void TearDown() override {
    discard_typed_input();
    ::dup2(saved_stdin_, STDIN_FILENO);
    ::dup2(saved_stdout_, STDOUT_FILENO);
    ::close(saved_stdin_);
    ::close(saved_stdout_);
    fs::current_path(previous_directory_);
    fs::remove_all(scratch_);
    pass_on_scratch({});
  }

  /// Makes `text` what the user types from now on.
  void type(std::string_view text) {
    discard_typed_input();
    const fs::path path = scratch_ / "io" / "typed";
    std::ofstream(path, std::ios::binary) << text;
    const int typed = ::open(path.string().c_str(), O_RDONLY);
    ASSERT_GE(typed, 0);
    ::dup2(typed, STDIN_FILENO);
    ::close(typed);
    typed_ = true;
  }

  /// Runs `call` with standard output going to a file; returns what it wrote there.
  template <class Call>
  std::string output_of(Call call) {
    start_capture();
    call();
    flush_output();
    ::dup2(saved_stdout_, STDOUT_FILENO);
    return as_text(read_file(capture_path()));
  }

  /// Sends standard output to the capture file, which a death test reads afterwards.
  void start_capture() {
    std::fflush(stdout);
    const int capture = ::open(capture_path().string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(capture, 0);
    ::dup2(capture, STDOUT_FILENO);
    ::close(capture);
  }

  fs::path capture_path() const { return scratch_ / "io" / "output"; }

  /// Creates an empty file, or a directory when `path` ends in "/", in the scratch
  /// directory.
  static void make(const std::string& path) {
    if (path.back() == '/') {
      fs::create_directories(path);
      return;
    }
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary);
  }

 private:
  /// Reads to the end of what was typed: the console keeps what it has read ahead, and
  /// that must not reach the next answers.
  void discard_typed_input() {
    if (!typed_) return;
    while (read_console_char() != kEndOfInput) {
    }
    clear_console_end();
  }

  bool typed_ = false;
  fs::path scratch_;
  fs::path previous_directory_;
  int saved_stdin_ = -1;
  int saved_stdout_ = -1;
};

// read_answer

/// One call of read_answer: the result and the answer it leaves.
struct Call {
  int result;
  std::string answer;
};

/// A line typed at the console, the default character, and the calls that read it.
struct AnswerCase {
  const char* label;
  std::string typed;
  char default_char;
  std::vector<Call> calls;
};

const std::string k260(260, 'a');
const std::string k40(40, 'b');

const AnswerCase kAnswerCases[] = {
    {"Letter", "y\n", '\n', {{1, "y"}}},
    {"BlanksBelongToTheAnswer", "  y \n", '\n', {{4, "  y "}}},
    {"EmptyGivesTheDefault", "\n", '\n', {{0, "\n"}}},
    {"EmptyWithoutDefault", "\n", 0, {{0, ""}}},
    {"CrLfIsOneLineEnd", "\r\n\r\nn\r\n", '\n', {{0, "\n"}, {0, "\n"}, {1, "n"}}},
    {"LoneCarriageReturnEndsTheAnswer", "ab\rcd\n", 0, {{2, "ab"}, {2, "cd"}}},
    {"CodePageLetters", "\x80\xe9\xff\n", 0, {{3, "\x80\xe9\xff"}}},
    {"TabLeavesTheRestOfTheLine", "ab\tcd\n", 0, {{-2, ""}, {2, "cd"}}},
    {"Escape", "\x1b\n", '\n', {{-2, ""}, {0, "\n"}}},
    {"DeleteAfterLetters", "yes\x7f\n", 0, {{-2, ""}, {0, ""}}},
    {"NulByte", "a\0b\n"s, 0, {{-2, ""}, {1, "b"}}},
    {"CtrlA", "\x01\n", 0, {{-2, ""}, {0, ""}}},
    {"EndAtTheStart", "", 0, {{-10, ""}, {-10, ""}}},
    {"EndAfterLetters", "ab", 0, {{-10, "ab"}}},
    {"ConsoleReadAgainAfterCtrlZ", "ab\x1ay\n", '\n', {{-10, "ab"}, {1, "y"}}},
    {"Exactly260LeavesTheLineEnd", k260 + "\n", 0, {{260, k260}, {0, ""}}},
    {"LongLineIsReadIn260s", k260 + k40 + "\n", 0, {{260, k260}, {40, k40}}},
};

class ReadAnswerTest : public ConsoleTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ReadAnswerTest, StoresAndLeavesUnreadAsTyped) {
  type(GetParam().typed);
  std::string output{};
  for (const Call& expected : GetParam().calls) {
    std::string answer = "stale";
    int result = 0;
    output += output_of([&] { result = read_answer(answer, GetParam().default_char); });
    EXPECT_EQ(result, expected.result);
    EXPECT_EQ(answer, expected.answer);
    // A later question waits at the console again instead of meeting this end of input.
    EXPECT_FALSE(console_at_end());
  }
  EXPECT_EQ(output, "");
}

INSTANTIATE_TEST_SUITE_P(Console, ReadAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.label); });

// choose_output_name

/// The arguments of one dialogue, and what it returned and wrote.
struct Dialogue {
  std::string kind = "output menu";
  std::string proposal;
  std::string extension = ".mnu";
  std::string directory{};
  bool overwrite = false;
  std::string header = "**MAIN MENU\n";
  ChosenName chosen{};
  std::string output{};
};

class OutputNameTest : public ConsoleTest {
 protected:
  /// Runs the dialogue on `d` with `typed` as the user's answers.
  void run(Dialogue& d, std::string_view typed = "") {
    type(typed);
    d.output = output_of([&] { call(d); });
  }

  /// Runs the dialogue on each of `names`, which it takes as they are, asking nothing.
  void expect_ordinary(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      Dialogue d{.proposal = name};
      run(d);
      EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
      EXPECT_EQ(d.chosen.path, name + ".mnu");
      EXPECT_EQ(d.output, "");
    }
  }

  static void call(Dialogue& d) {
    // The dialogue's own part: every name that it settles opens.
    struct : NameOpener {
      NameOpen open(const std::string& /*path*/, bool /*is_new*/) override {
        return NameOpen::kOpened;
      }
    } opener;
    d.chosen = choose_output_name({d.kind, d.proposal, d.extension, d.directory, d.header},
                                  OverwriteRule(d.overwrite), opener);
  }

  /// Expects the dialogue to end the run with `reason` after writing `output`.
  void expect_terminated(Dialogue& d, std::string_view typed, const std::string& reason,
                         const std::string& output) {
    type(typed);
    EXPECT_EXIT(
        {
          start_capture();
          call(d);
        },
        ::testing::ExitedWithCode(kTerminatedExitCode),
        reads_as_text("\n\nbrivel: Program terminated; " + reason + "\n"));
    EXPECT_EQ(as_text(read_file(capture_path())), output);
  }
};

TEST_F(OutputNameTest, WorkedExample) {
  make("C:/MENUS/MAIN.mnu");
  Dialogue d{.proposal = "MAIN MENU", .directory = "C:\\MENUS"};
  run(d, "\nMAINMENU2\nMAIN2.TXT\n");
  EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
  EXPECT_EQ(d.chosen.path, "C:\\MENUS\\MAIN2.mnu");
  EXPECT_EQ(d.chosen.plain_name, "MAIN2.mnu");
  EXPECT_EQ(d.output, "\nOutput menu file C:\\MENUS\\MAIN.mnu exists - overwrite <n>: " +
                          replaced() + "\nEntered filename MAINMENU2 to long\n" + replaced());
}

// Without o, a file made between the existence test and the open of a new file is asked
// about, and replaced only when the user says so.
TEST_F(OutputNameTest, AFileMadeSinceTheExistenceTestIsAskedAbout) {
  struct : NameOpener {
    NameOpen open(const std::string& path, bool is_new) override {
      opens.push_back(path + (is_new ? " new" : " in place"));
      return is_new ? NameOpen::kExists : NameOpen::kOpened;
    }
    std::vector<std::string> opens;
  } opener;
  type("y\n");
  ChosenName chosen;
  const std::string output = output_of([&] {
    chosen = choose_output_name({"output menu", "SUB", ".mnu", "OUT", "**SUB\n"},
                                OverwriteRule(false), opener);
  });
  EXPECT_EQ(chosen.path, "OUT\\SUB.mnu");
  EXPECT_EQ(output, "\nOutput menu file OUT\\SUB.mnu exists - overwrite <n>: \n");
  EXPECT_EQ(opener.opens, (std::vector<std::string>{"OUT\\SUB.mnu new", "OUT\\SUB.mnu in place"}));
}

TEST_F(OutputNameTest, NewFileIsChosenSilently) {
  Dialogue d{.kind = "structure", .proposal = "MENU", .extension = ".str"};
  run(d);
  EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
  EXPECT_EQ(d.chosen.path, "MENU.str");
  EXPECT_EQ(d.chosen.plain_name, "MENU.str");
  EXPECT_EQ(d.output, "");
}

TEST_F(OutputNameTest, CutsLeaveOnePlainWord) {
  const std::pair<std::string, std::string> cases[] = {
      {"MENU.TXT", "MENU.mnu"},     {"MENU.TXT.BAK", "MENU.mnu"},
      {"  MAIN MENU", "MAIN.mnu"},  {"\t X\tY", "X.mnu"},
      {"A B.C", "A.mnu"},           {"SUB\t\n", "SUB.mnu"},
      {"ABCDEFGH", "ABCDEFGH.mnu"}, {"ABCDEFGH.IJK", "ABCDEFGH.mnu"},
  };
  for (const auto& [proposal, plain_name] : cases) {
    SCOPED_TRACE(proposal);
    Dialogue d{.proposal = proposal};
    run(d);
    EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
    EXPECT_EQ(d.chosen.plain_name, plain_name);
    EXPECT_EQ(d.output, "");
  }
}

TEST_F(OutputNameTest, DirectoryJoinsWithOneSeparator) {
  const std::pair<std::string, std::string> cases[] = {
      {"OUT", "OUT\\X.mnu"}, {"OUT\\", "OUT\\X.mnu"}, {"OUT/", "OUT/X.mnu"}, {"\\", "\\X.mnu"}};
  for (const auto& [directory, path] : cases) {
    SCOPED_TRACE(directory);
    Dialogue d{.proposal = "X", .directory = directory};
    run(d);
    EXPECT_EQ(d.chosen.path, path);
    EXPECT_EQ(d.chosen.plain_name, "X.mnu");
  }
}

TEST_F(OutputNameTest, EmptyProposalAsksNothing) {
  Dialogue d{.proposal = ""};
  run(d, "NEW\n");
  EXPECT_EQ(d.chosen.outcome, NameOutcome::kEmptyProposal);
  EXPECT_EQ(d.chosen.path, "");
  EXPECT_EQ(d.chosen.plain_name, "");
  EXPECT_EQ(d.output, "");
}

TEST_F(OutputNameTest, TooLongOnFirstPassNamesTheHeader) {
  Dialogue d{.proposal = "ABCDEFGHI MENU"};
  run(d, "NEW\n");
  EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
  EXPECT_EQ(d.chosen.path, "NEW.mnu");
  EXPECT_EQ(
      d.output,
      "\nFor menu header: **MAIN MENU\nExtracted output menu filename ABCDEFGHI is to long.\n" +
          replaced());
}

TEST_F(OutputNameTest, BothTestsFailTogetherWithOnePrompt) {
  Dialogue d{.kind = "structure",
             .proposal = "A:BCDEFGHI",
             .extension = ".str",
             .header = "menus/A:BCDEFGHI"};
  run(d, "X/YZABCDEF\nC:NEW\nOK\n");
  EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
  EXPECT_EQ(d.chosen.path, "OK.str");
  EXPECT_EQ(d.chosen.plain_name, "OK.str");
  EXPECT_EQ(d.output,
            "\nInvalid character in structure filename A:BCDEFGHI.\n"
            "\nFor menu header: menus/A:BCDEFGHIExtracted structure filename A:BCDEFGHI is to "
            "long.\n" +
                replaced() + "\nInvalid character in structure filename X/YZABCDEF.\n" +
                "\nEntered filename X/YZABCDEF to long\n" + replaced() +
                "\nInvalid character in structure filename C:NEW.\n" + replaced());
}

TEST_F(OutputNameTest, ControlCharactersAndAsterisksAreInvalidCharacters) {
  // Each would make a name that the structure file cannot give back: "\rA.mnu" reads as
  // a blank line and "**A.mnu" as a header, so the build would leave the piece out.
  for (const std::string& name : {"AB\0C"s, "\rA"s, "**A"s, "A*"s, "A\x1b"s, "A\x1f"s, "A\x7f"s}) {
    Dialogue d{.proposal = name};
    run(d, "ABC\n");
    EXPECT_EQ(d.chosen.path, "ABC.mnu");
    EXPECT_EQ(d.output, "\nInvalid character in output menu filename " + name + ".\n" + replaced());
  }
}

TEST_F(OutputNameTest, NamesThatDosAndWindowsCannotHoldAreRefused) {
  for (const std::string& name :
       {"A?"s, "A\"B"s, "<A"s, "A>"s, "A|B"s, "A=B+C"s, "[A]"s, "A,B"s, "A;B"s}) {
    Dialogue d{.proposal = name};
    run(d, "ABC\n");
    EXPECT_EQ(d.output, "\nInvalid character in output menu filename " + name + ".\n" + replaced());
  }
  // Device names in any case, after the cuts; the names next to them are ordinary.
  for (const std::string& name :
       {"CON"s, "con"s, "Prn"s, "AUX"s, "NUL.TXT"s, "CLOCK$"s, "conin$"s, "CONOUT$"s, "Com1"s,
        "COM9"s, "COM0"s, "lpt1"s, "LPT9 x"s, "lpt0"s}) {
    Dialogue d{.kind = "header", .proposal = name, .extension = ".mnh"};
    run(d, "ABC\n");
    EXPECT_EQ(d.chosen.path, "ABC.mnh");
    const std::string cut = name.substr(0, name.find_first_of(". "));
    EXPECT_EQ(d.output, "\nReserved header filename " + cut + ".\n" + replaced());
  }
  expect_ordinary({"LPT10"s, "CONX"s, "CON1"s, "NULL"s, "\xc7ON"s, "COM"s, "LPT"s, "COMA"s});
  // The first character past the controls and the blank (which ends a name) is ordinary.
  expect_ordinary({"!A"s});
}

/// The superscript digits of the code page of names, each as its bytes: found among the
/// single bytes from 128 up (an OEM code page) and the pairs of UTF-8 from C2 80 up.
std::vector<std::string> superscript_digits() {
  std::vector<std::string> digits;
  for (int byte = 128; byte < 256; ++byte) {
    for (const std::string& bytes :
         {std::string(1, static_cast<char>(byte)), "\xc2"s + static_cast<char>(byte)}) {
      if (is_superscript_digit(bytes)) digits.push_back(bytes);
    }
  }
  return digits;
}

TEST_F(OutputNameTest, PortsWithASuperscriptDigitAreReserved) {
  const std::vector<std::string> digits = superscript_digits();
  // Code page 437 has a superscript two, UTF-8 all three.
  ASSERT_FALSE(digits.empty());
  for (const std::string& digit : digits) {
    for (const std::string& port : {"COM"s, "lPt"s}) {
      Dialogue d{.proposal = port + digit};
      run(d, "ABC\n");
      EXPECT_EQ(d.output, "\nReserved output menu filename " + port + digit + ".\n" + replaced());
    }
    expect_ordinary({"CON" + digit, "COM" + digit + digit, "COM" + digit + "1"});
  }
}

TEST_F(OutputNameTest, NameEmptiedByTheCutsIsRefused) {
  Dialogue d{.kind = "header", .proposal = "   ", .extension = ".mnh"};
  run(d, ".mnh\n  \nH\n");
  EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
  EXPECT_EQ(d.chosen.path, "H.mnh");
  const std::string refusal = "\nEmpty header filename.\n" + replaced();
  EXPECT_EQ(d.output, refusal + refusal + refusal);
}

TEST_F(OutputNameTest, OverwriteQuestionNamesTheKindWithACapital) {
  const std::pair<std::string, std::string> kinds[] = {
      {"structure", "Structure"}, {"output menu", "Output menu"}, {"header", "Header"}};
  make("OUT/");
  make("OUT/MENU.x");
  for (const auto& [kind, shown] : kinds) {
    SCOPED_TRACE(kind);
    Dialogue d{.kind = kind, .proposal = "MENU", .extension = ".x", .directory = "OUT"};
    run(d, "y\n");
    EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
    EXPECT_EQ(d.output, "\n" + shown + " file OUT\\MENU.x exists - overwrite <n>: \n");
  }
}

TEST_F(OutputNameTest, OnlyAFirstYAgreesToOverwrite) {
  const std::pair<std::string, bool> answers[] = {{"y", true},   {"Y", true},  {"yes", true},
                                                  {"Yn", true},  {"n", false}, {"", false},
                                                  {" y", false}, {"x", false}};
  make("MENU.mnu");
  for (const auto& [answer, agrees] : answers) {
    SCOPED_TRACE(answer);
    Dialogue d{.proposal = "MENU"};
    run(d, answer + "\nNEW\n");
    const std::string question = "\nOutput menu file MENU.mnu exists - overwrite <n>: ";
    EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
    EXPECT_EQ(d.chosen.path, agrees ? "MENU.mnu" : "NEW.mnu");
    EXPECT_EQ(d.output, question + (agrees ? "\n" : replaced()));
  }
}

TEST_F(OutputNameTest, LaterPassesAskInTheirOwnWords) {
  make("A.str");
  make("B.str/");
  Dialogue d{.kind = "structure", .proposal = "A", .extension = ".str"};
  // A directory counts as existing as well.
  run(d, "n\nB.STR\nY\n");
  EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
  EXPECT_EQ(d.chosen.path, "B.str");
  EXPECT_EQ(d.output, "\nStructure file A.str exists - overwrite <n>: " + replaced() +
                          "\nEntered file B.str exists - overwrite <n>: \n");
}

TEST_F(OutputNameTest, OverwriteFlagAcceptsAnExistingFileAfterTheTests) {
  make("LONGNAME.mnu");
  Dialogue d{.proposal = "LONGNAMES", .overwrite = true};
  run(d, "LONGNAME\n");
  EXPECT_EQ(d.chosen.outcome, NameOutcome::kChosen);
  EXPECT_EQ(d.chosen.path, "LONGNAME.mnu");
  EXPECT_EQ(d.output,
            "\nFor menu header: **MAIN MENU\nExtracted output menu filename LONGNAMES is to "
            "long.\n" +
                replaced());
}

TEST_F(OutputNameTest, FivePassesThenNoName) {
  make("A.mnu");
  Dialogue d{.proposal = "A"};
  // The fifth typed name would be accepted, but it is never tested.
  run(d, "\nTOOLONGNAME\nB:\n  \nC:D\nOK.TXT\n");
  EXPECT_EQ(d.chosen.outcome, NameOutcome::kNoAcceptableName);
  EXPECT_EQ(d.chosen.path, "");
  EXPECT_EQ(d.output, "\nOutput menu file A.mnu exists - overwrite <n>: " + replaced() +
                          "\nEntered filename TOOLONGNAME to long\n" + replaced() +
                          "\nInvalid character in output menu filename B:.\n" + replaced() +
                          "\nEmpty output menu filename.\n" + replaced() +
                          "\nInvalid character in output menu filename C:D.\n" + replaced());
}

// The run ends through the dialogue.

TEST_F(OutputNameTest, EmptyReplacementCancelsTheRun) {
  Dialogue d{.proposal = "ABCDEFGHI"};
  expect_terminated(d, "\n", "Cancelled by user.",
                    "\nFor menu header: **MAIN MENU\nExtracted output menu filename ABCDEFGHI "
                    "is to long.\n" +
                        std::string(kReplacementPrompt));
}

TEST_F(OutputNameTest, FifthAnswerIsStillRead) {
  Dialogue d{.proposal = "A:"};
  const std::string refused = "\nInvalid character in output menu filename A:.\n";
  expect_terminated(d, "A:\nA:\nA:\nA:\n\n", "Cancelled by user.",
                    refused + replaced() + refused + replaced() + refused + replaced() + refused +
                        replaced() + refused + std::string(kReplacementPrompt));
}

TEST_F(OutputNameTest, InvalidAnswersEndTheRun) {
  make("MENU.mnu");
  const std::string question = "\nOutput menu file MENU.mnu exists - overwrite <n>: ";
  const std::pair<std::string, std::string> cases[] = {
      {"\ty\n", question},
      {"", question},
      {"n\nNE\tW\n", question + std::string(kReplacementPrompt)},
      {"n\nNEW", question + std::string(kReplacementPrompt)},
  };
  for (const auto& [typed, output] : cases) {
    SCOPED_TRACE(typed);
    Dialogue d{.proposal = "MENU"};
    expect_terminated(d, typed, "Invalid character entered.", output);
  }
}

TEST_F(ConsoleTest, TerminateRunClosesOpenFiles) {
  TextWriter file;
  ASSERT_TRUE(file.open("OPEN.TXT"));
  ASSERT_TRUE(file.write("kept\n"));
  EXPECT_EXIT(terminate_run("Some reason."), ::testing::ExitedWithCode(kTerminatedExitCode),
              reads_as_text("\n\nbrivel: Program terminated; Some reason.\n"));
  EXPECT_EQ(read_file("OPEN.TXT"), "kept\r\n");
  file.close();
}

}  // namespace
}  // namespace brivel
