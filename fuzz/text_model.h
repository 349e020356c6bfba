// A model of how a DOS text file reads, written apart from the readers so that the fuzz
// targets can hold the real code against it. The bytes on disk are translated as text
// mode does (the text ends at the first Ctrl-Z; a CR LF pair is one LF, a lone CR
// stays), the translated text is cut into the pieces that one read takes (at most 511
// characters, through a line feed), and a reader call is played over those pieces with
// its budget of 49 lines and its rule for what to hand over.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::model {

inline constexpr std::size_t kPieceLimit = 511;
inline constexpr int kLinesPerCall = 49;
inline constexpr int kMain = -1;
inline constexpr int kSub = -2;
inline constexpr int kEnd = -3;
inline constexpr int kFailure = -4;

/// `bytes` as text mode reads them: cut at the first Ctrl-Z, each CR LF pair one LF.
inline std::string translated(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool pair = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    text.push_back(pair ? '\n' : bytes[i]);
    i += pair ? 1 : 0;
  }
  return text;
}

/// What one read delivers, whether that read ran into the end of the text, and whether
/// it begins a line of the text (and does not continue a longer one).
struct Piece {
  std::string text;
  bool reached_end = false;
  bool begins_line = true;
  /// Only a line of the text that begins with NUL reads as empty.
  bool reads_as_empty() const { return begins_line && text.starts_with('\0'); }
};

/// The reads of `text`, in order: each through its line feed, or 511 characters, or to
/// the end of the text.
inline std::vector<Piece> pieces_of(std::string_view text) {
  std::vector<Piece> pieces;
  while (!text.empty()) {
    const std::size_t line_feed = text.find('\n');
    const std::size_t through = line_feed == std::string_view::npos ? text.size() : line_feed + 1;
    const std::size_t size = through < kPieceLimit ? through : kPieceLimit;
    const std::string_view taken = text.substr(0, size);
    // Only a read short of both the limit and a line feed looks past the last character.
    const bool begins_line = pieces.empty() || pieces.back().text.ends_with('\n');
    pieces.push_back({std::string(taken), taken.back() != '\n' && size < kPieceLimit, begins_line});
    text.remove_prefix(size);
  }
  return pieces;
}

/// A reader's rule: the result that hands `line` over (after reshaping it), or nothing
/// to skip it. `line` never reads as empty here: such a line has already been emptied.
using Rule = std::optional<int> (*)(std::string& line);

inline int header_or(const std::string& line, int otherwise) {
  if (line.starts_with("***")) return kMain;
  if (line.starts_with("**")) return kSub;
  return otherwise;
}

inline std::optional<int> menu_rule(std::string& line) {
  if (line.empty()) return std::nullopt;
  return header_or(line, static_cast<int>(line.size()));
}

inline std::optional<int> raw_rule(std::string& line) {
  if (line.empty()) return std::nullopt;
  return static_cast<int>(line.size());
}

/// The first word of a structure line: no leading blanks or tabs, nothing from the next
/// blank or tab on, then one trailing LF and one trailing CR gone.
inline std::string first_word(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  line = start == std::string_view::npos ? std::string_view() : line.substr(start);
  line = line.substr(0, line.find_first_of(" \t"));
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

inline std::optional<int> structure_rule(std::string& line) {
  if (line.starts_with(';')) return std::nullopt;
  line = first_word(line);
  if (line.empty() || line[0] == '\r' || line[0] == '\n') return std::nullopt;
  return header_or(line, static_cast<int>(line.size()));
}

/// A text file open for reading, as the model sees it: its pieces, how many of them have
/// been read, the end-of-file indicator and the caller's line buffer.
class Stream {
 public:
  explicit Stream(std::string_view bytes) : pieces_(pieces_of(translated(bytes))) {}

  /// One reader call with `rule`: the result, with the buffer in line().
  int call(Rule rule) {
    for (int lines = 0; lines < kLinesPerCall; ++lines) {
      if (next_ == pieces_.size()) {
        at_end_ = true;
        break;
      }
      const Piece& piece = pieces_[next_++];
      at_end_ = at_end_ || piece.reached_end;
      line_ = piece.reads_as_empty() ? std::string() : piece.text;
      if (const std::optional<int> result = rule(line_)) return *result;
    }
    return at_end_ ? kEnd : kFailure;
  }
  /// Takes at once the pieces that `text` is made of, as a bulk read of whole lines does:
  /// false unless `text` is whole pieces that `rule` would each hand over as they are,
  /// with a length for a result (no header), none that reads as empty.
  bool take_text(std::string_view text, Rule rule) {
    while (!text.empty()) {
      if (next_ == pieces_.size()) return false;
      const Piece& piece = pieces_[next_++];
      std::string handed = piece.text;
      const std::optional<int> result = rule(handed);
      if (!text.starts_with(piece.text) || piece.reads_as_empty() || !result || *result <= 0 ||
          handed != piece.text) {
        return false;
      }
      text.remove_prefix(piece.text.size());
      at_end_ = at_end_ || piece.reached_end;
      line_ = piece.text;
    }
    return true;
  }
  const std::string& line() const { return line_; }
  std::size_t piece_count() const { return pieces_.size(); }
  /// Back to the start, both indicators clear; the buffer keeps its content.
  void rewind() {
    next_ = 0;
    at_end_ = false;
  }

 private:
  std::vector<Piece> pieces_;
  std::size_t next_ = 0;
  bool at_end_ = false;
  std::string line_;
};

}  // namespace brivel::model
