// The files that generation writes: their names through the output file name dialogue,
// their opening, and every write and close checked, so that a full disk is a failure.
#include <string>

#include "console/output_name.h"
#include "generate/generation.h"
#include "generate/names.h"
#include "platform/paths.h"

namespace brivel {

Status report_write_error(const GeneratedFile& target) {
  return report_failure(status::kGeneratedWriteError,
                        {"brivel: Write error on ", target.path, ".\n"});
}

Status report_menu_read_error(const Generation& run, Status failure) {
  return report_read_error(failure, run.menu_name, run.line);
}

ReaderResult wanted_header(GenerateMode mode) {
  return mode == GenerateMode::kMainMenus ? kMainMenuHeader : kSubmenuHeader;
}

ChosenName choose_generated_name(const Generation& run, std::string_view kind,
                                 std::string_view extension, std::string_view proposal,
                                 std::string_view header) {
  return choose_output_name({kind, proposal, extension, run.directory, header}, run.overwrite);
}

Status open_generated(Generation& run, GeneratedFile& target, const ChosenName& name,
                      Status open_failure, std::string_view opening, std::string_view closing) {
  const std::string& path = name.path;
  if (const Status closed = close_generated(target); closed != status::kSuccess) return closed;
  // Emptying the menu file would lose the very lines that are being split. The structure
  // file replaces the file of its name only when the split succeeds; pieces are written
  // in place.
  const bool structure = &target == &run.structure;
  const WriterOpen opened = structure ? target.file.open_replacing(path, run.menu)
                                      : target.file.open_sparing(path, run.menu);
  switch (opened) {
    case WriterOpen::kOpened:
      break;
    case WriterOpen::kSpared:
      return report_failure(status::kGeneratesMenuFile,
                            {"brivel: ", path, " is the menu file being split.\n"});
    case WriterOpen::kFailed:
      return report_failure(open_failure, {opening, path, closing});
  }
  target.path = path;
  run.overwrite.record_created(path);
  return status::kSuccess;
}

Status write_generated(GeneratedFile& target, std::string_view text) {
  return target.file.write(text) ? status::kSuccess : report_write_error(target);
}

Status close_generated(GeneratedFile& target) {
  switch (target.file.commit()) {
    case WriterCommit::kCommitted:
      return status::kSuccess;
    case WriterCommit::kStandardOutputFailed:
      return report_standard_output_failure(status::kGenerateStandardOutputError);
    case WriterCommit::kWriteFailed:
      break;
  }
  return report_write_error(target);
}

std::string name_line(const Generation& run, std::string_view plain_name) {
  const std::string name =
      run.with_path ? join_dos_path(run.full_directory, plain_name) : std::string(plain_name);
  return "    " + name + "\n";
}

void close_quietly(Generation& run) {
  // The first failure has been reported; later ones while closing change nothing.
  run.structure.file.close();
  run.menu.close();
}

}  // namespace brivel
