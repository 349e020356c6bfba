// The pass that splits the menu file. Each line read goes to at most one output file:
// a wanted header starts a menu file of its own, the lines before the first header go
// to the header file, and lines that find no output file open start a body file. Every
// file started is recorded in the structure file by a name line.
#include <string>

#include "generate/generation.h"
#include "generate/names.h"
#include "platform/console_io.h"

namespace brivel {
namespace {

/// What the pass carries from one line to the next, beside the run.
struct Pass {
  explicit Pass(Generation& run)
      : run(run),
        output(run.piece),
        proposal(name_after_directory(run.menu_name)),
        shown_header(run.menu_name) {}

  Generation& run;
  GeneratedFile& output;     // the piece being written, when its file is open
  bool header_seen = false;  // a header has been read, so a piece without one is a body file
  std::string proposal;      // the name for the next piece: the menu file's, then each header's
  std::string shown_header;  // shown when a body file's name is too long: the last main header
};

/// The indentation of a wanted header in the structure file: two blanks for a submenu.
std::string_view wanted_indent(GenerateMode mode) {
  return mode == GenerateMode::kMainMenus ? "" : "  ";
}

/// The run's room for the line that goes to the structure file next, emptied.
std::string& structure_line(Generation& run) {
  run.structure_line.clear();
  return run.structure_line;
}

/// Writes the header line last read to the structure file after `prefix`, with a line end
/// even when the menu file's last line had none, so that a name line after it stands on
/// its own. A line longer than one read of the structure file is cut to fit it: its rest
/// would read back as a line of its own (a name or a header that the menu file never had),
/// while the build only ever takes the first word of a header line.
Status write_structure_header(Generation& run, std::string_view prefix) {
  std::string& text = structure_line(run);
  text.append(prefix).append(run.line);
  if (text.ends_with('\n')) text.pop_back();
  if (text.size() >= kReadLimit) text.resize(kReadLimit - 1);
  text.push_back('\n');
  return write_generated(run.structure, text);
}

/// Writes the name line of the file named `plain_name` to the structure file.
Status write_name_line(Generation& run, std::string_view plain_name) {
  std::string& text = structure_line(run);
  append_name_line(run, plain_name, text);
  return write_generated(run.structure, text);
}

/// Announces the header file or a body file just opened as `plain_name` and records it in
/// the structure file.
Status record_piece(Pass& pass, bool header_file, std::string_view plain_name) {
  Generation& run = pass.run;
  if (header_file) {
    write_output({"Writing header file: ", pass.output.path, "\n"});
    std::string& comment = structure_line(run);
    comment.append("; Header file - ").append(plain_name).push_back('\n');
    if (const Status written = write_generated(run.structure, comment);
        written != status::kSuccess) {
      return written;
    }
  } else {
    // The one progress message that goes to standard error.
    write_error("Writing main menu file: " + pass.output.path + "\n");
  }
  return write_name_line(run, plain_name);
}

/// The header file or a body file, for a line that finds no output file open.
Status start_piece(Pass& pass) {
  const bool header_file = !pass.header_seen;
  const std::string_view kind = header_file ? "header" : "output menu";
  Status failure = status::kSuccess;
  const ChosenName name =
      open_generated(pass.run, pass.output,
                     {kind, header_file ? ".mnh" : ".mnu", pass.proposal, pass.shown_header,
                      status::kPieceNotOpened, "brivel: Can not open ", " file for writing.\n"},
                     failure);
  if (failure != status::kSuccess) return failure;
  if (!name.chosen()) {
    return report_failure(status::kNoPieceName, {"brivel: Can not make ", kind, " filename.\n"});
  }
  return record_piece(pass, header_file, name.plain_name);
}

Status handle_ordinary_line(Pass& pass) {
  if (!pass.output.file.is_open()) {
    if (const Status started = start_piece(pass); started != status::kSuccess) return started;
  }
  return write_generated(pass.output, pass.run.line);
}

/// Records the wanted header last read and its file `plain_name` in the structure file;
/// with option i the header line is a comment there and travels as the first line of its
/// menu file instead.
Status record_wanted_menu(Pass& pass, std::string_view plain_name) {
  Generation& run = pass.run;
  std::string prefix(run.include_headers ? ";" : "");
  prefix.append(wanted_indent(run.mode));
  Status result = write_structure_header(run, prefix);
  if (result == status::kSuccess) result = write_name_line(run, plain_name);
  if (result == status::kSuccess && run.include_headers) {
    result = write_generated(pass.output, run.line);
  }
  return result;
}

/// A wanted header starts a menu file named after it, replacing any open output file.
Status start_wanted_menu(Pass& pass) {
  Generation& run = pass.run;
  const Status open_failure =
      pass.output.file.is_open() ? status::kWantedMenuNotReopened : status::kWantedMenuNotOpened;
  Status failure = status::kSuccess;
  const ChosenName name =
      open_generated(run, pass.output,
                     {"output menu", ".mnu", pass.proposal, run.line, open_failure,
                      "brivel: Can not open menu file ", " for writing.\n"},
                     failure);
  if (failure != status::kSuccess) return failure;
  if (!name.chosen()) {
    return report_failure(status::kNoWantedMenuName,
                          {"brivel: Can not make output menu filename.\n"});
  }
  write_output(
      {run.mode == GenerateMode::kMainMenus ? "Writing main menu file: " : "Writing submenu file: ",
       pass.output.path, ".\n"});
  return record_wanted_menu(pass, name.plain_name);
}

/// In mode 2 a main menu header ends the open piece and goes to the structure file only;
/// its name text stays proposed for the body file that ordinary lines after it start, and
/// the header is the one shown if that name is too long.
Status write_main_menu_header(Pass& pass) {
  Generation& run = pass.run;
  if (const Status closed = close_generated(pass.output); closed != status::kSuccess) {
    return closed;
  }
  pass.shown_header = run.line;
  write_output("Writing main menu header to structure file: " + run.line);
  return write_structure_header(run, "");
}

Status handle_header_line(Pass& pass, ReaderResult kind) {
  Generation& run = pass.run;
  pass.proposal.assign(header_name_text(run.line));
  pass.header_seen = true;
  if (kind == wanted_header(run.mode)) return start_wanted_menu(pass);
  if (run.mode == GenerateMode::kSubmenus) return write_main_menu_header(pass);
  // In mode 3 a submenu header belongs to the open file, if there is one.
  return pass.output.file.is_open() ? write_generated(pass.output, run.line) : status::kSuccess;
}

/// Closes the files of a pass that read the whole menu file, the pieces and the structure
/// file taking their places.
Status finish_pass(Pass& pass) {
  if (const Status committed = commit_split(pass.run); committed != status::kSuccess) {
    return committed;
  }
  pass.run.menu.close();
  return status::kSuccess;
}

/// What stopped a copy into the piece, as the reader's result for the line that stopped
/// it (a header) or for the end that it met.
ReaderResult stopping_line(const CopyEnd& end) {
  if (end.stop == CopyStop::kHeader) return end.header;
  return end.stop == CopyStop::kEndOfFile ? kEndOfFile : kReadFailure;
}

/// Reads the menu file to its end, handing each line to its handler; where a piece is
/// open, the ordinary lines that follow are copied into it first.
Status run_pass(Pass& pass) {
  Generation& run = pass.run;
  LineCopy copy(run.menu, run.line, CopyUntil::kHeader);
  for (;;) {
    ReaderResult result = 0;
    if (pass.output.file.is_open()) {
      const CopyEnd end = copy.copy_to(pass.output.file);
      if (end.stop == CopyStop::kWriteFailure) return report_write_error(pass.output);
      result = stopping_line(end);
    } else {
      result = copy.read_line();
    }
    if (result == kEndOfFile) return finish_pass(pass);
    if (result == kReadFailure) return report_menu_read_error(run, status::kExtractionReadError);
    const Status handled =
        result > 0 ? handle_ordinary_line(pass) : handle_header_line(pass, result);
    if (handled != status::kSuccess) return handled;
  }
}

}  // namespace

Status extract_menus(Generation& run) {
  Pass pass(run);
  // A failure has been reported; the run's ending closes the files.
  return run_pass(pass);
}

}  // namespace brivel
