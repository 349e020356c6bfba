// The entry of the build command: the common start that finds and opens the structure
// file, then the filtered listing or the build of the output menu file.
#include "console/failure_report.h"
#include "menu_build/build.h"
#include "menu_build/build_steps.h"
#include "platform/paths.h"
#include "readers/readers.h"

namespace brivel {

namespace {

/// The common start: tests and opens the structure file `name`. Returns 0, or -101 to
/// -103 after writing the failure's message.
Status open_structure(const std::string& name, TextReader& structure) {
  if (name.empty()) {
    return report_failure(status::kNoStructureFileName,
                          {"brivel: Missing structure file name, check command line.\n"});
  }
  if (!path_exists(name)) {
    return report_failure(status::kStructureFileNotFound,
                          {"brivel: Can not find structure file name: ", name, "\n"});
  }
  if (!structure.open(name)) {
    return report_failure(status::kStructureFileNotOpened,
                          {"brivel: Can not open structure file ", name, ".\n"});
  }
  return status::kSuccess;
}

}  // namespace

Status run_build(std::string_view structure_name, std::string& menu_name,
                 std::string_view directory, bool overwrite, bool list) {
  const std::string name(structure_name);
  TextReader structure;
  const Status opened = open_structure(name, structure);
  if (opened != status::kSuccess) return opened;
  // One line buffer serves the whole run: the answers and the lines of every file.
  std::string line;
  if (list) return list_structure(structure, name, line);
  return build_menu(structure, name, menu_name, directory, overwrite, line);
}

}  // namespace brivel
