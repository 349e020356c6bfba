// The report of a failed step, shared by both commands: the message goes to standard
// error in one write, which an interrupt cannot cut in half, and the step's status comes
// back for the caller to return.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/status.h"

namespace brivel {

/// Writes the pieces of `message` to standard error in one write; returns `failure`.
Status report_failure(Status failure, std::initializer_list<std::string_view> message);

/// Reports that standard output did not take all that was written to it: "brivel: Write
/// error on standard output.\n". Returns `failure`, the command's status for it.
Status report_standard_output_failure(Status failure);

/// Reports that the old file `path` is gone and that its new text, the only copy now, is
/// the file `kept`, which stays: "brivel: %s is gone; its new text is kept in %s.\n".
void report_kept_copy(std::string_view path, std::string_view kept);

/// Reports a failed read of `file_name`: "brivel: Read error in <file_name> at or near
/// <line>\n", `line` being what the reader left in the caller's line buffer. Returns
/// `failure`.
Status report_read_error(Status failure, std::string_view file_name, std::string_view line);

}  // namespace brivel
