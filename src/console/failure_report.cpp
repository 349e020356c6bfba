// The report of a failed step.
#include "console/failure_report.h"

#include <string>

#include "platform/console_io.h"

namespace brivel {

Status report_failure(Status failure, std::initializer_list<std::string_view> message) {
  std::string text;
  // Joins the pieces with nothing between them, so callers supply their own spaces and line end;
  // text holds copies, so the views need to last only for this call.
  for (const std::string_view part : message) text.append(part);
  write_error(text);
  return failure;
}

Status report_standard_output_failure(Status failure) {
  return report_failure(failure, {"brivel: Write error on standard output.\n"});
}

Status report_read_error(Status failure, std::string_view file_name, std::string_view line) {
  // With an empty line the message still ends in "at or near " and the line end.
  return report_failure(failure, {"brivel: Read error in ", file_name, " at or near ", line, "\n"});
}

void report_stream_not_told_apart(std::string_view name) {
  const std::string_view stream = stream_not_told_apart();
  if (stream.empty()) return;
  write_error("brivel: " + std::string(stream) +
              " is redirected to a file that can not be told apart from " + std::string(name) +
              ".\n");
}

void report_kept_copy(std::string_view final_name, std::string_view kept) {
  write_error("brivel: The old " + std::string(final_name) +
              " is deleted; its new text is kept in " + std::string(kept) + ".\n");
}

}  // namespace brivel
