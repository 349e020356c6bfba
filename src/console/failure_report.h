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

/// Reports a failed read of `file_name`: "brivel: Read error in <file_name> at or near
/// <line>\n", `line` being what the reader left in the caller's line buffer. Returns
/// `failure`.
Status report_read_error(Status failure, std::string_view file_name, std::string_view line);

/// Reports, after the open message of `name`, a replacement refused because its file can
/// not be told apart from the file of a standard stream: "brivel: Standard output is
/// redirected to a file that can not be told apart from <name>.\n" (or "Standard error").
/// Nothing when the refusal had another cause.
void report_stream_not_told_apart(std::string_view name);

/// Reports, after the write error of `final_name`, that its old file was deleted before
/// the new one could be renamed onto its name (a host that deletes first), so that the
/// temporary file `kept` holds the only copy and stays: "brivel: The old <final_name> is
/// deleted; its new text is kept in <kept>.\n".
void report_kept_copy(std::string_view final_name, std::string_view kept);

}  // namespace brivel
