// The path of a menu source file, composed from a name line of the structure file.
#include <algorithm>

#include "menu_build/build_steps.h"

namespace brivel {

std::string compose_source_path(std::string_view name_line, std::string_view directory) {
  std::string path(name_line);
  if (path.find_first_of(":/\\") != std::string::npos) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  // The directory is used exactly as given: a trailing separator is doubled, harmlessly.
  if (directory.empty()) return path;
  return std::string(directory) + "\\" + path;
}

}  // namespace brivel
