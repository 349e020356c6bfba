// The files that generation writes: their names through the output file name dialogue,
// their opening, and every write and close checked, so that a full disk is a failure.
#include <initializer_list>
#include <string>

#include "console/output_name.h"
#include "generate/generation.h"
#include "generate/names.h"
#include "platform/console_io.h"
#include "platform/paths.h"
#include "readers/readers.h"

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

  /// Opens the file of `path` as the file of `target_` is opened.
  WriterOpen open_file(const std::string& path, bool is_new, bool structure);
  /// Makes the pieces a set of their own, where the structure file is a replacement.
  void start_piece_set();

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
  const bool structure = &target_ == &run_.structure;
  switch (open_file(path, is_new, structure)) {
    case WriterOpen::kOpened:
      break;
    case WriterOpen::kExists:
      return NameOpen::kExists;
    case WriterOpen::kSpared:
      return fail(status::kGeneratesMenuFile,
                  {"brivel: ", path, " is the menu file being split.\n"});
    case WriterOpen::kFailed: {
      const NameOpen failed =
          fail(request_.open_failure, {request_.opening, path, request_.closing});
      report_stream_not_told_apart(path);
      return failed;
    }
  }
  target_.path = path;
  run_.overwrite.record_written(target_.file);
  if (structure) {
    run_.overwrite.hold_name(path);
    start_piece_set();
  }
  return NameOpen::kOpened;
}

WriterOpen GeneratedOpener::open_file(const std::string& path, bool is_new, bool structure) {
  // Emptying the menu file would lose the very lines that are being split. The structure
  // file replaces the file of its name only when the split succeeds, and so do the pieces
  // as a set; a piece that the existence test found missing is made as a new file.
  TextWriter& file = target_.file;
  if (structure) {
    // Where the directory is empty, no piece has an old file to keep.
    run_.pieces_in_place = is_empty_directory(run_.directory);
    return file.open_replacing(path, run_.menu);
  }
  if (run_.pieces) {
    return run_.pieces->open(path, is_new, run_.overwrite.is_own(path, !is_new), run_.menu);
  }
  return is_new ? file.open_new(path) : file.open_sparing(path, run_.menu);
}

void GeneratedOpener::start_piece_set() {
  // A structure file written in place (a device) or through a standard stream cannot be
  // read again: its pieces are written where they stand.
  if (!target_.file.replacement().active()) return;
  run_.piece_names.emplace(run_);
  run_.pieces.emplace(*run_.piece_names, run_.piece.file, run_.pieces_in_place);
  run_.overwrite.watch_set(*run_.pieces);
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

Status write_generated(GeneratedFile& target, std::string_view line) {
  return target.file.write_line(line) ? status::kSuccess : report_write_error(target);
}

namespace {

/// The status of a commit of `target` that ended as `result`, reported where it failed.
Status commit_status(WriterCommit result, const GeneratedFile& target) {
  switch (result) {
    case WriterCommit::kCommitted:
      return status::kSuccess;
    case WriterCommit::kStandardOutputFailed:
      return report_standard_output_failure(status::kGenerateStandardOutputError);
    case WriterCommit::kWriteFailed:
      break;
  }
  return report_write_error(target);
}

/// The pieces put in place right before the structure file, with the stops held.
class PiecesInPlace final : public CommitStep {
 public:
  explicit PiecesInPlace(FileSet& pieces) : pieces_(pieces) {}
  bool take() override {
    result = pieces_.commit();
    return result.committed;
  }
  /// True when a piece's replacement failed.
  bool failed() const { return !result.failed.empty(); }

  SetCommit result;

 private:
  FileSet& pieces_;
};

/// Reports the piece whose replacement failed in the commit of the set.
Status report_piece_commit_failure(const SetCommit& result) {
  const Status failure = report_failure(status::kGeneratedWriteError,
                                        {"brivel: Write error on ", result.failed, ".\n"});
  if (!result.kept.empty()) report_kept_copy(result.failed, result.kept);
  return failure;
}

}  // namespace

Status close_generated(GeneratedFile& target) {
  return commit_status(target.file.commit(), target);
}

Status commit_split(Generation& run) {
  if (const Status closed = close_generated(run.piece); closed != status::kSuccess) return closed;
  if (!run.pieces) return close_generated(run.structure);
  // The structure file's names are written out and standard output is checked first, so
  // that a failure of either still finds every piece by its name line.
  if (!run.structure.file.flush()) return report_write_error(run.structure);
  if (!flush_output()) return report_standard_output_failure(status::kGenerateStandardOutputError);
  PiecesInPlace pieces(*run.pieces);
  const WriterCommit committed = run.structure.file.commit(&pieces);
  if (committed == WriterCommit::kWriteFailed && pieces.failed()) {
    return report_piece_commit_failure(pieces.result);
  }
  return commit_status(committed, run.structure);
}

StructureNames::StructureNames(Generation& run) : run_(run) {
  // The ending may read the names when memory has run out: what they need is taken now.
  line_.reserve(kReadLimit + 1);
}

bool StructureNames::restart() {
  // What the structure file holds so far is all on its disk before it is read.
  run_.structure.file.flush_for_reading();
  return file_.open_temporary(run_.structure.file.replacement());
}

bool StructureNames::next(std::string& dos_path) {
  for (;;) {
    const ReaderResult result = read_structure_line(file_, line_);
    if (result == kEndOfFile || result == kReadFailure) return false;
    if (result < 0) continue;
    dos_path = run_.with_path ? line_ : join_dos_path(run_.directory, line_);
    return true;
  }
}

void append_name_line(const Generation& run, std::string_view plain_name, std::string& text) {
  text.append("    ");
  if (run.with_path) {
    text.append(join_dos_path(run.full_directory, plain_name));
  } else {
    text.append(plain_name);
  }
  text.push_back('\n');
}

void close_quietly(Generation& run) {
  // The first failure has been reported; later ones while closing change nothing. The
  // set reads the structure file's names before that file goes.
  if (run.pieces) run.pieces->abandon();
  run.piece.file.close();
  run.structure.file.close();
  run.menu.close();
}

}  // namespace brivel
