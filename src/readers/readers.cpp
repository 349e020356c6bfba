// The three readers of structure and menu files, their bulk runs and the copy of lines
// that both commands make. The readers share one loop: read a line within the call's
// budget of lines, let the reader's own rule either hand it over with a result or skip it,
// and on stopping tell the end of the file from a failure. A line of the file whose first
// byte is NUL reads as empty, as it would through a zero-terminated line buffer; a NUL
// anywhere else is an ordinary byte of the line, first in a read that continues a long
// line included. A bulk run takes the same rule and stops wherever that rule, or those two
// facts, could make a line read other than as it is stored.
#include "readers/readers.h"

#include <optional>
#include <span>
#include <string_view>

#include "platform/text_scan.h"

namespace brivel {
namespace {

/// True for the characters that leading indentation and the end of a first word are made
/// of, a blank or a tab.
bool is_blank(char character) { return character == ' ' || character == '\t'; }
/// A line of the file whose first byte this is reads as empty.
constexpr char kEmptyingByte = '\0';
/// What a submenu header begins with; a main menu header has one asterisk more.
constexpr std::string_view kSubmenuMark = "**";
constexpr std::string_view kMainMenuMark = "***";

/// Reads the next line into `line`; false, with `line` unchanged, if nothing could be read.
bool read_next_line(TextReader& file, std::string& line) {
  // A read that continues a long line is never empty: the bytes before it are the line's.
  const bool continues = file.continues_line();
  if (!file.read_line(line, kReadLimit)) return false;
  // Everything after a leading NUL is invisible to a zero-terminated line.
  if (!continues && line.starts_with(kEmptyingByte)) line.clear();
  return true;
}

/// Reads lines until `Rule` hands one over; -3 or -4 once nothing is read or the budget is
/// spent. A rule takes the line read and gives a result that hands it over, or nothing
/// to skip it; it is a template argument, so that the loop of each reader is compiled with
/// its rule inside.
template <class Rule>
ReaderResult read_by_rule(TextReader& file, std::string& line) {
  for (int lines_read = 0; lines_read < kReadBudget; ++lines_read) {
    if (!read_next_line(file, line)) break;
    if (const std::optional<ReaderResult> result = Rule::apply(line)) return *result;
  }
  return file.at_end() ? kEndOfFile : kReadFailure;
}

/// The length of `text` as a reader result.
ReaderResult length_of(const std::string& text) { return static_cast<ReaderResult>(text.size()); }

/// -1 for text that begins with "***", -2 for "**", otherwise its length.
ReaderResult header_kind_or_length(const std::string& text) {
  // The main menu test comes first: every "***" line also begins with "**".
  if (text.starts_with(kMainMenuMark)) return kMainMenuHeader;
  if (text.starts_with(kSubmenuMark)) return kSubmenuHeader;
  return length_of(text);
}

/// Removes `character` from the end of `text` if it stands there.
void drop_last(std::string& text, char character) {
  if (!text.empty() && text.back() == character) text.pop_back();
}

/// Reduces a structure line to its first word: no indentation, nothing from the first
/// blank or tab on, and no line end (the line feed first, then a carriage return).
void reduce_to_first_word(std::string& line) {
  // A test of each character by itself, as a search for either of two is a call a character.
  std::size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !is_blank(line[end])) ++end;
  line.resize(end);
  line.erase(0, start);
  drop_last(line, '\n');
  drop_last(line, '\r');
}

// The rule of each reader: `apply` makes of the line read a result that hands it over, or
// nothing to skip it; `kTellsHeaders` says whether it hands headers over as such, so that a
// bulk run of its lines must stop before anything that could read as one.

/// A structure line: a comment starts in the first column and is kept as read when it is
/// skipped; any other line counts by its first word, and is blank when that is empty or
/// begins with a line end. Its lines never come in bulk.
struct StructureRule {
  static std::optional<ReaderResult> apply(std::string& line) {
    if (line.starts_with(';')) return std::nullopt;
    reduce_to_first_word(line);
    if (line.empty() || line.front() == '\r' || line.front() == '\n') return std::nullopt;
    return header_kind_or_length(line);
  }
};

/// A menu line is handed over as read, headers told apart; only an empty line is skipped.
struct MenuRule {
  static constexpr bool kTellsHeaders = true;
  static std::optional<ReaderResult> apply(std::string& line) {
    if (line.empty()) return std::nullopt;
    return header_kind_or_length(line);
  }
};

/// A raw line is handed over as read with its length; only an empty line is skipped.
struct RawRule {
  static constexpr bool kTellsHeaders = false;
  static std::optional<ReaderResult> apply(std::string& line) {
    if (line.empty()) return std::nullopt;
    return length_of(line);
  }
};

/// Where the first byte of `text` that stops a run stands, or the size of `text`; sets
/// `lone_line_feed` when a line before it may end with a lone LF.
template <bool headers>
std::size_t first_stop(std::string_view text, bool& lone_line_feed) {
  // At the start only a NUL stops, and a line feed there is an empty line of its own: no
  // asterisk and no CR stands before it.
  if (text.empty() || text[0] == kEmptyingByte) return 0;
  // From the second byte on, a NUL right after a line feed stops, for that line reads as
  // empty; and, where headers are told apart, the second of two asterisks, for any piece
  // that begins with them is a header.
  const RunStop stop = find_run_stop(text, headers);
  lone_line_feed = text[0] == '\n' || stop.lone_line_feed;
  return stop.at;
}

/// The length of the longest start of `text` made of whole lines that begin with no NUL
/// and hold no "**" where `headers` are told apart; 0 if there is none. Sets `lone_line_feeds`
/// when one of them may end with a lone LF.
template <bool headers>
std::size_t whole_lines_length(std::string_view text, bool& lone_line_feeds) {
  const std::size_t stop = first_stop<headers>(text, lone_line_feeds);
  // The lines end with the last line feed before the stop.
  const std::size_t last_lf = find_last_line_feed(text.substr(0, stop));
  return last_lf == std::string_view::npos ? 0 : last_lf + 1;
}

/// Makes `line` the last piece that read_raw_line would have handed over from the whole
/// lines `text`: the last line as read (its line end an LF), or the last 511-character
/// piece of it and its line end.
void take_last_piece(std::string_view text, std::string& line) {
  const std::size_t previous_lf = text.size() < 2
                                      ? std::string_view::npos
                                      : find_last_line_feed(text.substr(0, text.size() - 1));
  const std::size_t start = previous_lf == std::string_view::npos ? 0 : previous_lf + 1;
  // A CR right before the line feed is part of the line end, as the reader drops it.
  const std::size_t stored_end = text.size() - start >= 2 && text[text.size() - 2] == '\r' ? 2 : 1;
  const std::size_t length = text.size() - stored_end - start;
  const std::size_t piece_start = start + length / kReadLimit * kReadLimit;
  line.assign(text.substr(piece_start, length - (piece_start - start)));
  line.push_back('\n');
}

/// The whole lines that follow in the file's buffer and that `Rule` hands over as they are
/// stored but for their line end.
template <class Rule>
RawLines read_in_bulk(TextReader& file, std::string& line) {
  const std::string_view stored = file.stored_text();
  RawLines lines;
  const std::size_t size = whole_lines_length<Rule::kTellsHeaders>(stored, lines.lone_line_feeds);
  if (size == 0) return {};
  file.skip_stored(size);
  lines.text = stored.substr(0, size);
  take_last_piece(lines.text, line);
  return lines;
}

/// Writes to `output` the whole lines that follow in the file's buffer and that `Rule`
/// hands over as they are stored but for their line end, each line end as CR LF, in one
/// pass over their bytes; `copied` tells whether there were any. False when a write failed.
template <class Rule>
bool write_in_bulk(TextReader& file, std::string& line, TextWriter& output, bool& copied) {
  const std::string_view stored = file.stored_text();
  std::size_t taken = 0;
  if (!output.write_whole_lines(stored, Rule::kTellsHeaders, taken)) return false;
  copied = taken > 0;
  if (copied) {
    file.skip_stored(taken);
    take_last_piece(stored.substr(0, taken), line);
  }
  return true;
}

/// What a copy of lines read straight into the output's room did.
struct StraightCopy {
  bool copied = false;        // whole lines went to the output
  bool stopped = false;       // the next line is one that the copy does not keep as stored
  bool write_failed = false;  // the output could not lend room
  bool ended = false;         // nothing was left to read: the file is at its end
};

/// Copies the whole lines that follow in `file` and that read_raw_line hands over as they
/// are stored, each ending with CR LF, to `output`: read from the host file straight into
/// the output's room, so that they are never copied on the way. The rest of what was read
/// (a line cut by the end of the read, or from the first line that is not kept as stored
/// on) goes back to the file, to be read again: a line that spans two reads is then read
/// whole the next time. `line` becomes the last piece that read_raw_line would have handed
/// over. Call it where a line begins.
StraightCopy copy_straight(TextReader& file, std::string& line, TextWriter& output) {
  const std::span<char> room = output.lend_room();
  if (room.empty()) return {.write_failed = true};
  const std::string_view text(room.data(), file.read_into(room.data(), room.size()));
  if (text.empty()) return {.ended = file.at_end()};
  const std::size_t stop = find_stored_run_stop(text);
  // The lines end with the last line feed before the stop.
  const std::size_t last_lf = find_last_line_feed(text.substr(0, stop));
  const std::size_t size = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  file.give_back({text.data() + size, text.size() - size});
  if (size == 0) return {};
  take_last_piece({text.data(), size}, line);
  output.commit_room(size);
  return {.copied = true, .stopped = stop < text.size()};
}

/// Copies lines of `file` to `output` by `Rule` as LineCopy::copy_to says; `at_line_start`
/// follows each piece read.
template <class Rule>
CopyEnd copy_by_rule(TextReader& file, std::string& line, TextWriter& output, std::string_view lead,
                     bool& at_line_start) {
  CopyEnd end;
  const auto starts_output = [&] {
    if (end.copied) return true;
    end.copied = true;
    return lead.empty() || output.write(lead);
  };
  for (;;) {
    // A lead goes before the first line copied: until one is, lines in bulk come as runs
    // that are known to hold one before they are written. Where no header stops a run,
    // lines are read straight into the output first.
    if (at_line_start && (end.copied || lead.empty())) {
      if (!Rule::kTellsHeaders) {
        const StraightCopy straight = copy_straight(file, line, output);
        if (straight.write_failed) {
          end.stop = CopyStop::kWriteFailure;
          return end;
        }
        end.copied = end.copied || straight.copied;
        if (straight.copied && !straight.stopped) continue;
        if (straight.ended) {
          end.stop = CopyStop::kEndOfFile;
          return end;
        }
      }
      bool copied = false;
      if (!write_in_bulk<Rule>(file, line, output, copied)) {
        end.stop = CopyStop::kWriteFailure;
        return end;
      }
      end.copied = end.copied || copied;
      if (copied) continue;
    } else if (at_line_start) {
      const RawLines lines = read_in_bulk<Rule>(file, line);
      if (!lines.text.empty()) {
        if (!starts_output() || !output.write_lines(lines.text, lines.lone_line_feeds)) {
          end.stop = CopyStop::kWriteFailure;
          return end;
        }
        continue;
      }
    }
    const ReaderResult result = read_by_rule<Rule>(file, line);
    if (result == kEndOfFile || result == kReadFailure) {
      end.stop = result == kEndOfFile ? CopyStop::kEndOfFile : CopyStop::kReadFailure;
      return end;
    }
    at_line_start = line.ends_with('\n');
    if (result < 0) {
      end.stop = CopyStop::kHeader;
      end.header = result;
      return end;
    }
    // Pieces of one over-long line follow each other unchanged and join up again.
    if (!starts_output() || !output.write_line(line)) {
      end.stop = CopyStop::kWriteFailure;
      return end;
    }
  }
}

}  // namespace

ReaderResult read_structure_line(TextReader& file, std::string& line) {
  return read_by_rule<StructureRule>(file, line);
}

ReaderResult read_menu_line(TextReader& file, std::string& line) {
  return read_by_rule<MenuRule>(file, line);
}

ReaderResult read_raw_line(TextReader& file, std::string& line) {
  return read_by_rule<RawRule>(file, line);
}

RawLines read_raw_lines(TextReader& file, std::string& line) {
  return read_in_bulk<RawRule>(file, line);
}

RawLines read_menu_lines(TextReader& file, std::string& line) {
  return read_in_bulk<MenuRule>(file, line);
}

CopyEnd LineCopy::copy_to(TextWriter& output, std::string_view lead) {
  if (until_ == CopyUntil::kHeader) {
    return copy_by_rule<MenuRule>(file_, line_, output, lead, at_line_start_);
  }
  return copy_by_rule<RawRule>(file_, line_, output, lead, at_line_start_);
}

ReaderResult LineCopy::read_line() {
  const ReaderResult result =
      until_ == CopyUntil::kHeader ? read_menu_line(file_, line_) : read_raw_line(file_, line_);
  if (result != kEndOfFile && result != kReadFailure) at_line_start_ = line_.ends_with('\n');
  return result;
}

}  // namespace brivel
