// DOS paths as the program composes them; the file system calls are the host's.

#include "platform/paths.h"

namespace brivel {

std::string join_dos_path(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
  return path.append(name);
}

}  // namespace brivel
