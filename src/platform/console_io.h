// The console: standard input read as a DOS text stream one character at a time, and
// the two standard output streams. Standard output is buffered; it is flushed before
// anything is written to standard error and before standard input is read, so that a
// question is visible before its answer and both streams keep their order on a terminal.
#pragma once

#include <initializer_list>
#include <string_view>

namespace brivel {

/// Opens each standard stream that the program was started without (a closed descriptor,
/// a missing handle) on the null device: standard input so that it reads as the end of
/// input, standard output and standard error so that every write to them fails. Before
/// it, a file that the program opens could become one of them.
void open_missing_standard_streams();

/// What read_console_char returns at the end of input (or on a read failure).
inline constexpr int kEndOfInput = -1;

/// Takes the next character of standard input (0 to 255): a CR LF pair arrives as one
/// LF, a Ctrl-Z byte or the terminal's end-of-input key as the end of input, which sets
/// the end-of-file indicator. While the indicator is set, the end of input is returned
/// at once.
int read_console_char();
/// The end-of-file indicator of standard input.
bool console_at_end();
/// Clears the end-of-file indicator, so that the next read waits again.
void clear_console_end();

/// Writes `text` to standard output as it is (buffered).
void write_output(std::string_view text);
/// Writes `texts` to standard output one after another, as write_output writes one text:
/// a line made of parts goes out without first being made whole.
void write_output(std::initializer_list<std::string_view> texts);
/// Writes `text` to standard error as it is, after flushing standard output.
void write_error(std::string_view text);
/// The name of the standard stream ("Standard output", "Standard error") whose file the
/// host could not tell apart from the file that the last replacement was to replace,
/// which was refused for it; empty when the last replacement was refused for another
/// cause, or was not refused.
std::string_view stream_not_told_apart();
/// Writes what standard output has buffered; false once any write to standard output has
/// failed (a full device, a closed pipe), whatever was written since.
bool flush_output();

}  // namespace brivel
