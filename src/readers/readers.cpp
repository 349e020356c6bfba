// The three readers of structure and menu files. They share one loop: read a line within
// the call's budget of lines, let the reader's own rule either hand it over with a result
// or skip it, and on stopping tell the end of the file from a failure. A line whose first
// byte is NUL reads as empty, as it would through a zero-terminated line buffer; a NUL
// anywhere else is an ordinary byte of the line.
#include "readers/readers.h"

#include <optional>
#include <string_view>

namespace brivel {
namespace {

/// The characters that leading indentation and the end of a first word are made of.
constexpr std::string_view kBlanks = " \t";

/// Reads the next line into `line`; false, with `line` unchanged, if nothing could be read.
bool read_next_line(TextReader& file, std::string& line) {
  if (!file.read_line(line, kReadLimit)) return false;
  // Everything after a leading NUL is invisible to a zero-terminated line.
  if (line.starts_with('\0')) line.clear();
  return true;
}

/// Reads lines until `rule` hands one over; -3 or -4 once nothing is read or the budget is
/// spent. A rule takes the line read and gives a result that hands it over, or nothing
/// to skip it; it is a template argument, so that the loop of each reader is compiled with
/// its rule inside.
template <std::optional<ReaderResult> (*rule)(std::string& line)>
ReaderResult read_by_rule(TextReader& file, std::string& line) {
  for (int lines_read = 0; lines_read < kReadBudget; ++lines_read) {
    if (!read_next_line(file, line)) break;
    if (const std::optional<ReaderResult> result = rule(line)) return *result;
  }
  return file.at_end() ? kEndOfFile : kReadFailure;
}

/// The length of `text` as a reader result.
ReaderResult length_of(const std::string& text) { return static_cast<ReaderResult>(text.size()); }

/// -1 for text that begins with "***", -2 for "**", otherwise its length.
ReaderResult header_kind_or_length(const std::string& text) {
  // The main menu test comes first: every "***" line also begins with "**".
  if (text.starts_with("***")) return kMainMenuHeader;
  if (text.starts_with("**")) return kSubmenuHeader;
  return length_of(text);
}

/// Removes `character` from the end of `text` if it stands there.
void drop_last(std::string& text, char character) {
  if (!text.empty() && text.back() == character) text.pop_back();
}

/// Reduces a structure line to its first word: no indentation, nothing from the first
/// blank or tab on, and no line end (the line feed first, then a carriage return).
void reduce_to_first_word(std::string& line) {
  line.erase(0, line.find_first_not_of(kBlanks));
  const std::size_t word_end = line.find_first_of(kBlanks);
  if (word_end != std::string::npos) line.resize(word_end);
  drop_last(line, '\n');
  drop_last(line, '\r');
}

/// A structure line: a comment starts in the first column and is kept as read when it is
/// skipped; any other line counts by its first word, and is blank when that is empty or
/// begins with a line end.
std::optional<ReaderResult> structure_rule(std::string& line) {
  if (line.starts_with(';')) return std::nullopt;
  reduce_to_first_word(line);
  if (line.empty() || line.front() == '\r' || line.front() == '\n') return std::nullopt;
  return header_kind_or_length(line);
}

/// A menu line is handed over as read, headers told apart; only an empty line is skipped.
std::optional<ReaderResult> menu_rule(std::string& line) {
  if (line.empty()) return std::nullopt;
  return header_kind_or_length(line);
}

/// A raw line is handed over as read with its length; only an empty line is skipped.
std::optional<ReaderResult> raw_rule(std::string& line) {
  if (line.empty()) return std::nullopt;
  return length_of(line);
}

}  // namespace

std::string read_error_message(std::string_view file_name, std::string_view line) {
  std::string message = "brivel: Read error in ";
  message.append(file_name).append(" at or near ").append(line).append("\n");
  return message;
}

ReaderResult read_structure_line(TextReader& file, std::string& line) {
  return read_by_rule<structure_rule>(file, line);
}

ReaderResult read_menu_line(TextReader& file, std::string& line) {
  return read_by_rule<menu_rule>(file, line);
}

ReaderResult read_raw_line(TextReader& file, std::string& line) {
  return read_by_rule<raw_rule>(file, line);
}

}  // namespace brivel
