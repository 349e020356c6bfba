// The set-up of a split (modes 2 and 3): the menu file must hold a wanted header, it is
// rewound for the pass, the target directory is checked, its full path is captured for
// option p, and the structure file is named and created.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "generate/generation.h"
#include "generate/names.h"
#include "platform/console_io.h"
#include "platform/paths.h"
#include "readers/readers.h"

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

Status report_no_working_directory() {
  // The query that failed was to fill the path this message names: it has none.
  return report_failure(status::kNoWorkingDirectory,
                        {"brivel: Can not get current working directory .\n"});
}

/// The full path of the target directory, found from inside it; the working directory
/// is the one of the start again afterwards, entered by its handle, never by a path
/// text. Without a handle the directory is not changed at all.
Status capture_target_path(const Generation& run, const FullPath& saved, FullPath& target) {
  const HeldDirectory start;
  if (!start.holds()) return report_no_working_directory();
  if (!change_directory(run.directory)) {
    return report_failure(status::kDirectoryNotChanged,
                          {"brivel: Can not change directory to ", run.directory, ".\n"});
  }
  const std::optional<FullPath> found = working_directory();
  const bool back = start.enter();
  if (!found) {
    return report_failure(status::kNoTargetDirectoryPath,
                          {"brivel: Can not get generated files directory.\n"});
  }
  if (!back) {
    return report_failure(
        status::kDirectoryNotChanged,
        {"brivel: Can not change back to directory to ", saved.dos.value_or(saved.shown), ".\n"});
  }
  target = *found;
  return status::kSuccess;
}

/// A name line is one word of one read: four blanks, the path in DOS form, a "\" and an
/// 8.3 name of at most 12 characters, all within one read's characters but the line end.
/// Nor can a word hold a line feed, a Ctrl-Z (the end of a text file) or a NUL: a structure
/// file would not give them back.
bool fits_name_line(const FullPath& path) {
  constexpr std::size_t kRoom = kReadLimit - 1 - 4 - 1 - 12;
  constexpr std::string_view kNotInAWord{" \t\n\x1a\0", 5};
  return path.dos && path.dos->size() <= kRoom &&
         path.dos->find_first_of(kNotInAWord) == std::string::npos;
}

/// With option p: the full path of the target directory, or of the working directory,
/// which every name line holds.
Status capture_full_directory(Generation& run) {
  if (!run.with_path) return status::kSuccess;
  const std::optional<FullPath> saved = working_directory();
  if (!saved) return report_no_working_directory();
  FullPath full = *saved;
  if (!run.directory.empty()) {
    const Status captured = capture_target_path(run, *saved, full);
    if (captured != status::kSuccess) return captured;
  }
  if (!fits_name_line(full)) {
    return report_failure(
        status::kFullPathNotWritable,
        {"brivel: Full path ", full.shown, " can not be written in a structure file.\n"});
  }
  run.full_directory = *full.dos;
  return status::kSuccess;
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
