// The test of every byte of a text for what stops a bulk run of whole lines. It is the one
// place that knows the processor's vectors (16-byte SSE2 on x86-64, which every such
// processor has); elsewhere a portable loop does the same.
#pragma once

#include <cstddef>
#include <string_view>

namespace brivel {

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

/// Finds the first byte of `text`, a text that begins where a line begins, that stops a
/// run of whole lines which a copy keeps as they are stored: a NUL at the start or right
/// after an LF, an LF that no CR precedes, or a Ctrl-Z. Its index, or the size of the
/// text if there is none.
std::size_t find_stored_run_stop(std::string_view text);

}  // namespace brivel
