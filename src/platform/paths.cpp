// DOS paths as the program composes them; the file system calls are the host's.

#include "platform/paths.h"

#include "platform/host.h"
#include "platform/interrupt.h"

namespace brivel {

std::string join_dos_path(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
  return path.append(name);
}

bool names_same_file(std::string_view first, std::string_view second) {
  check_interrupt();
  host::FileIdentity first_identity;
  host::FileIdentity second_identity;
  return host::identity_of(first, first_identity) && host::identity_of(second, second_identity) &&
         first_identity == second_identity;
}

bool is_empty_directory(std::string_view dos_path) { return host::is_empty_directory(dos_path); }

}  // namespace brivel
