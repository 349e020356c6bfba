// Tests of the structure and menu readers on real files. Each case writes its bytes to a
// file in a scratch directory, opens it as a DOS text file and calls one reader until the
// end of the file, recording every result with the line buffer as the call left it.
#include "readers/readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_file.h"

namespace brivel {
namespace {

using std::string_literals::operator""s;

/// One reader call: its result and the line buffer after it.
struct Step {
  ReaderResult result;
  std::string line;
  bool operator==(const Step&) const = default;
};

void PrintTo(const Step& step, std::ostream* out) {
  *out << "{" << step.result << ", " << ::testing::PrintToString(step.line) << "}";
}

/// A file's bytes and every call's step until the end of the file.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

using Reader = ReaderResult (*)(TextReader&, std::string&);

/// What the line buffer holds before the first call.
const std::string kBefore = "before";

/// `count` characters of a repeating alphabet, so that a misplaced cut shows.
std::string pattern(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

/// Comment lines "; comment 1\n" to "; comment `count`\n".
std::string comments(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "; comment " + std::to_string(i) + "\n";
  return text;
}

/// `count` lines whose first byte is NUL, each with more text after it.
std::string nul_lines(int count) { return repeat("\0***\n"s, count); }

/// `text` without its last character.
std::string chopped(std::string text) {
  text.pop_back();
  return text;
}

class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    directory_ =
        std::filesystem::temp_directory_path() / ("brivel_readers_" + std::string(test->name()) +
                                                  "_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory_);
  }

  void TearDown() override { std::filesystem::remove_all(directory_); }

  /// Writes `bytes` as they are to a new file in the scratch directory; returns its path.
  std::string write_file(const std::string& bytes) {
    const std::filesystem::path path = directory_ / ("file" + std::to_string(files_++));
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
    return path.string();
  }

  /// Calls `reader` on a file of `bytes` until it returns -3, and checks that a further
  /// call returns -3 again and leaves the buffer alone.
  std::vector<Step> read_all(Reader reader, const std::string& bytes) {
    TextReader file;
    EXPECT_TRUE(file.open(write_file(bytes)));
    std::vector<Step> steps;
    std::string line = kBefore;
    // The bound only stops a reader that never reaches the end.
    while (steps.size() <= bytes.size() + 1) {
      steps.push_back({reader(file, line), line});
      if (steps.back().result == kEndOfFile) break;
    }
    EXPECT_EQ((Step{reader(file, line), line}), steps.back()) << "a call after the end";
    EXPECT_TRUE(file.close());
    return steps;
  }

  void expect_cases(Reader reader, const std::vector<Case>& cases) {
    for (const Case& each : cases) {
      SCOPED_TRACE(each.name);
      EXPECT_EQ(read_all(reader, each.bytes), each.steps);
    }
  }

 private:
  std::filesystem::path directory_;
  int files_ = 0;
};

// "\032" is a Ctrl-Z, which ends a text file wherever it stands.
TEST_F(ReadersTest, StructureLineKinds) {
  const std::vector<Case> cases = {
      {"empty file", "", {{-3, kBefore}}},
      {"indented name", "    NAME.mnu\n", {{8, "NAME.mnu"}, {-3, "NAME.mnu"}}},
      {"name and more words", "SUBA.mnu  more\twords\n", {{8, "SUBA.mnu"}, {-3, "SUBA.mnu"}}},
      {"name cut at a tab", "A\tB\n", {{1, "A"}, {-3, "A"}}},
      {"main header with title", "*** Main title\n", {{-1, "***"}, {-3, "***"}}},
      {"four asterisks", "****Four more\n", {{-1, "****Four"}, {-3, "****Four"}}},
      {"one asterisk is a name", "*single\n", {{7, "*single"}, {-3, "*single"}}},
      {"tab-indented submenu", "\t**Sub menu\n", {{-2, "**Sub"}, {-3, "**Sub"}}},
      {"blank before main header", "  *** X\n", {{-1, "***"}, {-3, "***"}}},
      {"comment skipped", "; Header file - M.mnh\nN\n", {{1, "N"}, {-3, "N"}}},
      {"comment last stays as read", "N\n; last\n", {{1, "N"}, {-3, "; last\n"}}},
      {"comment without line end", "N\n;last", {{1, "N"}, {-3, ";last"}}},
      {"indented semicolon is a name", "  ;word rest\n", {{5, ";word"}, {-3, ";word"}}},
      {"semicolon inside a name", "NAME;x.mnu\n", {{10, "NAME;x.mnu"}, {-3, "NAME;x.mnu"}}},
      {"blank lines skipped", "\n \t \r\nN\n\n", {{1, "N"}, {-3, ""}}},
      {"CR first after indentation", "  \rX\nN\n  \rY\n", {{1, "N"}, {-3, "\rY"}}},
      {"line end LF first, then CR", "A\r\nB\r\r\n", {{1, "A"}, {1, "B"}, {-3, "B"}}},
      {"lone CR inside a name", "A\rB\n", {{3, "A\rB"}, {-3, "A\rB"}}},
      {"NUL first reads as empty", "\0NAME\nN\n"s, {{1, "N"}, {-3, "N"}}},
      {"NUL-first last line", "N\n\0X\n"s, {{1, "N"}, {-3, ""}}},
      {"NUL inside a name is kept", "AB\0CD rest\n"s, {{5, "AB\0CD"s}, {-3, "AB\0CD"s}}},
      {"NUL after indentation is kept", "  \0X\n"s, {{2, "\0X"s}, {-3, "\0X"s}}},
      {"last line without line end", "A\nNAME", {{1, "A"}, {4, "NAME"}, {-3, "NAME"}}},
      {"Ctrl-Z mid-line", "NAME\032MORE\nNEXT\n", {{4, "NAME"}, {-3, "NAME"}}},
      {"Ctrl-Z first in a line", "A\n\032B\n", {{1, "A"}, {-3, "A"}}},
  };
  expect_cases(read_structure_line, cases);
}

TEST_F(ReadersTest, StructureLongLines) {
  const std::string p600 = pattern(600);
  const std::string p511 = p600.substr(0, 511);
  const std::vector<Case> cases = {
      {"510", pattern(510) + "\n", {{510, pattern(510)}, {-3, pattern(510)}}},
      // The line feed arrives alone with the next read and is a blank line.
      {"511", p511 + "\n", {{511, p511}, {-3, ""}}},
      {"512", pattern(512) + "\n", {{511, p511}, {1, "r"}, {-3, "r"}}},
      {"600", p600 + "\n", {{511, p511}, {89, p600.substr(511)}, {-3, p600.substr(511)}}},
      {"600 then a name",
       p600 + "\nN\n",
       {{511, p511}, {89, p600.substr(511)}, {1, "N"}, {-3, "N"}}},
      // Only a line of the file that begins with NUL reads as empty, never a read that
      // continues a long one.
      {"NUL first in a continued read",
       p511 + "\0N rest\n"s,
       {{511, p511}, {2, "\0N"s}, {-3, "\0N"s}}},
  };
  expect_cases(read_structure_line, cases);
}

// The budget covers every line read in one call; the end-of-file indicator alone tells
// -3 from -4 when it is spent.
TEST_F(ReadersTest, StructureReadBudget) {
  const Step at_49 = {-4, "; comment 49\n"};
  const std::vector<Case> cases = {
      {"48 skipped, then a name", comments(48) + "N\n", {{1, "N"}, {-3, "N"}}},
      {"49 skipped, then a name", comments(49) + "N\n", {at_49, {1, "N"}, {-3, "N"}}},
      {"49th skipped is last, with LF", comments(49), {at_49, {-3, "; comment 49\n"}}},
      {"49th skipped is last, no LF", chopped(comments(49)), {{-3, "; comment 49"}}},
      {"49 blank lines, then a name", repeat(" \t\n", 49) + "N\n", {{-4, ""}, {1, "N"}, {-3, "N"}}},
      {"49 NUL-first lines", nul_lines(49) + "N\n", {{-4, ""}, {1, "N"}, {-3, "N"}}},
      {"98 skipped, then a name",
       comments(98) + "N\n",
       {at_49, {-4, "; comment 98\n"}, {1, "N"}, {-3, "N"}}},
  };
  expect_cases(read_structure_line, cases);
}

// Lines without headers, which both menu readers hand over alike.
const std::vector<Case>& plain_menu_cases() {
  static const std::string p600 = pattern(600);
  static const std::string p511 = p600.substr(0, 511);
  static const std::vector<Case> cases = {
      {"empty file", "", {{-3, kBefore}}},
      {"blank line", "\n", {{1, "\n"}, {-3, "\n"}}},
      {"semicolon is text", "; x\n", {{4, "; x\n"}, {-3, "; x\n"}}},
      {"CR LF and lone CR", "a\r\nb\rc\n", {{2, "a\n"}, {4, "b\rc\n"}, {-3, "b\rc\n"}}},
      {"NUL first skipped", "\0x\ntext\n"s, {{5, "text\n"}, {-3, "text\n"}}},
      {"NUL-first last line", "text\n\0x\n"s, {{5, "text\n"}, {-3, ""}}},
      {"NUL inside is kept", "a\0 b\n"s, {{5, "a\0 b\n"s}, {-3, "a\0 b\n"s}}},
      {"last line without line end", "a\nlast", {{2, "a\n"}, {4, "last"}, {-3, "last"}}},
      {"Ctrl-Z mid-line", "ab\032cd\n", {{2, "ab"}, {-3, "ab"}}},
      {"510", pattern(510) + "\n", {{511, pattern(510) + "\n"}, {-3, pattern(510) + "\n"}}},
      {"511", p511 + "\n", {{511, p511}, {1, "\n"}, {-3, "\n"}}},
      {"512", pattern(512) + "\n", {{511, p511}, {2, "r\n"}, {-3, "r\n"}}},
      {"600",
       p600 + "\n",
       {{511, p511}, {90, p600.substr(511) + "\n"}, {-3, p600.substr(511) + "\n"}}},
      // A read that continues a long line is never empty, whatever its first byte; a line
      // of the file that begins with NUL after a long one still is.
      {"NUL first in a continued read",
       p511 + "\0x\n"s,
       {{511, p511}, {3, "\0x\n"s}, {-3, "\0x\n"s}}},
      {"NUL and line end as a continued read",
       p511 + "\0\n"s,
       {{511, p511}, {2, "\0\n"s}, {-3, "\0\n"s}}},
      {"NUL first in the third read",
       pattern(1022) + "\0y\n"s,
       {{511, p511}, {511, pattern(1022).substr(511)}, {3, "\0y\n"s}, {-3, "\0y\n"s}}},
      {"NUL-first long line",
       "\0"s + p600.substr(1) + "\n",
       {{90, p600.substr(511) + "\n"}, {-3, p600.substr(511) + "\n"}}},
      {"NUL-first line after a long line",
       p600 + "\n\0x\nt\n"s,
       {{511, p511}, {90, p600.substr(511) + "\n"}, {2, "t\n"}, {-3, "t\n"}}},
      {"NUL-first line after a line end read alone",
       p511 + "\n\0x\n"s,
       {{511, p511}, {1, "\n"}, {-3, ""}}},
      {"48 NUL-first, then text", nul_lines(48) + "t\n", {{2, "t\n"}, {-3, "t\n"}}},
      {"49 NUL-first, then text", nul_lines(49) + "t\n", {{-4, ""}, {2, "t\n"}, {-3, "t\n"}}},
      {"49th NUL-first is last, with LF", nul_lines(49), {{-4, ""}, {-3, ""}}},
      {"49th NUL-first is last, no LF", chopped(nul_lines(49)), {{-3, ""}}},
  };
  return cases;
}

TEST_F(ReadersTest, MenuPlainLines) { expect_cases(read_menu_line, plain_menu_cases()); }

TEST_F(ReadersTest, RawPlainLines) { expect_cases(read_raw_line, plain_menu_cases()); }

TEST_F(ReadersTest, MenuHeaders) {
  const std::string p511 = pattern(511);
  const std::vector<Case> cases = {
      {"headers handed over whole",
       "*** Main\n** Sub\ntext\n",
       {{-1, "*** Main\n"}, {-2, "** Sub\n"}, {5, "text\n"}, {-3, "text\n"}}},
      {"four asterisks", "****\n", {{-1, "****\n"}, {-3, "****\n"}}},
      {"bare two asterisks, no LF", "**", {{-2, "**"}, {-3, "**"}}},
      {"one asterisk", "*x\n", {{3, "*x\n"}, {-3, "*x\n"}}},
      {"blank before asterisks", " ***x\n", {{6, " ***x\n"}, {-3, " ***x\n"}}},
      {"tab before asterisks", "\t**x\n", {{5, "\t**x\n"}, {-3, "\t**x\n"}}},
      {"NUL after asterisks", "**\0x\n"s, {{-2, "**\0x\n"s}, {-3, "**\0x\n"s}}},
      {"second piece tested alone", p511 + "***x\n", {{511, p511}, {-1, "***x\n"}, {-3, "***x\n"}}},
  };
  expect_cases(read_menu_line, cases);
}

TEST_F(ReadersTest, RawHandsOverHeadersAsLines) {
  const std::vector<Case> cases = {
      {"headers", "*** Main\n** Sub\n", {{9, "*** Main\n"}, {7, "** Sub\n"}, {-3, "** Sub\n"}}},
  };
  expect_cases(read_raw_line, cases);
}

/// The lines that `steps` handed over, one after another.
std::string joined(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& step : steps) {
    if (step.result > 0) text += step.line;
  }
  return text;
}

TEST_F(ReadersTest, RawPiecesJoinToTheLine) {
  const std::string line = pattern(1500) + "\n";
  EXPECT_EQ(joined(read_all(read_raw_line, line + line)), line + line);
}

/// `bytes` with every CR LF pair turned into LF.
std::string as_read(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  }
  return text;
}

/// The lines of `text`, each through its LF.
std::vector<Step> lines_of(const std::string& text) {
  std::vector<Step> steps;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = text.find('\n', begin) + 1;
    steps.push_back({static_cast<ReaderResult>(end - begin), text.substr(begin, end - begin)});
    begin = end;
  }
  steps.push_back({-3, steps.back().line});
  return steps;
}

// The file is read in blocks of 64 KiB; 655 lines of 100 bytes put the next line's first
// character at offset 65500, 36 bytes before the first block ends.
TEST_F(ReadersTest, LinesAcrossTheBlockEnd) {
  const std::string filler = repeat(std::string(98, 'y') + "\r\n", 655);
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"LF ends the block", std::string(34, 'z') + "\r\n"},
      {"CR ends the block, LF starts the next", std::string(35, 'z') + "\r\n"},
      {"lone CR ends the block", std::string(35, 'z') + "\rX\r\n"},
      {"CR LF starts the next block", std::string(36, 'z') + "\r\n"},
      {"line runs over the block end", pattern(300) + "\r\n"},
      {"600 characters over the block end", pattern(600) + "\r\n"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string bytes = filler + each.line + "NEXT\r\n";
    const std::vector<Step> steps = read_all(read_raw_line, bytes);
    EXPECT_EQ(joined(steps), as_read(bytes));
    if (each.line.size() < kReadLimit) {
      EXPECT_EQ(steps, lines_of(as_read(bytes)));
    }
  }
}

/// How a file reads: the text handed over, the step of each call that handed text over
/// (by the length of text handed over until then; a bulk run's result is 0), the read
/// failures and the end, the line buffer at the end and the number of bulk runs.
struct Reading {
  std::string text;
  std::map<std::size_t, Step> step_at;
  std::vector<Step> ends;
  int runs = 0;
};

/// True when `lines` are whole lines and, with `lone_line_feeds` cleared, each ends with
/// CR LF.
bool whole_lines(const RawLines& lines) {
  for (std::size_t lf = lines.text.find('\n'); lf != std::string_view::npos;
       lf = lines.text.find('\n', lf + 1)) {
    if (!lines.lone_line_feeds && (lf == 0 || lines.text[lf - 1] != '\r')) return false;
  }
  return lines.text.ends_with('\n');
}

/// A reader of whole lines in bulk and the reader of single lines that it stands for.
struct BulkReader {
  RawLines (*bulk)(TextReader&, std::string&);
  Reader single;
};
constexpr BulkReader kRawLines = {read_raw_lines, read_raw_line};
constexpr BulkReader kMenuLines = {read_menu_lines, read_menu_line};

class BulkReadTest : public ReadersTest {
 protected:
  /// Reads `bytes` as the build and the split copy a file: where a line begins, the lines
  /// that come in bulk (as stored, each checked to be whole lines), otherwise what the single
  /// line reader hands over; with `bulk` cleared, the single line reader alone.
  Reading read(const BulkReader& reader, const std::string& bytes, bool bulk) {
    TextReader file;
    EXPECT_TRUE(file.open(write_file(bytes)));
    Reading reading;
    std::string line = kBefore;
    bool at_line_start = true;
    for (std::size_t calls = 0; calls <= 2 * bytes.size() + 2; ++calls) {
      const RawLines lines = bulk && at_line_start ? reader.bulk(file, line) : RawLines{};
      if (!lines.text.empty()) {
        EXPECT_TRUE(whole_lines(lines)) << ::testing::PrintToString(std::string(lines.text));
        reading.text += as_read(std::string(lines.text));
        reading.step_at[reading.text.size()] = {0, line};
        ++reading.runs;
        continue;
      }
      const ReaderResult result = reader.single(file, line);
      at_line_start = result != kReadFailure && line.ends_with('\n');
      if (result == kEndOfFile || result == kReadFailure) {
        reading.ends.push_back({result, line});
        if (result == kEndOfFile) break;
        continue;
      }
      reading.text += line;
      reading.step_at[reading.text.size()] = {result, line};
    }
    EXPECT_TRUE(file.close());
    return reading;
  }

  /// Reading in bulk gives what reading line by line gives: the same text, the same
  /// failures and end, the same steps where single lines are read (every header among
  /// them), and wherever a bulk run ends, the line buffer that the line reads left.
  void expect_bulk_as_line_by_line(const BulkReader& reader, const std::string& bytes) {
    const Reading by_line = read(reader, bytes, false);
    const Reading in_bulk = read(reader, bytes, true);
    EXPECT_EQ(in_bulk.text, by_line.text);
    EXPECT_EQ(in_bulk.ends, by_line.ends);
    for (const auto& [offset, step] : in_bulk.step_at) {
      const Step& single = by_line.step_at.at(offset);
      const Step expected = step.result == 0 ? Step{0, single.line} : single;
      EXPECT_EQ(step, expected) << "after " << offset;
    }
    // A header never comes in bulk.
    for (const auto& [offset, step] : by_line.step_at) {
      if (step.result < 0) {
        EXPECT_EQ(in_bulk.step_at.at(offset), step) << "after " << offset;
      }
    }
  }
};

TEST_F(BulkReadTest, BulkReadingGivesWhatLineReadsGive) {
  const std::string p511 = pattern(511);
  std::vector<std::string> texts = {"*** Main\n** Sub\ntext\n", "a\n****\nb\n**",
                                    "a\n*x\n*\n x**y\nz\n", "a\n" + p511 + "***x\nb\n",
                                    "a\n" + p511.substr(1) + "*\n*b\n"};
  for (const Case& each : plain_menu_cases()) texts.push_back(each.bytes);
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 40)));
    // The lines as they are, with CR LF ends, and with both kinds of line end in turn.
    std::string dos;
    std::string mixed;
    for (char c : text) {
      dos += c == '\n' ? "\r\n"s : std::string(1, c);
      mixed += c == '\n' && mixed.size() % 2 == 0 ? "\r\n"s : std::string(1, c);
    }
    for (const std::string& bytes : {text, dos, mixed}) {
      expect_bulk_as_line_by_line(kRawLines, bytes);
      expect_bulk_as_line_by_line(kMenuLines, bytes);
    }
  }
}

TEST_F(BulkReadTest, BulkReadingAcrossTheBlockEnd) {
  for (const std::string& filler :
       {repeat(std::string(98, 'y') + "\r\n", 655), repeat(std::string(99, 'y') + "\n", 655)}) {
    for (const std::string& line :
         {std::string(34, 'z') + "\r\n", std::string(35, 'z') + "\r\n", std::string(35, 'z') + "\n",
          std::string(35, 'z') + "\rX\r\n", std::string(36, 'z') + "\r\n", pattern(600) + "\r\n",
          "\0z\r\n"s + std::string(40, 'z') + "\r\n"}) {
      SCOPED_TRACE(::testing::PrintToString(line));
      const std::string bytes = filler + line + repeat("next\r\n", 2000);
      for (const BulkReader& reader : {kRawLines, kMenuLines}) {
        expect_bulk_as_line_by_line(reader, bytes);
        EXPECT_LT(read(reader, bytes, true).runs, 10) << "the lines come in bulk";
      }
    }
  }
}

TEST_F(BulkReadTest, ARunEndsBeforeALineThatNeedsMore) {
  const std::string p600 = pattern(600);
  const struct {
    const char* name;
    std::string bytes;
    std::string run;
    std::string line;
  } cases[] = {
      {"CR LF lines to the end", "a\r\nb\r\n", "a\r\nb\r\n", "b\n"},
      {"LF lines to the end", "a\nb\n", "a\nb\n", "b\n"},
      {"a CR LF line after LF lines", "a\nb\n\r\nc\n", "a\nb\n\r\nc\n", "c\n"},
      {"an LF line after CR LF lines", "a\r\nb\nc\r\n", "a\r\nb\nc\r\n", "c\n"},
      {"a long line after LF lines", "a\n" + p600 + "\r\n", "a\n" + p600 + "\r\n",
       p600.substr(511) + "\n"},
      {"a CR before a CR LF", "a\r\r\n", "a\r\r\n", "a\r\n"},
      {"a line that begins with NUL", "a\r\n\0b\r\n"s, "a\r\n", "a\n"},
      {"a NUL inside a line", "a\r\nb\0c\r\nd\r\n"s, "a\r\nb\0c\r\nd\r\n"s, "d\n"},
      {"a NUL first in a continued read", "a\r\n" + pattern(511) + "\0b\r\n"s,
       "a\r\n" + pattern(511) + "\0b\r\n"s, "\0b\n"s},
      {"a last line without line end", "a\r\npartial", "a\r\n", "a\n"},
      {"a Ctrl-Z", "a\r\nb\032c\r\n", "a\r\n", "a\n"},
      {"a long line comes whole", p600 + "\r\nx\r\n", p600 + "\r\nx\r\n", "x\n"},
      {"the last piece of a long line", p600 + "\r\n", p600 + "\r\n", p600.substr(511) + "\n"},
      {"511 characters and CR LF", pattern(511) + "\r\n", pattern(511) + "\r\n", "\n"},
      {"NUL first", "\0x\r\n"s, "", kBefore},
      {"no line end", "text", "", kBefore},
      {"empty file", "", "", kBefore},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    TextReader file;
    ASSERT_TRUE(file.open(write_file(each.bytes)));
    std::string line = kBefore;
    EXPECT_EQ(read_raw_lines(file, line).text, each.run);
    EXPECT_EQ(line, each.line);
  }
}

TEST_F(BulkReadTest, AMenuRunEndsBeforeAHeader) {
  const std::string p511 = pattern(511);
  const struct {
    const char* name;
    std::string bytes;
    std::string raw_run;
    std::string menu_run;
  } cases[] = {
      {"a submenu header", "a\r\n** Sub\r\nb\r\n", "a\r\n** Sub\r\nb\r\n", "a\r\n"},
      {"a main menu header", "a\n*** Main\n", "a\n*** Main\n", "a\n"},
      {"a header first", "** Sub\r\nb\r\n", "** Sub\r\nb\r\n", ""},
      {"two asterisks inside a line", "a\r\nx ** y\r\n", "a\r\nx ** y\r\n", "a\r\n"},
      {"a piece that reads as a header", "a\r\n" + p511 + "**x\r\n", "a\r\n" + p511 + "**x\r\n",
       "a\r\n"},
      {"single asterisks", "*a\r\n* *\r\n", "*a\r\n* *\r\n", "*a\r\n* *\r\n"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    for (const auto& [reader, run] :
         {std::pair{kRawLines, each.raw_run}, std::pair{kMenuLines, each.menu_run}}) {
      TextReader file;
      ASSERT_TRUE(file.open(write_file(each.bytes)));
      std::string line;
      EXPECT_EQ(reader.bulk(file, line).text, run);
    }
  }
}

// The search for what ends a run goes by stretches and by pieces of them: a stop is
// found at every place in and past the first stretches.
TEST_F(BulkReadTest, AStopIsFoundWhereverItStands) {
  for (std::size_t place = 1; place <= 2200; ++place) {
    // LF lines of `place` bytes in all, then a header and a line that begins with NUL.
    std::string lines;
    while (place - lines.size() > 100) lines += std::string(99, 'y') + "\n";
    lines += std::string(place - lines.size() - 1, 'y') + "\n";
    TextReader file;
    ASSERT_TRUE(file.open(write_file(lines + "** Sub\n\0z\n"s)));
    std::string line;
    ASSERT_EQ(read_menu_lines(file, line).text, lines) << "a header after " << place;
    ASSERT_TRUE(file.open(write_file(lines + "\0z\n"s)));
    ASSERT_EQ(read_raw_lines(file, line).text, lines) << "a NUL after " << place;
    // A NUL that no line begins with is an ordinary byte.
    ASSERT_TRUE(file.open(write_file(lines + "y\0z\n"s)));
    ASSERT_EQ(read_raw_lines(file, line).text, lines + "y\0z\n"s) << "a NUL inside after " << place;
  }
}

class LineCopyTest : public ReadersTest {
 protected:
  /// What one copy of a file wrote and how it ended.
  struct Copied {
    std::string bytes;
    CopyEnd end;
    std::string line;
    bool at_line_start;
  };

  /// Copies a file of `bytes` once with `until` and `lead` into a new file.
  Copied copy(const std::string& bytes, CopyUntil until, std::string_view lead = {}) {
    return copy_by(bytes, [&](TextReader& source, std::string& line, TextWriter& output) {
      LineCopy line_copy(source, line, until);
      const CopyEnd end = line_copy.copy_to(output, lead);
      return std::pair(end, line_copy.at_line_start());
    });
  }

  /// Copies a file of `bytes` as the line path alone would: each line that read_raw_line
  /// hands over written with write_line, `lead` before the first.
  Copied copy_line_by_line(const std::string& bytes, std::string_view lead) {
    return copy_by(bytes, [&](TextReader& source, std::string& line, TextWriter& output) {
      CopyEnd end;
      bool at_line_start = true;
      ReaderResult result = 0;
      while ((result = read_raw_line(source, line)) > 0) {
        if (!end.copied && !lead.empty()) EXPECT_TRUE(output.write(lead));
        end.copied = true;
        EXPECT_TRUE(output.write_line(line));
        at_line_start = line.ends_with('\n');
      }
      end.stop = result == kEndOfFile ? CopyStop::kEndOfFile : CopyStop::kReadFailure;
      return std::pair(end, at_line_start);
    });
  }

  /// Copies a file of `bytes` into a new file by `copy_lines`, which tells how the copy
  /// ended and whether it stands where a line begins.
  template <class CopyLines>
  Copied copy_by(const std::string& bytes, CopyLines copy_lines) {
    TextReader source;
    EXPECT_TRUE(source.open(write_file(bytes)));
    const std::string output_path = write_file("");
    TextWriter output;
    EXPECT_TRUE(output.open(output_path));
    std::string line = kBefore;
    const auto [end, at_line_start] = copy_lines(source, line, output);
    EXPECT_TRUE(output.close());
    return {bytes_of(output_path), end, line, at_line_start};
  }

  /// The bytes of the file at `path`.
  static std::string bytes_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
};

TEST_F(LineCopyTest, CopiesUntilTheEndOrAHeader) {
  const std::string p511 = pattern(511);
  const struct {
    const char* name;
    std::string bytes;
    CopyUntil until;
    std::string lead;
    std::string written;
    CopyStop stop;
    ReaderResult header;
  } cases[] = {
      {"LF lines", "a\nb\n", CopyUntil::kEndOfFile, "", "a\r\nb\r\n", CopyStop::kEndOfFile, 0},
      {"mixed line ends", "a\r\nb\nc\r\n", CopyUntil::kEndOfFile, "", "a\r\nb\r\nc\r\n",
       CopyStop::kEndOfFile, 0},
      {"the lead before the first line", "a\n", CopyUntil::kEndOfFile, "\n", "\r\na\r\n",
       CopyStop::kEndOfFile, 0},
      {"no lead for an empty file", "", CopyUntil::kEndOfFile, "\n", "", CopyStop::kEndOfFile, 0},
      {"no lead for lines that read as empty", "\0x\n\0y\n"s, CopyUntil::kEndOfFile, "\n", "",
       CopyStop::kEndOfFile, 0},
      {"a last line without line end", "a\nb", CopyUntil::kEndOfFile, "", "a\r\nb",
       CopyStop::kEndOfFile, 0},
      {"headers are lines to the end", "a\n** S\n*** M\n", CopyUntil::kEndOfFile, "",
       "a\r\n** S\r\n*** M\r\n", CopyStop::kEndOfFile, 0},
      {"a submenu header stops", "a\r\n** S\r\nb\r\n", CopyUntil::kHeader, "", "a\r\n",
       CopyStop::kHeader, kSubmenuHeader},
      {"a main menu header first", "*** M\nb\n", CopyUntil::kHeader, "\n", "", CopyStop::kHeader,
       kMainMenuHeader},
      {"a piece of a long line that reads as a header", "a\n" + p511 + "**x\n", CopyUntil::kHeader,
       "", "a\r\n" + p511, CopyStop::kHeader, kSubmenuHeader},
      {"a continued read that begins with NUL", "a\n" + p511 + "\0x\n\0y\n"s, CopyUntil::kHeader,
       "", "a\r\n" + p511 + "\0x\r\n"s, CopyStop::kEndOfFile, 0},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const Copied copied = copy(each.bytes, each.until, each.lead);
    EXPECT_EQ(copied.bytes, each.written);
    EXPECT_EQ(copied.end.stop, each.stop);
    EXPECT_EQ(copied.end.header, each.header);
    EXPECT_EQ(copied.end.copied, each.written.size() > each.lead.size());
    // Whether the copy stopped at the end or at a header, it stands where the last line read
    // left it: at a line start, unless that line had no line end.
    EXPECT_EQ(copied.at_line_start, each.bytes.empty() || each.bytes.ends_with('\n'));
  }
}

/// Whole CR LF lines of at most 100 bytes, `size` bytes (at least 2) in all.
std::string crlf_lines(std::size_t size) {
  std::string text;
  while (size - text.size() > 100) text += pattern(98) + "\r\n";
  const std::size_t rest = size - text.size();
  // A rest of 1 takes a byte of the line before it.
  if (rest == 1) text.erase(text.size() - 3, 1);
  return text + pattern(size - text.size() - 2) + "\r\n";
}

TEST_F(LineCopyTest, ACopyToTheEndGivesWhatTheLinePathGives) {
  // The reader's block on the hosts that run these tests: a read delivers at most that.
  const std::size_t block = 64 * 1024;
  const std::string lines = crlf_lines(300 * 1024);
  const struct {
    const char* name;
    std::string bytes;
    std::string lead;
  } cases[] = {
      {"lines across reads and the output's blocks", lines, ""},
      {"a CR LF across the end of a read", crlf_lines(block - 11) + pattern(10) + "\r\n" + lines,
       ""},
      {"a lone CR at the end of a read", crlf_lines(block - 11) + pattern(10) + "\rx\r\n" + lines,
       ""},
      {"a NUL line right after a read", crlf_lines(block) + "\0nul\r\n"s + lines, ""},
      {"a NUL inside lines", "a\0b\r\n\0\0\r\n"s + lines, ""},
      {"NUL lines first", repeat("\0x\r\n"s, 60) + lines, "\n"},
      {"a Ctrl-Z in a line", lines + "ab\032cd\r\n", ""},
      {"a Ctrl-Z right after a read", crlf_lines(block) + "\032" + lines, ""},
      {"a line longer than a read", pattern(70000) + "\r\n" + lines, ""},
      {"a line of three reads' limits", pattern(1533) + "\r\n" + lines, ""},
      {"lone LFs", repeat(pattern(50) + "\n", 5000), ""},
      {"mixed line ends", repeat("a\r\nb\n\n", 30000), ""},
      {"a last line without line end", lines + "end", ""},
      {"a CR that ends the file", lines + "x\r", ""},
      {"a lead before the lines", lines, "\n"},
      {"an empty file with a lead", "", "\n"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const Copied copied = copy(each.bytes, CopyUntil::kEndOfFile, each.lead);
    const Copied expected = copy_line_by_line(each.bytes, each.lead);
    EXPECT_TRUE(copied.bytes == expected.bytes) << "the bytes differ";
    EXPECT_EQ(copied.end.stop, expected.end.stop);
    EXPECT_EQ(copied.end.copied, expected.end.copied);
    EXPECT_EQ(copied.line, expected.line);
    EXPECT_EQ(copied.at_line_start, expected.at_line_start);
  }
}

TEST_F(LineCopyTest, TakesUpAgainAfterAHeader) {
  TextReader source;
  ASSERT_TRUE(source.open(write_file("a\n** S\nb\n** T\n")));
  TextWriter output;
  const std::string output_path = write_file("");
  ASSERT_TRUE(output.open(output_path));
  std::string line;
  LineCopy copy(source, line, CopyUntil::kHeader);
  std::vector<std::string> headers;
  while (copy.copy_to(output).stop == CopyStop::kHeader) headers.push_back(line);
  EXPECT_EQ(headers, (std::vector<std::string>{"** S\n", "** T\n"}));
  EXPECT_TRUE(output.close());
  EXPECT_EQ(bytes_of(output_path), "a\r\nb\r\n");
}

TEST_F(LineCopyTest, AFailedWriteStopsTheCopy) {
  TextReader source;
  // More than one block, so that a write reaches the device.
  ASSERT_TRUE(source.open(write_file(repeat(pattern(99) + "\n", 2000))));
  TextWriter output;
  if (!output.open("/dev/full")) GTEST_SKIP() << "no /dev/full to fail a write";
  std::string line;
  LineCopy copy(source, line, CopyUntil::kEndOfFile);
  EXPECT_EQ(copy.copy_to(output).stop, CopyStop::kWriteFailure);
  EXPECT_FALSE(output.close());
}

// Reading /proc/self/mem from its start fails: no page is mapped at address 0.
TEST_F(ReadersTest, FailedReadGivesReadFailure) {
  for (const Reader reader : {read_structure_line, read_menu_line, read_raw_line}) {
    TextReader file;
    if (!file.open("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem to fail a read";
    std::string line = kBefore;
    EXPECT_EQ(reader(file, line), kReadFailure);
    EXPECT_EQ(line, kBefore);
    EXPECT_TRUE(file.failed());
  }
}

}  // namespace
}  // namespace brivel
