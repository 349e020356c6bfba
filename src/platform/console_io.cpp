// The console: standard input as a DOS text stream, standard output buffered, standard
// error written at once. Standard input is read only through read_console_char.
//
// A stop may come in the middle of a write to either stream (the host lets one in before
// each part that it writes, or while it waits for a stream that is not ready): the run
// then ends from inside that write, and its ending writes what the write had still to
// write before its own words, so that every line the run made goes out once, in order.

#include "platform/console_io.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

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
// Standard output goes out in pieces of a block, or of 16 KiB where a block is larger:
// progress messages need no more, and a smaller buffer keeps a run's memory down.
const std::size_t kOutputFlushSize = std::min(host::kBlockSize, std::size_t{16} * 1024);
std::string output_buffer;   // what the run wrote to standard output, until it has gone out
bool output_failed = false;  // a write to standard output has failed

/// A write to a standard stream that a stop may cut short: while it is under way, the
/// part of its text that has not gone out yet.
struct StreamWrite {
  bool under_way = false;
  std::string_view unwritten;
};

StreamWrite output_write;
StreamWrite error_write;

/// Writes to `stream` what `write` has still to write, if it is under way; false on a
/// failure. From inside the ending of a stop, this finishes a write that the stop cut short.
bool finish(host::Stream stream, StreamWrite& write) {
  if (!write.under_way) return true;
  const bool written = host::write_stream(stream, write.unwritten);
  write = {};
  return written;
}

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

void write_output(std::string_view text) { write_output({text}); }

void write_output(std::initializer_list<std::string_view> texts) {
  check_interrupt();
  for (const std::string_view text : texts) output_buffer.append(text);
  if (output_buffer.size() >= kOutputFlushSize) flush_output();
}

void write_error(std::string_view text) {
  // In the ending of a stop: a text of standard error that the stop kept from going out
  // goes first, after what standard output had still to write before it.
  if (error_write.under_way) {
    flush_output();
    finish(host::Stream::kError, error_write);
  }
  // Under way before standard output is flushed, so that a stop during that flush finds
  // this text still to be written too.
  error_write = {true, text};
  flush_output();
  finish(host::Stream::kError, error_write);
}

bool flush_output() {
  // A flush that a stop cut short goes on from where it was, and nothing of it is written
  // twice: the host takes each part off the text once it has gone out.
  if (!output_write.under_way && !output_buffer.empty()) output_write = {true, output_buffer};
  // The run goes on with its files; the driver reports the failure when the run ends.
  if (!finish(host::Stream::kOutput, output_write)) output_failed = true;
  output_buffer.clear();
  return !output_failed;
}

std::string_view stream_not_told_apart() {
  const std::optional<host::Stream> stream = host::untold_stream();
  if (!stream) return {};
  return *stream == host::Stream::kOutput ? "Standard output" : "Standard error";
}

}  // namespace brivel
