// Whole writes to a host descriptor.

#include "platform/host_io.h"

#include <unistd.h>

#include <cerrno>

#include "platform/interrupt.h"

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

}  // namespace brivel
