// The filtered listing of a structure file: every header and name line that the reader
// hands over, as its first word, flush left for a main menu header, after two blanks for a
// submenu header and after four blanks for a name line.
#include "console/failure_report.h"
#include "menu_build/build_steps.h"
#include "platform/console_io.h"
#include "readers/readers.h"

namespace brivel {
namespace {

/// The indentation of a listed line by the reader's result for it.
std::string_view indent_for(ReaderResult result) {
  if (result == kMainMenuHeader) return "";
  if (result == kSubmenuHeader) return "  ";
  return "    ";
}

}  // namespace

Status list_structure(TextReader& structure, std::string_view structure_name, std::string& line) {
  write_output("\nFiltered listing of " + std::string(structure_name) + "\n\n");
  ReaderResult result;
  while ((result = read_structure_line(structure, line)) != kEndOfFile && result != kReadFailure) {
    write_output(std::string(indent_for(result)) + line + "\n");
  }
  // Nothing was written to the structure file, so its close cannot lose anything.
  structure.close();
  if (result == kReadFailure) {
    return report_read_error(status::kListingReadError, structure_name, line);
  }
  return status::kSuccess;
}

}  // namespace brivel
