// The path of a menu source file, composed from a name line of the structure file.
#include <algorithm>

#include "menu_build/build_steps.h"
#include "platform/paths.h"

namespace brivel {

std::string compose_source_path(std::string_view name_line, std::string_view directory) {
  // The second byte of a two-byte character of the code page of names is part of it.
  if (find_character(name_line, ":/\\") != std::string_view::npos) {
    std::string path(name_line);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  // The directory is used exactly as given: a trailing separator is doubled, harmlessly. A
  // drive alone is that drive's working directory, which the name follows directly.
  const std::string_view separator =
      directory.empty() || is_drive_alone(directory) ? std::string_view() : "\\";
  std::string path;
  path.reserve(directory.size() + separator.size() + name_line.size());
  return path.append(directory).append(separator).append(name_line);
}

}  // namespace brivel
