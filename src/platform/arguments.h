// The words of the command line, as the host hands them over.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brivel {

/// The words of a command line, in the form in which the program handles names.
struct CommandLineWords {
  std::vector<std::string> words;
  /// The positions of the words that this form cannot hold exactly, each character that
  /// it lacks shown as "?".
  std::vector<std::size_t> unheld;
};

/// The words after the program's name of the command line that `argc` and `argv` of
/// main hold.
CommandLineWords command_line_words(int argc, char** argv);

}  // namespace brivel
