// The set-up of a split (modes 2 and 3): the menu file must hold a wanted header, it is
// rewound for the pass, the target directory is checked, its full path is captured for
// option p, and the structure file is named and created.
#include <optional>
#include <string>

#include "generate/generation.h"
#include "generate/names.h"
#include "platform/console_io.h"
#include "platform/paths.h"

namespace brivel {
namespace {

/// Reads until the first wanted header; the pass starts again from the first line.
Status find_wanted_header(Generation& run) {
  for (;;) {
    const ReaderResult result = read_menu_line(run.menu, run.line);
    if (result == wanted_header(run.mode)) return status::kSuccess;
    if (result == kReadFailure) return report_menu_read_error(run, status::kHeaderSearchReadError);
    if (result != kEndOfFile) continue;
    const std::string_view kind =
        run.mode == GenerateMode::kMainMenus ? "Main menu" : "Submenu menu";
    return report_failure(status::kWantedHeadersNotFound,
                          {"brivel: ", kind, " headers not found in ", run.menu_name, "\n"});
  }
}

Status rewind_menu_file(Generation& run) {
  if (run.menu.rewind()) return status::kSuccess;
  return report_failure(status::kMenuFileNotReset, {"brivel: Can not reset ", run.menu_name, "\n"});
}

Status check_target_directory(Generation& run) {
  if (run.directory.empty()) return status::kSuccess;
  remove_trailing_separator(run.directory);
  switch (path_kind(run.directory)) {
    case PathKind::kDirectory:
      return status::kSuccess;
    case PathKind::kMissing:
      return report_failure(status::kTargetDirectoryMissing,
                            {"brivel: Directory ", run.directory, " does not exist.\n"});
    case PathKind::kOther:
      break;
  }
  return report_failure(status::kTargetNotDirectory,
                        {"brivel: ", run.directory, " is not a directory.\n"});
}

/// The full path of the target directory, found from inside it; the working directory
/// is the one of the call again afterwards.
Status capture_target_path(Generation& run, const std::string& saved) {
  if (!change_directory(run.directory)) {
    return report_failure(status::kDirectoryNotChanged,
                          {"brivel: Can not change directory to ", run.directory, ".\n"});
  }
  const std::optional<std::string> target = working_directory();
  const bool back = change_directory(saved);
  if (!target) {
    return report_failure(status::kNoTargetDirectoryPath,
                          {"brivel: Can not get generated files directory.\n"});
  }
  if (!back) {
    return report_failure(status::kDirectoryNotChanged,
                          {"brivel: Can not change back to directory to ", saved, ".\n"});
  }
  run.full_directory = *target;
  return status::kSuccess;
}

/// With option p: the full path of the target directory, or of the working directory.
Status capture_full_directory(Generation& run) {
  if (!run.with_path) return status::kSuccess;
  const std::optional<std::string> saved = working_directory();
  if (!saved) {
    // The query that failed was to fill the path this message names: it has none.
    return report_failure(status::kNoWorkingDirectory,
                          {"brivel: Can not get current working directory .\n"});
  }
  run.full_directory = *saved;
  if (run.directory.empty()) return status::kSuccess;
  return capture_target_path(run, *saved);
}

/// Names the structure file after the menu file and creates it in the target directory.
Status create_structure_file(Generation& run) {
  const std::string proposal(cut_at_first_dot(name_after_directory(run.menu_name)));
  Status failure = status::kSuccess;
  const ChosenName name =
      open_generated(run, run.structure,
                     {"structure", ".str", proposal, run.menu_name, status::kStructureNotCreated,
                      "brivel: Can not open structure file ", " for writing.\n"},
                     failure);
  if (failure != status::kSuccess) return failure;
  if (!name.chosen()) {
    return report_failure(status::kNoStructureName, {"brivel: Can not make structure filename.\n"});
  }
  write_output("\nCreating structure file: " + run.structure.path + "\n\n");
  return status::kSuccess;
}

}  // namespace

Status set_up_generation(Generation& run) {
  for (Status (*step)(Generation&) : {find_wanted_header, rewind_menu_file, check_target_directory,
                                      capture_full_directory, create_structure_file}) {
    if (const Status failed = step(run); failed != status::kSuccess) return failed;
  }
  return status::kSuccess;
}

}  // namespace brivel
