// The files that generation writes: their names through the output file name dialogue,
// their opening, and every write and close checked, so that a full disk is a failure.
#include <initializer_list>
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

namespace {

/// Opens the files of the names that the dialogue settles for `target`.
class GeneratedOpener final : public NameOpener {
 public:
  GeneratedOpener(Generation& run, GeneratedFile& target, const GeneratedRequest& request)
      : run_(run), target_(target), request_(request) {}

  NameOpen open(const std::string& path, bool is_new) override;
  /// The status of the failure that the last open reported, or 0.
  Status failure() const { return failure_; }

 private:
  /// Reports the failure `status` with `message`; returns kFailed.
  NameOpen fail(Status status, std::initializer_list<std::string_view> message) {
    failure_ = report_failure(status, message);
    return NameOpen::kFailed;
  }

  Generation& run_;
  GeneratedFile& target_;
  const GeneratedRequest& request_;
  Status failure_ = status::kSuccess;
};

NameOpen GeneratedOpener::open(const std::string& path, bool is_new) {
  if (const Status closed = close_generated(target_); closed != status::kSuccess) {
    failure_ = closed;
    return NameOpen::kFailed;
  }
  // Emptying the menu file would lose the very lines that are being split. The structure
  // file replaces the file of its name only when the split succeeds; pieces are written
  // in place, and a piece that the existence test found missing is made as a new file.
  const bool structure = &target_ == &run_.structure;
  TextWriter& file = target_.file;
  const WriterOpen opened = structure ? file.open_replacing(path, run_.menu)
                            : is_new  ? file.open_new(path)
                                      : file.open_sparing(path, run_.menu);
  switch (opened) {
    case WriterOpen::kOpened:
      break;
    case WriterOpen::kExists:
      return NameOpen::kExists;
    case WriterOpen::kSpared:
      return fail(status::kGeneratesMenuFile,
                  {"brivel: ", path, " is the menu file being split.\n"});
    case WriterOpen::kFailed:
      return fail(request_.open_failure, {request_.opening, path, request_.closing});
  }
  target_.path = path;
  run_.overwrite.record_written(file);
  if (structure) run_.overwrite.hold_name(path);
  return NameOpen::kOpened;
}

}  // namespace

ChosenName open_generated(Generation& run, GeneratedFile& target, const GeneratedRequest& request,
                          Status& failure) {
  GeneratedOpener opener(run, target, request);
  ChosenName name = choose_output_name(
      {request.kind, request.proposal, request.extension, run.directory, request.header},
      run.overwrite, opener);
  failure = opener.failure();
  return name;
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
