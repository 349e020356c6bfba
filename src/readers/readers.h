// The readers that every file is read through. A structure file line is handed over as
// its first word with its kind; a menu file line is handed over exactly as read. Each
// call reads at most 49 lines and takes at most 511 characters of a line; the rest of a
// longer line comes with the next call as a line of its own. Where many lines need no
// change, the bulk readers hand them over at once, as the lines that the readers of
// single lines would hand over one after another. LineCopy is the one copy of lines into
// a DOS text file that both commands make, bulk runs and single lines alike. The readers
// print nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace brivel {

/// A reader's result: a positive line length, or one of the kinds below. Never 0.
using ReaderResult = int;

inline constexpr ReaderResult kMainMenuHeader = -1;
inline constexpr ReaderResult kSubmenuHeader = -2;
inline constexpr ReaderResult kEndOfFile = -3;
inline constexpr ReaderResult kReadFailure = -4;

/// The most characters of a line that one read takes.
inline constexpr std::size_t kReadLimit = 511;
/// The most lines that one reader call reads.
inline constexpr int kReadBudget = 49;

/// Hands over the next significant line of a structure file in `line`: comment lines
/// (";" first) and blank lines are skipped; a line counts by its first word, without
/// leading blanks or tabs and without its line end. Returns -1 for a main menu header
/// ("***..."), -2 for a submenu header ("**..."), the word's length for a name line,
/// -3 at the end of the file and -4 on a read failure or when 49 lines in a row were
/// skipped. On -3 and -4 `line` keeps what the last line read had become.
ReaderResult read_structure_line(TextReader& file, std::string& line);

/// Hands over the next line of a menu file in `line`, exactly as read (line feed
/// included). Returns -1 for a line that begins with "***", -2 for one that begins with
/// "**", otherwise its length; -3 at the end of the file, -4 on a read failure or when 49
/// empty lines (lines of the file that begin with NUL) in a row were read.
ReaderResult read_menu_line(TextReader& file, std::string& line);

/// As read_menu_line, but header lines are handed over like any other line.
ReaderResult read_raw_line(TextReader& file, std::string& line);

/// Whole lines of a file as it stores them, handed over in one piece. The text lies in the
/// file's buffer: it holds until the next read of the file.
struct RawLines {
  std::string_view text;         // the lines, each with its line end as stored
  bool lone_line_feeds = false;  // a line may end with a lone LF; if not, each ends with CR LF
};

/// Hands over at once the whole lines that follow in the file's buffer and that need no
/// change as read_raw_line hands them over but their line end: lines that do not begin
/// with a NUL, each ending with CR LF or with a lone LF. A line longer than a read comes
/// whole, as its pieces would join up again. `line` is then the last piece that read_raw_line
/// would have handed over. Empty when the next line is none of these (read_raw_line then
/// reads it), at the end of the file and on a failure. Call it only where a line begins:
/// at the start of the file, or when the last piece handed over ended with a line feed.
RawLines read_raw_lines(TextReader& file, std::string& line);

/// As read_raw_lines, for the lines that read_menu_line would hand over as ordinary lines:
/// a line that holds "**" anywhere stops the run too, so that neither a header nor a piece
/// of a long line that reads as one comes in bulk.
RawLines read_menu_lines(TextReader& file, std::string& line);

/// Which lines a copy takes: every line to the end of the file, as read_raw_line hands
/// them over (a menu source file of the build), or the lines that read_menu_line hands
/// over as ordinary lines, up to the next header (a piece of a split).
enum class CopyUntil { kEndOfFile, kHeader };

/// Why a copy stopped.
enum class CopyStop {
  kEndOfFile,     ///< the file has been copied to its end
  kHeader,        ///< the line buffer holds a header line, not copied
  kReadFailure,   ///< a read failed; the line buffer holds what the last line read became
  kWriteFailure,  ///< a write to the output failed
};

/// How a copy ended.
struct CopyEnd {
  CopyStop stop = CopyStop::kEndOfFile;
  ReaderResult header = 0;  ///< with kHeader: kMainMenuHeader or kSubmenuHeader
  bool copied = false;      ///< at least one line was written
};

/// The copy of lines until the next header or the end, the one copy loop of both commands.
/// The lines of one file go to a DOS text file as their reader hands them over, each line
/// end written as CR LF; where a line begins, the lines that need no change come in bulk,
/// as read_raw_lines or read_menu_lines hands them over, and any other line alone. A copy
/// can be taken up again where it stopped, and the lines between two copies can be read
/// through it, so that it always knows whether a line begins.
class LineCopy {
 public:
  /// A copy of `file` from where it stands, which must be where a line begins; `line` is
  /// the line buffer of the reader.
  LineCopy(TextReader& file, std::string& line, CopyUntil until)
      : file_(file), line_(line), until_(until) {}

  /// Copies lines to `output` until the end, a failure or, with CopyUntil::kHeader, a
  /// header. `lead` is written before the first line copied, and only if one is.
  CopyEnd copy_to(TextWriter& output, std::string_view lead = {});
  /// Reads the next line into the line buffer as the copy's reader does, without copying.
  ReaderResult read_line();
  /// True where the last piece read ended its line (or none was read).
  bool at_line_start() const { return at_line_start_; }

 private:
  TextReader& file_;
  std::string& line_;
  CopyUntil until_;
  bool at_line_start_ = true;
};

}  // namespace brivel
