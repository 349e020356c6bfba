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

/// Writes a header line to the structure file after `prefix`, with a line end even when
/// the menu file's last line had none, so that a name line after it stands on its own.
/// A line longer than one read of the structure file is cut to fit it: its rest would
/// read back as a line of its own (a name or a header that the menu file never had),
/// while the build only ever takes the first word of a header line.
Status write_structure_header(Generation& run, std::string_view prefix) {
  std::string text = std::string(prefix) + run.line;
  if (text.ends_with('\n')) text.pop_back();
  if (text.size() >= kReadLimit) text.resize(kReadLimit - 1);
  text.push_back('\n');
  return write_generated(run.structure, text);
}

/// Announces the header file or a body file just opened and records it in the
/// structure file.
Status record_piece(Generation& run, bool header_file) {
  if (header_file) {
    write_output("Writing header file: " + run.output.path + "\n");
    const Status comment = write_generated(run.structure, "; Header file - " + run.plain + "\n");
    if (comment != status::kSuccess) return comment;
  } else {
    // The one progress message that goes to standard error.
    write_error("Writing main menu file: " + run.output.path + "\n");
  }
  return write_generated(run.structure, name_line(run));
}

/// The header file or a body file, for a line that finds no output file open.
Status start_piece(Generation& run) {
  const bool header_file = !run.header_seen;
  const std::string_view kind = header_file ? "header" : "output menu";
  if (choose_generated_name(run, kind, header_file ? ".mnh" : ".mnu", run.saved_header) != 0) {
    return report_failure(status::kNoPieceName, {"brivel: Can not make ", kind, " filename.\n"});
  }
  const Status opened = open_generated(run, run.output, status::kPieceNotOpened,
                                       "brivel: Can not open ", " file for writing.\n");
  return opened != status::kSuccess ? opened : record_piece(run, header_file);
}

Status handle_ordinary_line(Generation& run) {
  if (!run.output.file.is_open()) {
    if (const Status started = start_piece(run); started != status::kSuccess) return started;
  }
  return write_generated(run.output, run.line);
}

/// Records a wanted header and its file in the structure file; with option i the header
/// line is a comment there and travels as the first line of its menu file instead.
Status record_wanted_menu(Generation& run) {
  std::string prefix(run.include_headers ? ";" : "");
  prefix.append(run.indent);
  Status result = write_structure_header(run, prefix);
  if (result == status::kSuccess) result = write_generated(run.structure, name_line(run));
  if (result == status::kSuccess && run.include_headers) {
    result = write_generated(run.output, run.line);
  }
  return result;
}

/// A wanted header starts a menu file named after it, replacing any open output file.
Status start_wanted_menu(Generation& run) {
  if (choose_generated_name(run, "output menu", ".mnu", run.line) != 0) {
    return report_failure(status::kNoWantedMenuName,
                          {"brivel: Can not make output menu filename.\n"});
  }
  const Status open_failure =
      run.output.file.is_open() ? status::kWantedMenuNotReopened : status::kWantedMenuNotOpened;
  const Status opened = open_generated(run, run.output, open_failure,
                                       "brivel: Can not open menu file ", " for writing.\n");
  if (opened != status::kSuccess) return opened;
  write_output(run.mode == GenerateMode::kMainMenus ? "Writing main menu file: "
                                                    : "Writing submenu file: ");
  write_output(run.output.path + ".\n");
  return record_wanted_menu(run);
}

/// In mode 2 a main menu header ends the open piece and goes to the structure file only;
/// its name text stays proposed for the body file that ordinary lines after it start.
Status write_main_menu_header(Generation& run) {
  if (const Status closed = close_generated(run.output); closed != status::kSuccess) {
    return closed;
  }
  run.saved_header = run.line;
  write_output("Writing main menu header to structure file: " + run.line);
  return write_structure_header(run, "");
}

Status handle_header_line(Generation& run, ReaderResult kind) {
  run.proposed = header_name_text(run.line);
  run.header_seen = true;
  if (kind == run.wanted_header) return start_wanted_menu(run);
  if (run.mode == GenerateMode::kSubmenus) return write_main_menu_header(run);
  // In mode 3 a submenu header belongs to the open file, if there is one.
  return run.output.file.is_open() ? write_generated(run.output, run.line) : status::kSuccess;
}

/// Closes the files of a pass that read the whole menu file.
Status finish_pass(Generation& run) {
  if (const Status closed = close_generated(run.output); closed != status::kSuccess) {
    return closed;
  }
  if (const Status closed = close_generated(run.structure); closed != status::kSuccess) {
    return closed;
  }
  run.menu.close();
  return status::kSuccess;
}

}  // namespace

Status extract_menus(Generation& run) {
  bool at_line_start = true;
  for (;;) {
    // Where a line begins, the ordinary lines that go on to the open file come in bulk.
    if (at_line_start && run.output.file.is_open()) {
      const RawLines lines = read_menu_lines(run.menu, run.line);
      if (!lines.text.empty()) {
        const Status written = write_generated_lines(run.output, lines);
        if (written != status::kSuccess) return written;
        continue;
      }
    }
    const ReaderResult result = read_menu_line(run.menu, run.line);
    if (result == kEndOfFile) return finish_pass(run);
    if (result == kReadFailure) return report_menu_read_error(run, status::kExtractionReadError);
    at_line_start = run.line.ends_with('\n');
    const Status handled = result > 0 ? handle_ordinary_line(run) : handle_header_line(run, result);
    if (handled != status::kSuccess) return handled;
  }
}

}  // namespace brivel
