// The passes over every byte of a text: the test for what stops a bulk run of whole lines,
// and the copy that puts a CR before each line feed; and the search from a text's end for
// its last line feed, where whole lines end. It is the one place that knows the
// processor's vectors: 16 bytes (SSE2 on x86-64, which every such processor has), and 64
// where the processor has them (AVX-512 with byte compares), chosen when the program
// starts; elsewhere a portable loop does the same.
#pragma once

#include <cstddef>
#include <string_view>

namespace brivel {

/// The widths of vector that the passes can use, narrowest first.
enum class Vectors { kNone, kNarrow, kWide };

/// Makes the passes use `vectors`, or the widest that the processor has if it has no such
/// vectors, so that a test can take each way; returns what they use now.
Vectors use_vectors(Vectors vectors);

/// Where a test of a text for the stops of a bulk run found the first, and what it saw
/// before it.
struct RunStop {
  std::size_t at = 0;
  bool lone_line_feed = false;
};

/// Finds the first byte of `text`, from its second on, that stops a bulk run of whole
/// lines: a NUL right after an LF, and with `stars` an asterisk right after an asterisk.
/// `at` is its index, or the size of the text if there is none; `lone_line_feed` is set
/// when an LF that no CR precedes may stand from the second byte to it.
RunStop find_run_stop(std::string_view text, bool stars);

/// What a copy with CRs took of its text and made of it.
struct CrCopy {
  std::size_t taken = 0;  ///< the bytes of the text copied
  std::size_t made = 0;   ///< the bytes written, the CRs put in counted
  bool after_cr = false;  ///< the last byte taken is a CR
};

/// Copies the start of `text` to `out`, which has room for `room` bytes, with a CR before
/// each LF; with `pairs_kept`, not before an LF that follows a CR (`after_cr` tells whether
/// the byte before `text` is one). It takes as much as the room surely holds: with a room
/// of at least 2 bytes, at least one byte of a text that is not empty.
CrCopy copy_with_crs(std::string_view text, char* out, std::size_t room, bool pairs_kept,
                     bool after_cr);

/// What a copy of whole lines took of its text and made of it.
struct LinesCopy {
  std::size_t taken = 0;  ///< the bytes of the text copied: whole lines
  std::size_t made = 0;   ///< the bytes written
  bool stopped = false;   ///< the copy ended at the stop or the end of the text, not the room's
};

/// Copies to `out`, which has room for `room` bytes, the whole lines at the start of `text`
/// (which begins where a line begins) that stand before its first stop, as find_run_stop
/// finds it, and a NUL that begins the text is a stop too; each LF that no CR precedes gets
/// a CR before it. It takes as many as the room holds, the test for the stop and the copy
/// in one pass over the bytes where the processor's vectors allow.
LinesCopy copy_lines_with_crs(std::string_view text, char* out, std::size_t room, bool stars);

/// The index of the last LF of `text`, or npos if it holds none: the search from the end
/// for where the last whole line ends, or where the line before it does.
std::size_t find_last_line_feed(std::string_view text);

/// Finds the first byte of `text`, a text that begins where a line begins, that stops a
/// run of whole lines which a copy keeps as they are stored: a NUL at the start or right
/// after an LF, an LF that no CR precedes, or a Ctrl-Z. Its index, or the size of the
/// text if there is none.
std::size_t find_stored_run_stop(std::string_view text);

}  // namespace brivel
