// One answer typed at the console: the only reader of standard input.
#pragma once

#include <cstddef>
#include <string>

namespace brivel {

/// The most characters that one answer takes; the rest of the line waits for the next.
inline constexpr std::size_t kAnswerLimit = 260;

/// read_answer's results besides a count of characters.
inline constexpr int kControlCharacter = -2;
inline constexpr int kAnswerEndOfInput = -10;

/// Reads one answer into `answer`: returns the count of characters stored (1 to 260),
/// 0 for an empty answer (`answer` then holds `default_char` alone, or nothing when it is
/// 0), -2 when a control character was typed (`answer` empty), -10 at the end of input
/// (`answer` holds what was read). Clears the end of input, so the next call waits again.
int read_answer(std::string& answer, char default_char);

}  // namespace brivel
