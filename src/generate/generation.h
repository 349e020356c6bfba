// The state of one run of the generate command and the steps that work on it: the
// header listing, the set-up of a split, the extraction pass, and the generated files
// with their dialogue, their checked writes and their closing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/failure_report.h"
#include "console/output_name.h"
#include "generate/generate.h"
#include "generate/generate_statuses.h"
#include "platform/file_set.h"
#include "platform/text_file.h"
#include "readers/readers.h"

namespace brivel {

/// A file that generation writes, with the path that its messages name.
struct GeneratedFile {
  TextWriter file;
  std::string path;
};

struct Generation;

/// The pieces of a split as its structure file names them, read again from the file that
/// the structure file is written to: its name lines, each joined to the target directory
/// as the piece was opened.
class StructureNames final : public MemberNames {
 public:
  explicit StructureNames(Generation& run);
  bool restart() override;
  bool next(std::string& dos_path) override;
  void stop() override { file_.close(); }

 private:
  Generation& run_;
  TextReader file_;
  std::string line_;
};

/// What one generate run keeps from the opening of the menu file to its end.
struct Generation {
  /// Takes the arguments of run_generate; the include value is decoded here.
  Generation(std::string_view menu_name, std::string_view directory, bool overwrite,
             GenerateMode mode, int include);

  std::string_view menu_name;  // as typed, for the messages
  std::string directory;       // the target directory; the set-up drops a trailing separator
  GenerateMode mode;           // the listing, or the split at submenus or at main menus
  bool include_headers;        // option i: header lines travel inside their pieces
  bool with_path;              // option p: name lines carry the full directory path
  std::string full_directory;  // with option p, the full path that the set-up found
  OverwriteRule overwrite;     // which files are replaced unasked; knows the files made
  TextReader menu;             // the menu file, open for the whole run
  GeneratedFile structure;     // the structure file, open from the set-up to the end
  GeneratedFile piece;         // the piece being written, when its file is open
  // Where the structure file replaces its file whole, the pieces are a set of its own,
  // whose names the structure file holds.
  std::optional<StructureNames> piece_names;
  std::optional<FileSet> pieces;
  bool pieces_in_place = false;  // the target directory was empty: new pieces made in place
  std::string line;              // the line last read from the menu file
  std::string structure_line;    // the line for the structure file, kept for its room
};

/// The kind of header that starts a menu file of its own in a split's `mode`.
ReaderResult wanted_header(GenerateMode mode);

/// Reports a read failure of the menu file at the line last read; returns `failure`.
Status report_menu_read_error(const Generation& run, Status failure);

/// Mode 1: lists the header lines of the open menu file on standard output.
Status list_headers(Generation& run);

/// Modes 2 and 3, before the pass: finds a wanted header, rewinds the menu file, checks
/// the target directory, captures the full directory path and creates the structure file.
Status set_up_generation(Generation& run);

/// Modes 2 and 3: the single pass that splits the menu file into its pieces; closes every
/// file of the run when it succeeds.
Status extract_menus(Generation& run);

/// What names and opens a generated file: the dialogue's question, and the status and
/// the message (`opening`, the path, `closing`) of a failed open.
struct GeneratedRequest {
  std::string_view kind;
  std::string_view extension;
  std::string_view proposal;
  std::string_view header;  // shown when the proposal is too long
  Status open_failure;
  std::string_view opening;
  std::string_view closing;
};

/// Settles the name of the next generated file through the output file name dialogue in
/// the target directory and opens it for writing as `target`, closing what `target` had
/// open first. A file this run already wrote is never replaced without a question. The
/// structure file is written under a temporary name until the pass succeeds; pieces are
/// written in place, a new one created as new. Returns the dialogue's answer; `failure`
/// is the status of a failure that has been reported (the menu file being split, -225; a
/// failed open; a failed close), and stays 0 otherwise.
ChosenName open_generated(Generation& run, GeneratedFile& target, const GeneratedRequest& request,
                          Status& failure);

/// Writes `line` to `target`, a line as a reader hands it over (a line feed only as its
/// last character); -224 with its message when a write to it has failed.
Status write_generated(GeneratedFile& target, std::string_view line);

/// Reports that a write to `target` has failed; returns -224.
Status report_write_error(const GeneratedFile& target);

/// Closes `target` if it is open, the structure file then taking the place of the file of
/// its name; -224 with its message when a write, the close or the replacement failed, and
/// -226 when standard output failed before the structure file would replace its file.
Status close_generated(GeneratedFile& target);

/// Closes the last piece and the structure file of a split that read the whole menu file:
/// the pieces that replace files take their places, then the structure file. -224 with
/// its message naming the file whose write or replacement failed, and -226 when standard
/// output failed before any file would be replaced.
Status commit_split(Generation& run);

/// Adds to `text` the name line of the file named `plain_name`: four blanks, the plain
/// name (after the full directory path with option p) and a line end.
void append_name_line(const Generation& run, std::string_view plain_name, std::string& text);

/// Closes the files without checks, as a failed run does: the pieces that the run made new
/// and the temporary files of the pieces and the structure file are removed, and every
/// file that they would have replaced stays as it was.
void close_quietly(Generation& run);

}  // namespace brivel
