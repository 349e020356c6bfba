// The state of one run of the generate command and the steps that work on it: the
// header listing, the set-up of a split, the extraction pass, and the generated files
// with their dialogue, their checked writes and their closing.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/output_name.h"
#include "generate/generate.h"
#include "platform/status.h"
#include "platform/text_file.h"
#include "readers/readers.h"

namespace brivel {

/// A file that generation writes, with the path that its messages name.
struct GeneratedFile {
  TextWriter file;
  std::string path;
};

/// Everything one generate run works on, from the opening of the menu file to its end.
struct Generation {
  /// Takes the arguments of run_generate; the include value is decoded here.
  Generation(std::string_view menu_name, std::string& directory, bool overwrite, GenerateMode mode,
             int include);

  std::string_view menu_name;  // as typed, for the messages
  std::string& directory;      // the target directory, the caller's own text
  OverwriteRule overwrite;     // also knows the files this run has created
  GenerateMode mode;
  bool include_headers;  // option i: header lines travel inside their pieces
  bool with_path;        // option p: name lines carry the full directory path
  TextReader menu;
  GeneratedFile structure;
  GeneratedFile output;  // the piece being written, when its file is open
  ReaderResult wanted_header = kSubmenuHeader;
  std::string full_directory;
  std::string_view indent;
  bool header_seen = false;
  std::string saved_header;
  std::string proposed;  // the proposed name, then the path that the dialogue settled
  std::string plain;     // the plain name that the dialogue settled
  std::string line;      // the line last read
};

/// Writes the pieces of `message` to standard error and returns `failure`.
Status report_failure(Status failure, std::initializer_list<std::string_view> message);

/// Reports a read failure of the menu file at the line last read; returns `failure`.
Status report_read_error(const Generation& run, Status failure);

/// Mode 1: lists the header lines of the open menu file on standard output.
Status list_headers(Generation& run);

/// Modes 2 and 3, before the pass: finds a wanted header, rewinds the menu file, checks
/// the target directory, captures the full directory path and creates the structure file.
Status set_up_generation(Generation& run);

/// Modes 2 and 3: the single pass that splits the menu file into its pieces.
Status extract_menus(Generation& run);

/// Settles the name of the next generated file in `run.proposed` and `run.plain` through
/// the output file name dialogue; a file this run already created is never replaced
/// without a question. Returns the dialogue's result.
int choose_generated_name(Generation& run, std::string_view kind, std::string_view extension,
                          std::string_view header);

/// Opens `run.proposed` for writing as `target`, closing what `target` had open first.
/// The structure file is written under a temporary name until the pass succeeds; pieces
/// are written in place. Refuses the menu file being split (-225); reports a failed open
/// as `opening`, the path and `closing`, and returns `open_failure`.
Status open_generated(Generation& run, GeneratedFile& target, Status open_failure,
                      std::string_view opening, std::string_view closing);

/// Writes `text` to `target`; -224 with its message when a write to it has failed.
Status write_generated(GeneratedFile& target, std::string_view text);

/// Writes lines handed over in bulk to `target`, each line end as CR LF; as write_generated.
Status write_generated_lines(GeneratedFile& target, const RawLines& lines);

/// Closes `target` if it is open, the structure file then taking the place of the file of
/// its name; -224 with its message when a write, the close or the replacement failed.
Status close_generated(GeneratedFile& target);

/// The name line of the file just named: four blanks, the plain name (after the full
/// directory path with option p) and a line end.
std::string name_line(const Generation& run);

/// Closes every file of the run without checks, as a failed run does: the structure file
/// of the run is removed, and a file that had its name stays as it was.
void close_quietly(Generation& run);

}  // namespace brivel
