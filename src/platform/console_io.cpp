// The console: standard input as a DOS text stream, standard output buffered, standard
// error written at once. Standard input is read only through read_console_char.

#include "platform/console_io.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "platform/host.h"
#include "platform/interrupt.h"

namespace brivel {
namespace {

struct ConsoleInput {
  std::array<unsigned char, 4096> block{};
  std::size_t begin = 0;
  std::size_t end = 0;
  bool at_end = false;
};

ConsoleInput input;
std::string output_buffer;
bool output_failed = false;  // a write to standard output has failed

/// Reads more of standard input into the block; false at its end or on a failure. With
/// `wait` false it only takes what has already arrived.
bool fill_input(bool wait) {
  const std::ptrdiff_t got = host::read_input(input.block.data(), input.block.size(), wait);
  if (got == 0 && wait) input.at_end = true;
  if (got <= 0) return false;
  input.begin = 0;
  input.end = static_cast<std::size_t>(got);
  return true;
}

/// True when the next byte of standard input is a line feed; it is then taken. A CR LF
/// pair is one line feed of the text stream. Redirected input may bring the LF with its
/// next read, so it is awaited there; at the console only what has arrived counts, as the
/// console hands over whole lines.
bool take_line_feed_after_cr() {
  if (input.begin == input.end && !fill_input(!host::input_is_console())) return false;
  if (input.block[input.begin] != '\n') return false;
  ++input.begin;
  return true;
}

}  // namespace

void open_missing_standard_streams() { host::open_missing_standard_streams(); }

int read_console_char() {
  check_interrupt();
  flush_output();
  if (input.at_end) return kEndOfInput;
  if (input.begin == input.end && !fill_input(true)) return kEndOfInput;
  const int c = input.block[input.begin++];
  if (c == host::kCtrlZ) {
    input.at_end = true;
    return kEndOfInput;
  }
  if (c == '\r' && take_line_feed_after_cr()) return '\n';
  return c;
}

bool console_at_end() { return input.at_end; }

void clear_console_end() { input.at_end = false; }

void write_output(std::string_view text) {
  check_interrupt();
  output_buffer.append(text);
  if (output_buffer.size() >= host::kBlockSize) flush_output();
}

void write_error(std::string_view text) {
  flush_output();
  host::write_stream(host::Stream::kError, text);
}

bool flush_output() {
  if (output_buffer.empty()) return !output_failed;
  // Taken out of the buffer before the write starts, so that the ending's flush after an
  // interrupt during the write does not write it a second time.
  const std::string pending = std::move(output_buffer);
  output_buffer.clear();
  // The run goes on with its files; the driver reports the failure when the run ends.
  if (!host::write_stream(host::Stream::kOutput, pending)) output_failed = true;
  return !output_failed;
}

std::string_view stream_not_told_apart() {
  const std::optional<host::Stream> stream = host::untold_stream();
  if (!stream) return {};
  return *stream == host::Stream::kOutput ? "Standard output" : "Standard error";
}

}  // namespace brivel
