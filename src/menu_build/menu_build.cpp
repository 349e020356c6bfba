// The build of an output menu file from a structure file: each header line's first word
// on a line of its own and each named menu source file copied whole, in the order of the
// structure file. The output menu file replaces the file of its name only when the build
// succeeds: the first failure ends the build and leaves that file as it was.
#include <initializer_list>
#include <optional>

#include "console/failure_report.h"
#include "menu_build/build_steps.h"
#include "platform/console_io.h"
#include "platform/paths.h"
#include "readers/readers.h"

namespace brivel {
namespace {

/// One build: the structure file walked, the output menu file written, and whether the
/// last copied source left its last line without a line end.
class MenuBuild {
 public:
  MenuBuild(TextReader& structure, std::string_view structure_name, std::string_view menu_name,
            std::string_view directory, std::string& line)
      : structure_(structure),
        structure_name_(structure_name),
        menu_name_(menu_name),
        directory_(directory),
        line_(line) {}

  /// Creates the output menu file and fills it; every file is closed on return.
  Status run();

 private:
  /// Opens the output menu file for writing, unless it is the structure file itself.
  Status create_output();
  /// Reads the structure file to its end and acts on each header and name line.
  Status walk();
  /// Writes the header's first word in the line buffer as a line of its own.
  Status add_header();
  /// Copies the menu source file that the name line in the line buffer names.
  Status add_source();
  /// Copies every line of the open `source` unchanged but for its line end, which becomes
  /// CR LF; -110 on a read failure, -112 on a write failure.
  Status copy_source(TextReader& source, const std::string& path);
  /// Ends the line that the last copied source left open, if it did; false if the write
  /// failed.
  bool end_open_line();
  /// Closes the structure file and the output menu file, then returns 0, -112 if the
  /// output menu file did not take all that was written, or -115 if standard output did
  /// not (the output menu file is then not replaced).
  Status finish();
  /// Reports `message` as the failure `status`, closes both files and returns `status`.
  Status fail(Status status, std::initializer_list<std::string_view> message);
  /// Fails with -112: the output menu file did not take a write.
  Status write_failed();
  /// Fails with `status`: a read of `file_name` failed at the line in the line buffer.
  Status read_failed(Status status, std::string_view file_name);
  /// Closes the structure file and the output menu file; a failure here changes nothing,
  /// as the run has already failed.
  void close_files();

  TextReader& structure_;       // the structure file, open until the build ends
  std::string structure_name_;  // as typed, for the messages
  std::string menu_name_;       // the output menu file, as the dialogue settled it
  std::string_view directory_;  // where plain source names are found; empty for none
  std::string& line_;           // the run's one line buffer
  TextWriter output_;           // the output menu file, a replacement until commit()
  TextReader source_;           // the menu source file being copied, one after another
  // The file now of the output menu file's name, looked at once: it stays that file until
  // the commit, so a source is compared with it without a query of the name each time.
  std::optional<NamedFile> replaced_;
  bool line_open_ = false;  // the last source copied left its last line without end
};

Status MenuBuild::run() {
  const Status created = create_output();
  return created == status::kSuccess ? walk() : created;
}

Status MenuBuild::create_output() {
  // Replacing the structure file would lose the very lines the build is made of.
  switch (output_.open_replacing(menu_name_, structure_)) {
    case WriterOpen::kOpened:
      break;
    case WriterOpen::kSpared:
      return fail(status::kOutputIsStructureFile,
                  {"brivel: Output menu file ", menu_name_, " is the structure file.\n"});
    case WriterOpen::kFailed:
    case WriterOpen::kExists: {  // never, as no new file is wanted
      const Status failed = fail(status::kOutputMenuNotOpened, {"brivel: Can not open menu file ",
                                                                menu_name_, " for writing.\n"});
      report_stream_not_told_apart(menu_name_);
      return failed;
    }
  }
  replaced_.emplace(menu_name_);
  write_output({"\nCreating menu file: ", menu_name_, "\n\n"});
  return status::kSuccess;
}

Status MenuBuild::walk() {
  while (true) {
    const ReaderResult result = read_structure_line(structure_, line_);
    if (result == kEndOfFile) return finish();
    if (result == kReadFailure) return read_failed(status::kStructureReadError, structure_name_);
    const Status added = result > 0 ? add_source() : add_header();
    if (added != status::kSuccess) return added;
  }
}

Status MenuBuild::add_header() {
  // A first word holds no line feed: it goes out as a line of its own, as it stands.
  if (!end_open_line() || !output_.write_line(line_ + "\n")) return write_failed();
  return status::kSuccess;
}

Status MenuBuild::add_source() {
  const std::string path = compose_source_path(line_, directory_);
  // The open comes first, as one system call tells most sources apart; only a source
  // that does not open is tested further, so the failures keep their order.
  const bool opened = source_.open(path);
  if (!opened && !path_exists(path)) {
    return fail(status::kSourceNotFound, {"brivel: Menu source file ", path, " does not exist.\n"});
  }
  // The output menu file is replaced only when the build succeeds, so a source that is
  // the file now of that name would be lost with it; one that is the file being written
  // (the temporary file that becomes it, by any name) would be copied into itself.
  const bool is_output = opened ? source_.is_same_file(*replaced_) || source_.is_same_file(output_)
                                : names_same_file(path, menu_name_);
  if (is_output) {
    source_.close();
    return fail(status::kSourceIsOutputMenu,
                {"brivel: Menu source file ", path, " is the output menu file.\n"});
  }
  if (!opened) {
    return fail(status::kSourceNotOpened, {"brivel: Can not open menu read file ", path, ".\n"});
  }
  write_output({"Adding ", path, " to menu file.\n"});
  const Status copied = copy_source(source_, path);
  // A menu source file is only read, so its close cannot lose anything.
  source_.close();
  return copied;
}

Status MenuBuild::copy_source(TextReader& source, const std::string& path) {
  LineCopy copy(source, line_, CopyUntil::kEndOfFile);
  // The line that an earlier source left open ends before this source's first line.
  const CopyEnd end = copy.copy_to(output_, line_open_ ? "\n" : "");
  if (end.stop == CopyStop::kWriteFailure) return write_failed();
  if (end.stop == CopyStop::kReadFailure) return read_failed(status::kSourceReadError, path);
  // An empty source leaves an open line open for the next output.
  if (end.copied) line_open_ = !copy.at_line_start();
  return status::kSuccess;
}

bool MenuBuild::end_open_line() {
  if (!line_open_) return true;
  line_open_ = false;
  return output_.write("\n");
}

Status MenuBuild::finish() {
  structure_.close();
  switch (output_.commit()) {
    case WriterCommit::kCommitted:
      return status::kSuccess;
    case WriterCommit::kStandardOutputFailed:
      return report_standard_output_failure(status::kBuildStandardOutputError);
    case WriterCommit::kWriteFailed:
      break;
  }
  const Status failed = write_failed();
  if (!output_.kept_copy().empty()) report_kept_copy(menu_name_, output_.kept_copy());
  return failed;
}

Status MenuBuild::fail(Status status, std::initializer_list<std::string_view> message) {
  report_failure(status, message);
  close_files();
  return status;
}

Status MenuBuild::write_failed() {
  return fail(status::kOutputMenuWriteError, {"brivel: Write error on ", menu_name_, ".\n"});
}

Status MenuBuild::read_failed(Status status, std::string_view file_name) {
  report_read_error(status, file_name, line_);
  close_files();
  return status;
}

void MenuBuild::close_files() {
  structure_.close();
  output_.close();
}

}  // namespace

Status build_menu(TextReader& structure, std::string_view structure_name, std::string& menu_name,
                  std::string_view directory, bool overwrite, std::string& line) {
  if (!settle_menu_name(menu_name, overwrite, line)) {
    structure.close();
    return report_failure(status::kNoOutputMenuName,
                          {"brivel: Can not make output menu filename.\n"});
  }
  return MenuBuild(structure, structure_name, menu_name, directory, line).run();
}

}  // namespace brivel
