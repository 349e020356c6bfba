// Whole writes to a host descriptor, and the host path of a DOS path.

#include "platform/host_io.h"

#include <unistd.h>

#include <cerrno>

#include "platform/interrupt.h"
#include "platform/paths.h"

namespace brivel {

bool write_fully(int descriptor, const char* data, std::size_t size, bool may_block) {
  while (size > 0) {
    check_interrupt();
    if (may_block && !wait_until_ready(descriptor, true)) return false;
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool to_host_path(std::string_view dos_path, std::string& host) {
  if (dos_path.find('\0') != std::string_view::npos) return false;
  host = host_path(dos_path);
  return true;
}

}  // namespace brivel
