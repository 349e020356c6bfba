// The check of the command line. The words after the program's name are checked in a
// fixed order (word order, command, option scan, source name) before any file is
// touched; the first failed check decides the Status and its message. The check is a
// pure function: it reads nothing, writes nothing and never changes the words.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "driver/statuses.h"
#include "generate/generate.h"

namespace brivel {

/// The longest name (source name, output menu file name, target directory) taken.
inline constexpr std::size_t kLongestName = 259;

/// The settings of one run, as the command line gives them.
struct RunSettings {
  std::string source_name;       ///< The word after -f: structure file or menu file.
  std::string output_menu_name;  ///< The word after the m letter of -b.
  std::string target_directory;  ///< The word after -d; empty when none was given.
  bool overwrite = false;        ///< The o letter of -b or -g.
  bool list = false;             ///< The l letter of -b.
  GenerateMode generate_mode = GenerateMode::kNone;  ///< The mode letter of -g.
  int include_value = 0;  ///< Each i letter of -g adds 1, each p letter adds 2.

  /// Settings are equal when every one of them is.
  friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

/// What the check of a command line found: status 0 with the settings of the run, or
/// the failing status with the whole text to write to standard error before the exit
/// status line (the usage text for a bare invocation).
struct CommandLineCheck {
  Status status = status::kSuccess;  ///< 0, or a status from -1 to -21.
  std::string message;               ///< Empty on success.
  RunSettings settings;              ///< Meaningful only on success.
};

/// The usage text: fifteen lines, each with its line end.
extern const std::string_view kUsageText;

/// What a command line of one conventional word asks for instead of a run.
enum class Inquiry { kNone, kHelp, kVersion };

/// The inquiry of `words`: --help (or the host's own help switch, such as "/?") or
/// --version as the only word; kNone for any other command line, which is checked.
Inquiry inquiry_of(std::span<const std::string_view> words);

/// The answer to `inquiry` (not kNone), for standard output: the usage text and where
/// the manual is, or the program's name and version, its copyright and its licence.
std::string inquiry_answer(Inquiry inquiry);

/// Checks `words`, the arguments after the program's name; `unheld` lists the positions
/// of the words that the code page of names cannot hold exactly (each character that it
/// lacks shown as "?"), which the option scan refuses. Never fails otherwise, for any
/// words at all.
CommandLineCheck check_command_line(std::span<const std::string_view> words,
                                    std::span<const std::size_t> unheld = {});

}  // namespace brivel
