// The host on POSIX systems: descriptors, DOS paths mapped to the host ("\" becomes "/";
// a drive prefix such as "C:" has no meaning here and stays part of a name), waits that
// let SIGINT in only while they wait, and the exit.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/host.h"
#include "platform/interrupt.h"
#include "platform/paths.h"

namespace brivel {
namespace {

/// The host path of `dos_path`: each "\" becomes "/". Nothing when it holds a NUL byte,
/// which names no file on the host.
std::optional<std::string> host_path(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string host(dos_path);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

int descriptor_of(host::Handle handle) { return static_cast<int>(handle); }

sigset_t interrupt_only() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}

/// Waits until `descriptor` is ready for reading (or writing), letting SIGINT in only
/// during the wait. True when it is ready; false when the wait failed or was cut short.
bool wait_until_ready(int descriptor, bool for_writing) {
  // SIGINT stays blocked from the last check until ppoll, which lets it in atomically:
  // an interrupt that comes before the wait makes ppoll return at once.
  const sigset_t blocked = interrupt_only();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &blocked, &previous);
  int result = 0;
  if (interrupt_pending == 0 || interrupts_ignored()) {
    sigset_t during = previous;
    sigdelset(&during, SIGINT);
    struct pollfd wanted {
      descriptor, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0
    };
    // A run that ends after a Ctrl-C waits for nobody: what cannot go now is dropped.
    const struct timespec no_time {};
    const bool ending_after_interrupt = interrupts_ignored() && interrupt_pending != 0;
    result = ::ppoll(&wanted, 1, ending_after_interrupt ? &no_time : nullptr, &during);
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  check_interrupt();
  return result > 0;
}

/// Writes all `size` bytes to `descriptor`, waiting (interruptibly) when the descriptor
/// is not ready; `may_block` says whether it can be. False on a write failure.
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

bool is_regular(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

int open_flags(host::Access access) {
  switch (access) {
    case host::Access::kRead:
      return O_RDONLY;
    case host::Access::kWrite:
      return O_WRONLY | O_CREAT;
    case host::Access::kWriteEmptied:
      break;
  }
  return O_WRONLY | O_CREAT | O_TRUNC;
}

host::FileIdentity identity_in(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

// Files.

host::Handle host::open_file(std::string_view dos_path, Access access, FileFacts& facts) {
  const std::optional<std::string> host = host_path(dos_path);
  if (!host) return kNoHandle;
  // Opening never waits: a FIFO without a writer opens at once, and its reads wait
  // (interruptibly) for data instead.
  const int descriptor = ::open(host->c_str(), open_flags(access) | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor < 0) return kNoHandle;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return kNoHandle;
  }
  facts.identity = identity_in(status);
  facts.size = static_cast<std::uint64_t>(status.st_size);
  facts.regular = S_ISREG(status.st_mode);
  return descriptor;
}

bool host::close_file(Handle handle) { return ::close(descriptor_of(handle)) == 0; }

std::ptrdiff_t host::read_file(Handle handle, char* data, std::size_t size, bool may_block) {
  for (;;) {
    check_interrupt();
    if (may_block) wait_until_ready(descriptor_of(handle), false);
    const ssize_t got = ::read(descriptor_of(handle), data, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return got;
  }
}

bool host::write_file(Handle handle, const char* data, std::size_t size, bool may_block) {
  return write_fully(descriptor_of(handle), data, size, may_block);
}

bool host::rewind_file(Handle handle) { return ::lseek(descriptor_of(handle), 0, SEEK_SET) == 0; }

bool host::empty_file(Handle handle) { return ::ftruncate(descriptor_of(handle), 0) == 0; }

bool host::identity_of(std::string_view dos_path, FileIdentity& identity) {
  const std::optional<std::string> host = host_path(dos_path);
  struct stat named {};
  if (!host || ::stat(host->c_str(), &named) != 0) return false;
  identity = identity_in(named);
  return true;
}

// The standard streams.

bool host::write_stream(Stream stream, std::string_view text) {
  // Standard output and standard error are written as they are.
  const int descriptor = stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  return write_fully(descriptor, text.data(), text.size(), !is_regular(descriptor));
}

std::ptrdiff_t host::read_input(unsigned char* data, std::size_t size, bool wait) {
  for (;;) {
    if (wait) {
      wait_until_ready(STDIN_FILENO, false);
    } else {
      struct pollfd ready {
        STDIN_FILENO, POLLIN, 0
      };
      if (::poll(&ready, 1, 0) <= 0) return -1;
    }
    const ssize_t got = ::read(STDIN_FILENO, data, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return got;
  }
}

bool host::input_is_console() { return ::isatty(STDIN_FILENO) != 0; }

void host::exit_process(int code) { ::_exit(code); }

std::vector<std::string> command_line_words(int argc, char** argv) {
  // A host may start a program without even its own name (argc 0).
  if (argc <= 1) return {};
  return {argv + 1, argv + argc};
}

// Paths.

bool path_exists(std::string_view dos_path) {
  check_interrupt();
  const std::optional<std::string> host = host_path(dos_path);
  return host && ::access(host->c_str(), F_OK) == 0;
}

PathKind path_kind(std::string_view dos_path) {
  check_interrupt();
  const std::optional<std::string> host = host_path(dos_path);
  struct stat status {};
  if (!host || ::stat(host->c_str(), &status) != 0) return PathKind::kMissing;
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
  const std::optional<std::string> host = host_path(dos_path);
  return host && ::chdir(host->c_str()) == 0;
}

std::string path_key(std::string_view dos_path) { return std::string(dos_path); }

}  // namespace brivel
