// One answer typed at the console. The console shows and edits the line while it is typed;
// this reads what it hands over, character by character, and judges each one.
#include "console/answer.h"

#include "platform/console_io.h"

namespace brivel {
namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kDelete = 127;

bool is_line_end(int c) { return c == kCarriageReturn || c == kLineFeed; }

bool is_control(int c) { return c < 32 || c == kDelete; }

/// The result of an answer that the line end closed.
int end_of_line_result(std::string& answer, char default_char) {
  if (!answer.empty()) return static_cast<int>(answer.size());
  // An empty answer stands for the default; 0 means there is none.
  if (default_char != 0) answer.assign(1, default_char);
  return 0;
}

/// Reads characters until the answer is decided or the limit is reached.
int read_characters(std::string& answer, char default_char) {
  while (answer.size() < kAnswerLimit) {
    const int c = read_console_char();
    if (c == kEndOfInput) return kAnswerEndOfInput;
    if (is_line_end(c)) return end_of_line_result(answer, default_char);
    if (is_control(c)) {
      // The characters after it stay unread for the next answer.
      answer.clear();
      return kControlCharacter;
    }
    answer.push_back(static_cast<char>(c));
  }
  // A full answer leaves the rest of its line, line end included, for the next call.
  return static_cast<int>(answer.size());
}

}  // namespace

int read_answer(std::string& answer, char default_char) {
  answer.clear();
  const int result = read_characters(answer, default_char);
  // A later question must wait at the console again, not meet this end of input.
  if (console_at_end()) clear_console_end();
  return result;
}

}  // namespace brivel
