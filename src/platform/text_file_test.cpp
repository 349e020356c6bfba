// DOS text files on real files in a scratch directory: the text-mode translation both
// ways, line reads at their limit and across block boundaries, the end-of-file
// indicator, rewinding, the registry of open files and the identity test.

#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace brivel {
namespace {

namespace fs = std::filesystem;

// Checks the text reader and writer against real files, in a scratch directory that SetUp makes
// before a test body runs and TearDown deletes with all it holds. Inputs are planted by make() and
// results fetched by contents(), both through binary standard streams, so the bytes on disk are
// judged without passing through the translation under test. lines_of() drains a file through a
// reader, and names_in() shows leftovers in the directory. Text given to a writer can be expected
// on disk after a successful close, flush or commit, so tests finish the writer before they
// compare.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart, and the test's name
    // keeps the tests of one process apart.
    dir_ = fs::temp_directory_path() /
           ("brivel-text-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // The unnamed stream is destroyed at the end of its statement, so the bytes are written and the
  // file is closed before its path is returned. An existing file of that name is replaced, which
  // lets one name serve a whole table of cases.
  std::string make(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  /// menu.txt, which holds "keep me\n", with link.mnu as a second name of it.
  std::string menu_with_second_name() const {
    const std::string menu = make("menu.txt", "keep me\n");
    fs::create_hard_link(menu, path("link.mnu"));
    return menu;
  }

  // The empty braces make the end iterator, so the whole file is taken, NUL bytes included. A file
  // that cannot be opened gives an empty string too.
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  /// Every line that read_line hands over with `limit`, then the end-of-file indicator.
  static std::vector<std::string> lines_of(const std::string& file, std::size_t limit = 511) {
    TextReader reader;
    // EXPECT rather than ASSERT: an ASSERT leaves its function with a bare return, which a
    // function that returns a value cannot have.
    EXPECT_TRUE(reader.open(file));
    std::vector<std::string> lines;
    std::string line;
    while (reader.read_line(line, limit)) lines.push_back(line);
    // The loop stops on a failed read just as it does at the end, so both flags are needed to show
    // that the file was really read through.
    EXPECT_TRUE(reader.at_end());
    EXPECT_FALSE(reader.failed());
    return lines;
  }

  fs::path dir_;
};

struct ReadCase {
  const char* what;
  // A std::string, not a C string, so that a case can hold NUL bytes; such cases pass their
  // length, as the conversion from a literal would stop at the first NUL.
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(TextFileTest, ReadsAsATextModeFgetsWould) {
  const std::string x511(511, 'x');
  // The limit counts characters after translation: 510 characters and CR LF make 511 with the LF
  // and fit, while 511 characters leave no room for it. The literals with \x1a are split because a
  // hex escape takes in every hex digit that follows, here the 'd' or the 'b'.
  const std::vector<ReadCase> cases = {
      {"empty file", "", {}},
      {"LF and CR LF read the same", "a\nb\r\nc\r\n", {"a\n", "b\n", "c\n"}},
      {"a lone CR is kept", "a\rb\n\r", {"a\rb\n", "\r"}},
      {"CR CR LF keeps the first CR", "a\r\r\n", {"a\r\n"}},
      {"last line without a line end", "a\nb", {"a\n", "b"}},
      {"Ctrl-Z ends the file mid-line",
       "a\nbc\x1a"
       "d\ne\n",
       {"a\n", "bc"}},
      {"Ctrl-Z after a line end",
       "a\n\x1a"
       "b\n",
       {"a\n"}},
      {"NUL bytes are kept",
       std::string("a\0b\n\0\n", 6),
       {std::string("a\0b\n", 4), std::string("\0\n", 2)}},
      {"511 characters and LF: the LF comes alone", x511 + "\n", {x511, "\n"}},
      {"510 characters and CR LF fit one read",
       std::string(510, 'y') + "\r\n",
       {std::string(510, 'y') + "\n"}},
      {"600 characters come in two pieces",
       std::string(600, 'z') + "\n",
       {std::string(511, 'z'), std::string(89, 'z') + "\n"}},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(lines_of(make("case.txt", c.bytes)), c.lines) << c.what;
  }
}

TEST_F(TextFileTest, CrLfPairSplitByTheBlockBoundaryIsOneLineFeed) {
  // The CR is the last byte of the reader's block, the LF the next block's first.
  const std::size_t block = host::kBlockSize;
  // With block - 1 letters in front, the CR stands at index block - 1 and the LF at index block.
  const std::string first(block - 1, 'a');
  const std::string file = make("boundary.txt", first + "\r\nnext\r\n");
  std::vector<std::string> expected;
  // The long line comes in pieces of 511 first. For a block of 65536 bytes, the 65535 letters give
  // 128 full pieces (65408) and a rest of 127, which carries the line feed.
  for (std::size_t i = 0; i + 511 <= first.size(); i += 511)
    expected.push_back(std::string(511, 'a'));
  expected.push_back(std::string(first.size() % 511, 'a') + "\n");
  expected.push_back("next\n");
  EXPECT_EQ(lines_of(file), expected);
}

TEST_F(TextFileTest, AFileIsReadToItsEndNotToItsSizeAtTheOpen) {
  // A file that grows after the open is read to its new end; one cut short before its
  // size at the open has lost its end: a read failure, not the end of the file.
  const std::string file = make("changing.txt", "first\n");
  TextReader reader;
  ASSERT_TRUE(reader.open(file));
  std::string line;
  ASSERT_TRUE(reader.read_line(line, 511));
  // This stream is closed at the end of the statement too, so the new bytes are in the file before
  // the next read looks for them.
  std::ofstream(file, std::ios::binary | std::ios::app) << "grown\n";
  ASSERT_TRUE(reader.read_line(line, 511));
  EXPECT_EQ(line, "grown\n");
  EXPECT_FALSE(reader.read_line(line, 511));
  EXPECT_TRUE(reader.at_end());

  const std::size_t block = 64 * 1024;
  // Two blocks, so that the second is still unread when the file is cut. Opening again also drops
  // the end-of-file indicator left by the first file, as the last check of this test needs it
  // clear.
  ASSERT_TRUE(reader.open(make("cut.txt", std::string(2 * block, 'c'))));
  EXPECT_EQ(reader.stored_text().size(), block);
  // Uses up the first block, so the next call has to go back to the file, now at offset 65536 of
  // what will be a 10-byte file.
  reader.skip_stored(block);
  fs::resize_file(path("cut.txt"), 10);
  // An empty view stands for the end of the text and for a failure alike; the two flags tell which
  // it was.
  EXPECT_EQ(reader.stored_text(), "");
  EXPECT_TRUE(reader.failed());
  EXPECT_FALSE(reader.at_end());
}

TEST_F(TextFileTest, StoredTextIsTheFileAsStoredBlockByBlock) {
  // Lines of six bytes are added until at least 100 bytes lie beyond the first block, so the text
  // needs a second one.
  const std::size_t block = host::kBlockSize;
  std::string bytes;
  while (bytes.size() < block + 100) bytes += "line\r\n";
  TextReader reader;
  // \032 is Ctrl-Z in octal. An octal escape ends after three digits, so the 'a' of "after" stays
  // a letter, which it would not after \x1a.
  ASSERT_TRUE(reader.open(make("stored.txt", bytes + "end\032after\r\n")));
  std::string_view stored = reader.stored_text();
  EXPECT_EQ(stored, std::string_view(bytes).substr(0, block));
  // Text taken this way and lines read go on from each other.
  reader.skip_stored(6);
  std::string line;
  ASSERT_TRUE(reader.read_line(line, 511));
  EXPECT_EQ(line, "line\n");
  stored = reader.stored_text();
  EXPECT_EQ(stored, std::string_view(bytes).substr(12, block - 12));
  reader.skip_stored(stored.size());
  // The next block, to the Ctrl-Z that ends the text.
  EXPECT_EQ(reader.stored_text(), bytes.substr(block) + "end");
  // Looking at the stored text does not consume it: this second call sees the same bytes, and
  // skip_stored is what moves on. The end is noticed by the next call that finds nothing, not by
  // the skip that reaches it.
  reader.skip_stored(reader.stored_text().size());
  EXPECT_FALSE(reader.at_end());
  EXPECT_EQ(reader.stored_text(), "");
  EXPECT_TRUE(reader.at_end());
  EXPECT_FALSE(reader.failed());
}

TEST_F(TextFileTest, ReadIntoARoomTakesBackWhatTheCallerLeaves) {
  // Rooms of several sizes, each time a part of what was put there left to be read
  // again: the parts taken are the file as stored, and line reads go on from them.
  const std::size_t block = host::kBlockSize;
  std::string bytes;
  while (bytes.size() < 3 * block) bytes += std::to_string(bytes.size()) + " line\r\n";
  TextReader reader;
  ASSERT_TRUE(reader.open(make("rooms.txt", bytes)));
  std::string line;
  ASSERT_TRUE(reader.read_line(line, 511));
  std::string taken = line.substr(0, line.size() - 1) + "\r\n";
  std::vector<char> room(2 * block);
  for (const std::size_t size : {std::size_t{100}, block / 2, 2 * block, std::size_t{7}, block}) {
    const std::size_t got = reader.read_into(room.data(), size);
    ASSERT_LE(got, std::min(size, block));
    ASSERT_GT(got, 0);
    // A third of it at most, to the end of a line, so that a line read can follow.
    const std::size_t lf = std::string_view(room.data(), got / 3).rfind('\n');
    const std::size_t kept = lf == std::string_view::npos ? 0 : lf + 1;
    taken.append(room.data(), kept);
    reader.give_back(std::string_view(room.data() + kept, got - kept));
  }
  ASSERT_TRUE(reader.read_line(line, 511));
  taken += line.substr(0, line.size() - 1) + "\r\n";
  for (std::size_t got; (got = reader.read_into(room.data(), room.size())) > 0;) {
    taken.append(room.data(), got);
    reader.give_back({});
  }
  EXPECT_EQ(taken, bytes);
  EXPECT_TRUE(reader.at_end());
  EXPECT_FALSE(reader.failed());
}

TEST_F(TextFileTest, ReadIntoARoomEndsAtACtrlZThatComesBack) {
  // The bytes after a Ctrl-Z come into the room; given back, the text ends at it.
  TextReader reader;
  ASSERT_TRUE(reader.open(make("ctrlz.txt", "ab\r\ncd\032ef\r\n")));
  char room[64];
  const std::size_t got = reader.read_into(room, sizeof room);
  ASSERT_EQ(std::string(room, got), "ab\r\ncd\032ef\r\n");
  reader.give_back(std::string_view(room + 4, got - 4));
  EXPECT_EQ(std::string(room, reader.read_into(room, sizeof room)), "cd");
  reader.give_back({});
  EXPECT_EQ(reader.read_into(room, sizeof room), 0);
  EXPECT_TRUE(reader.at_end());

  // Given back with its line, the text before it is the last line.
  ASSERT_TRUE(reader.open(path("ctrlz.txt")));
  reader.give_back(std::string_view(room, reader.read_into(room, sizeof room)));
  std::string line;
  ASSERT_TRUE(reader.read_line(line, 511));
  ASSERT_TRUE(reader.read_line(line, 511));
  EXPECT_EQ(line, "cd");
  EXPECT_FALSE(reader.read_line(line, 511));
  EXPECT_TRUE(reader.at_end());
}

TEST_F(TextFileTest, ReadIntoARoomFailsOnAFileCutShort) {
  const std::size_t block = host::kBlockSize;
  TextReader reader;
  ASSERT_TRUE(reader.open(make("cut.txt", std::string(2 * block, 'c'))));
  std::vector<char> room(block);
  EXPECT_EQ(reader.read_into(room.data(), room.size()), block);
  reader.give_back({});
  fs::resize_file(path("cut.txt"), 10);
  EXPECT_EQ(reader.read_into(room.data(), room.size()), 0);
  EXPECT_TRUE(reader.failed());
  EXPECT_FALSE(reader.at_end());
}

TEST_F(TextFileTest, LentRoomGoesOutInTurnWithWhatIsWritten) {
  // Texts put into lent room between lines written, over many output blocks.
  const std::string file = path("lent.mnu");
  TextWriter writer;
  ASSERT_TRUE(writer.open(file));
  std::string expected;
  for (int i = 0; i < 400; ++i) {
    EXPECT_TRUE(writer.write("h" + std::to_string(i) + "\n"));
    expected += "h" + std::to_string(i) + "\r\n";
    const std::span<char> room = writer.lend_room();
    ASSERT_GE(room.size(), host::kBlockSize / 2);
    const std::string text(static_cast<std::size_t>(i) * 97 % room.size(),
                           static_cast<char>('a' + i % 26));
    std::copy(text.begin(), text.end(), room.begin());
    writer.commit_room(text.size());
    expected += text;
  }
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(contents(file), expected);
}

TEST_F(TextFileTest, EndOfFileIndicatorFollowsTheLastLine) {
  TextReader reader;
  std::string line = "kept";
  ASSERT_TRUE(reader.open(make("ended.txt", "one\n")));
  ASSERT_TRUE(reader.read_line(line, 511));
  EXPECT_FALSE(reader.at_end()) << "a last line with a line end does not set it";
  EXPECT_FALSE(reader.read_line(line, 511));
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(line, "one\n") << "a read that delivers nothing leaves the line alone";

  ASSERT_TRUE(reader.open(make("open.txt", "one")));
  ASSERT_TRUE(reader.read_line(line, 511));
  // Without a line feed to stop at, the read has to run into the end of the file to know that the
  // line is over, so the same call delivers "one" and sets the indicator.
  EXPECT_TRUE(reader.at_end()) << "a last line without a line end sets it";
}

TEST_F(TextFileTest, RewindReadsFromTheStartAgain) {
  TextReader reader;
  std::string line;
  ASSERT_TRUE(reader.open(make("menu.txt", "first\nsecond")));
  // Drains the file; "second" has no line end, so the indicator is set and rewind() has something
  // to clear.
  while (reader.read_line(line, 511)) {
  }
  ASSERT_TRUE(reader.rewind());
  EXPECT_FALSE(reader.at_end());
  ASSERT_TRUE(reader.read_line(line, 511));
  EXPECT_EQ(line, "first\n");
}

TEST_F(TextFileTest, OpenRefusesWhatIsNoFile) {
  TextReader reader;
  fs::create_directories(path("sub"));
  EXPECT_FALSE(reader.open(path("sub"))) << "a directory opens as no file";
  EXPECT_FALSE(reader.open(path("missing.txt")));
  // The length is given so that the NUL gets into the name; taken as a C string, the path would
  // shrink to "a".
  EXPECT_FALSE(reader.open(std::string("a\0b", 3))) << "a NUL names no file";
  EXPECT_FALSE(reader.is_open());
}

TEST_F(TextFileTest, WriterTurnsEachLineFeedIntoCrLf) {
  const std::string file = path("out.mnu");
  TextWriter writer;
  ASSERT_TRUE(writer.open(file));
  EXPECT_TRUE(writer.write("a\nb"));
  EXPECT_TRUE(writer.write(std::string("\0\n\n", 3)));
  // A CR before a line feed is a byte of the line: it reads back as it was written.
  EXPECT_TRUE(writer.write("x\r\n"));
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(contents(file), std::string("a\r\nb\0\r\n\r\nx\r\r\n", 13));
}

TEST_F(TextFileTest, WriteLineEndsALineWithCrLfAndFillsBlocksWhole) {
  // Lines as a reader hands them over, across several blocks, a piece without a line
  // end among them, and one longer than a block.
  std::string expected;
  const std::string file = path("lines.mnu");
  TextWriter writer;
  ASSERT_TRUE(writer.open(file));
  for (int i = 0; i < 3000; ++i) {
    const std::string text(static_cast<std::size_t>(i % 511), static_cast<char>('a' + i % 26));
    // Every seventh piece has no line end and runs into the next: for i = 14, 14 times 'o' is
    // followed directly by the 15 'p' and CR LF of i = 15. At i = 0 the piece is empty and must
    // add nothing.
    const bool ended = i % 7 != 0;
    EXPECT_TRUE(writer.write_line(ended ? text + "\n" : text));
    expected += ended ? text + "\r\n" : text;
  }
  const std::string long_line(100000, 'L');
  EXPECT_TRUE(writer.write_line(long_line + "\n"));
  expected += long_line + "\r\n";
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(contents(file), expected);
}

TEST_F(TextFileTest, WriterKeepsLongTextsWhole) {
  // Line ends on both sides of the writer's block boundary.
  std::string text;
  while (text.size() < 3 * host::kWriteBlockSize)
    text += std::string(text.size() % 1000, 'q') + "\n";
  std::string expected;
  for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string file = path("long.mnu");
  TextWriter writer;
  ASSERT_TRUE(writer.open(file));
  EXPECT_TRUE(writer.write(text));
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(contents(file), expected);
}

TEST_F(TextFileTest, WriteLinesKeepsCrLfLinesAsTheyAre) {
  // Texts longer and shorter than a block, lone CRs among the CR LF pairs.
  std::string text;
  while (text.size() < 3 * host::kWriteBlockSize)
    text += std::string(text.size() % 700, 's') + "\r\r\n";
  const std::string file = path("stored.mnu");
  TextWriter writer;
  ASSERT_TRUE(writer.open(file));
  EXPECT_TRUE(writer.write_line("first\n"));
  EXPECT_TRUE(writer.write_lines(text, false));
  EXPECT_TRUE(writer.write_lines("a\rb\n\n", true));
  EXPECT_TRUE(writer.write_lines("short\r\n", false));
  // Both line ends in one run: a CR LF as it is (a CR before it too), a lone LF as CR LF.
  EXPECT_TRUE(writer.write_lines("\nc\r\nd\r\r\ne\n\r\n\n", true));
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(contents(file),
            "first\r\n" + text + "a\rb\r\n\r\nshort\r\n" + "\r\nc\r\nd\r\r\ne\r\n\r\n\r\n");
}

TEST_F(TextFileTest, WriterOnAFullDeviceFailsAtTheLatestOnClose) {
  // Writes to this device fail as if the disk were full.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  TextWriter writer;
  ASSERT_TRUE(writer.open("/dev/full"));
  // The result is left open on purpose: the failure may show here or when the text is really sent
  // out. What counts is that close() reports it.
  writer.write("lost\n");
  EXPECT_FALSE(writer.close());
  EXPECT_TRUE(writer.close()) << "closing a closed file is no failure";
}

TEST_F(TextFileTest, WriterEmptiesAnExistingFile) {
  const std::string file = make("old.mnu", "old contents\n");
  TextWriter writer;
  ASSERT_TRUE(writer.open(file));
  // Nothing is written in between, so opening and closing alone must empty the file.
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(contents(file), "");
}

TEST_F(TextFileTest, OpenSparingLeavesTheSparedFileAlone) {
  const std::string menu = menu_with_second_name();
  TextReader reader;
  ASSERT_TRUE(reader.open(menu));
  TextWriter writer;
  // The two names lead to one file, so comparing paths would not reveal that opening this one for
  // writing would empty the file being read.
  EXPECT_EQ(writer.open_sparing(path("link.mnu"), reader), WriterOpen::kSpared);
  EXPECT_FALSE(writer.is_open());
  EXPECT_EQ(contents(menu), "keep me\n") << "nothing is emptied";

  const std::string old = make("old.mnu", "old contents\n");
  ASSERT_EQ(writer.open_sparing(old, reader), WriterOpen::kOpened);
  EXPECT_TRUE(writer.write("new\n"));
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(contents(old), "new\r\n") << "any other file is emptied first";
  // A missing directory is told apart from a spared file, so a caller can tell the two refusals
  // from each other.
  EXPECT_EQ(writer.open_sparing(path("no/such/dir.mnu"), reader), WriterOpen::kFailed);
}

/// The names in the scratch directory, so that a test sees any file left behind.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(TextFileTest, ReplacementTakesThePlaceOfItsFileOnlyWhenCommitted) {
  const std::string old = make("old.mnu", "old contents\n");
  TextReader reader;
  ASSERT_TRUE(reader.open(make("in.txt", "x\n")));
  // Each way but commit() leaves the old file as it was and no other file behind: a close,
  // the ending of a run, the destructor.
  const std::function<void(std::unique_ptr<TextWriter>&)> endings[] = {
      [](std::unique_ptr<TextWriter>& writer) { EXPECT_TRUE(writer->close()); },
      [](std::unique_ptr<TextWriter>& /*writer*/) { close_all_files(); },
      [](std::unique_ptr<TextWriter>& writer) { writer.reset(); },
  };
  for (const auto& end : endings) {
    // close_all_files() in the second ending closes this reader as well, so the third round has to
    // open it again.
    ASSERT_TRUE(reader.is_open() || reader.open(path("in.txt")));
    // On the heap, so that the third ending can run the destructor in the middle of the loop.
    auto writer = std::make_unique<TextWriter>();
    ASSERT_EQ(writer->open_replacing(old, reader), WriterOpen::kOpened);
    EXPECT_TRUE(writer->write("new\n"));
    // Pushes the text out of the writer, so the next check shows that it went somewhere other than
    // the old file and is not merely waiting in memory.
    ASSERT_TRUE(writer->flush());
    EXPECT_EQ(contents(old), "old contents\n");
    end(writer);
    EXPECT_EQ(contents(old), "old contents\n");
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"in.txt", "old.mnu"}));
  }
  TextWriter writer;
  ASSERT_EQ(writer.open_replacing(old, reader), WriterOpen::kOpened);
  EXPECT_TRUE(writer.write("new\n"));
  EXPECT_EQ(writer.commit(), WriterCommit::kCommitted);
  EXPECT_EQ(contents(old), "new\r\n");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"in.txt", "old.mnu"}));
}

TEST_F(TextFileTest, ATemporaryNameFitsTheNameLimitAndTellsWhatItIsFor) {
  const std::string short_name = host::temporary_name("MENU.MNU", 42, 0x1234abcdU, 255);
  EXPECT_EQ(short_name, "MENU.MNU.brivel-unfinished-42-1234abcd");
  const std::string long_name(250, 'N');
  // The ending takes 35 characters here, so of the 250 letters at most 220 fit within 255. The
  // name is what gets cut, never the ending.
  const std::string shortened = host::temporary_name(long_name, 4194304, 0xffffffffU, 255);
  EXPECT_EQ(shortened.size(), 255u);
  EXPECT_TRUE(shortened.starts_with(std::string(200, 'N')));
  EXPECT_TRUE(shortened.ends_with(".brivel-unfinished-4194304-ffffffff"));
  // Both names are cut alike, so only the number in the ending keeps them apart.
  EXPECT_NE(host::temporary_name(long_name, 7, 1, 255), host::temporary_name(long_name, 7, 2, 255));
}

TEST_F(TextFileTest, ReplacementSparesTheFileBeingRead) {
  const std::string menu = menu_with_second_name();
  TextReader reader;
  ASSERT_TRUE(reader.open(menu));
  TextWriter writer;
  EXPECT_EQ(writer.open_replacing(path("link.mnu"), reader), WriterOpen::kSpared);
  EXPECT_EQ(writer.open_replacing("", reader), WriterOpen::kFailed);
  EXPECT_EQ(writer.open_replacing(path("no/such/dir.mnu"), reader), WriterOpen::kFailed);
  // None of the refused calls may leave a temporary file in the directory.
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"link.mnu", "menu.txt"}));
  EXPECT_EQ(contents(menu), "keep me\n");
}

TEST_F(TextFileTest, DosPathsReachTheHostFile) {
  make("dos.txt", "via backslash\n");
  TextReader reader;
  // The backslash is an ordinary character in a POSIX file name, so this opens only if the reader
  // turns it into a separator.
  ASSERT_TRUE(reader.open(dir_.string() + "\\dos.txt"));
  std::string line;
  ASSERT_TRUE(reader.read_line(line, 511));
  EXPECT_EQ(line, "via backslash\n");
}

TEST_F(TextFileTest, IsSameFileSeesThroughOtherNames) {
  const std::string file = make("menu.txt", "x\n");
  fs::create_hard_link(file, path("link.txt"));
  TextReader reader;
  ASSERT_TRUE(reader.open(file));
  EXPECT_TRUE(reader.is_same_file(file));
  EXPECT_TRUE(reader.is_same_file(path("link.txt")));
  EXPECT_TRUE(reader.is_same_file(dir_.string() + "/./menu.txt"));
  // Equal contents do not make two files the same one.
  EXPECT_FALSE(reader.is_same_file(make("other.txt", "x\n")));
  EXPECT_FALSE(reader.is_same_file(path("missing.txt")));
}

TEST_F(TextFileTest, CloseAllFilesFlushesWhatIsStillOpen) {
  const std::string file = path("pending.mnu");
  TextWriter writer;
  TextReader reader;
  ASSERT_TRUE(writer.open(file));
  ASSERT_TRUE(reader.open(make("in.txt", "x\n")));
  writer.write("pending\n");
  // The call takes no arguments and has to find both objects itself. They stay in scope, so their
  // destructors later meet files already closed.
  close_all_files();
  EXPECT_FALSE(writer.is_open());
  EXPECT_FALSE(reader.is_open());
  // A writer from open() keeps its pending text here, whereas one from open_replacing() that was
  // not committed has it discarded by the same call.
  EXPECT_EQ(contents(file), "pending\r\n");
}

}  // namespace
}  // namespace brivel
