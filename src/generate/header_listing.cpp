// The header listing (mode 1): every header line of the menu file on standard output,
// main menu headers flush left and submenu headers after two blanks, each line ending as
// it ended in the menu file.
#include <string>

#include "generate/generation.h"
#include "platform/console_io.h"

namespace brivel {

Status list_headers(Generation& run) {
  write_output("\nMenu header listing of " + std::string(run.menu_name) + "\n\n");
  for (;;) {
    const ReaderResult result = read_menu_line(run.menu, run.line);
    if (result == kMainMenuHeader) write_output(run.line);
    if (result == kSubmenuHeader) write_output("  " + run.line);
    if (result == kEndOfFile) break;
    if (result == kReadFailure) return report_menu_read_error(run, status::kHeaderListingReadError);
  }
  run.menu.close();
  return status::kSuccess;
}

}  // namespace brivel
