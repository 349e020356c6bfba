// The overwrite dialogue of the build: before an existing output menu file is replaced,
// the user says yes or types another name, five times at most.
#include "console/answer.h"
#include "console/ending.h"
#include "menu_build/build_steps.h"
#include "platform/console_io.h"
#include "platform/paths.h"

namespace brivel {
namespace {

/// The most names that the dialogue tests: the given one and four typed ones.
constexpr int kAttempts = 5;

/// Reads one answer into `line`; one that cannot be read or holds a control character
/// ends the run. Returns the count of characters typed, 0 for an empty answer.
int answer_or_end(std::string& line, char default_char) {
  const int result = read_answer(line, default_char);
  if (result < 0) terminate_run(kInvalidCharacter);
  return result;
}

/// Asks whether the existing file `menu_name` may be replaced; true for an answer that
/// begins with "y" or "Y". An empty answer is the default line feed, a no.
bool overwrite_allowed(int attempt, std::string_view menu_name, std::string& line) {
  write_output(attempt == 1 ? "\nOutput menu file " : "\nEntered menu file ");
  write_output(menu_name);
  write_output(" exists - overwrite <n>: ");
  answer_or_end(line, '\n');
  return line.starts_with('y') || line.starts_with('Y');
}

/// Asks for the name to try next and stores it, exactly as typed, in `menu_name`; an
/// empty name ends the run.
void ask_new_name(std::string& menu_name, std::string& line) {
  write_output("Please enter a new filename - (include path and extension)\n");
  write_output("   Filename (<CR> to quit) : ");
  if (answer_or_end(line, '\0') == 0) terminate_run(kCancelledByUser);
  menu_name = line;
}

}  // namespace

bool settle_menu_name(std::string& menu_name, bool overwrite, std::string& line) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (!path_exists(menu_name) || overwrite) return true;
    if (overwrite_allowed(attempt, menu_name, line)) return true;
    ask_new_name(menu_name, line);
  }
  // The fifth name typed is never tested.
  return false;
}

}  // namespace brivel
