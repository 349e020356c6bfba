// DOS paths mapped to the host: every "\" is a "/" for the file system.

#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/host_io.h"
#include "platform/interrupt.h"

namespace brivel {

std::string host_path(std::string_view dos_path) {
  std::string host(dos_path);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

std::string join_dos_path(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
  return path.append(name);
}

bool path_exists(std::string_view dos_path) {
  check_interrupt();
  std::string host;
  return to_host_path(dos_path, host) && ::access(host.c_str(), F_OK) == 0;
}

bool names_same_file(std::string_view first, std::string_view second) {
  check_interrupt();
  std::string first_host;
  std::string second_host;
  struct stat first_status {};
  struct stat second_status {};
  return to_host_path(first, first_host) && to_host_path(second, second_host) &&
         ::stat(first_host.c_str(), &first_status) == 0 &&
         ::stat(second_host.c_str(), &second_status) == 0 &&
         first_status.st_dev == second_status.st_dev && first_status.st_ino == second_status.st_ino;
}

PathKind path_kind(std::string_view dos_path) {
  check_interrupt();
  std::string host;
  struct stat status {};
  if (!to_host_path(dos_path, host) || ::stat(host.c_str(), &status) != 0) {
    return PathKind::kMissing;
  }
  return S_ISDIR(status.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

std::optional<std::string> working_directory() {
  // The host's own path length applies, so the buffer grows until the path fits.
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  std::string path(buffer.data());
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

bool change_directory(std::string_view dos_path) {
  std::string host;
  return to_host_path(dos_path, host) && ::chdir(host.c_str()) == 0;
}

}  // namespace brivel
