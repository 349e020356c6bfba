// The words of the command line, as the host hands them over.
#pragma once

#include <string>
#include <vector>

namespace brivel {

/// The words after the program's name of the command line that `argc` and `argv` of
/// main hold, in the form in which the program handles names.
std::vector<std::string> command_line_words(int argc, char** argv);

}  // namespace brivel
