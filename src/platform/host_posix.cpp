// The host on POSIX systems: descriptors, DOS paths mapped to the host ("\" becomes "/";
// a drive prefix such as "C:" has no meaning here and stays part of a name), SIGINT and
// the signals that end a run as it does (SIGTERM, SIGHUP), waits that let them in only
// while they wait, and the exit.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/arguments.h"
#include "platform/conventions.h"
#include "platform/host.h"
#include "platform/interrupt.h"
#include "platform/paths.h"

namespace brivel {

namespace {

int install_errno = 0;

extern "C" void record_interrupt(int) { interrupt_pending = 1; }

/// The host path of `dos_path`: each "\" becomes "/". Nothing when it holds a NUL byte,
/// which names no file on the host.
std::optional<std::string> host_path(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string host(dos_path);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

// How many symbolic links a replacement follows before it takes the name as it stands.
constexpr int kLinkLimit = 40;

int descriptor_of(host::Handle handle) { return static_cast<int>(handle); }

// The signals that end a run in order: Ctrl-C, and the end of a session or a timeout.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

/// Waits until `descriptor` is ready for reading (or writing), letting the ending signals
/// in only during the wait. True when it is ready; false when the wait failed or was cut
/// short.
bool wait_until_ready(int descriptor, bool for_writing) {
  // The ending signals stay blocked from the last check until ppoll, which lets them in
  // atomically: one that comes before the wait makes ppoll return at once.
  const sigset_t blocked = ending_signals();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &blocked, &previous);
  int result = 0;
  if (interrupt_pending == 0 || interrupts_ignored()) {
    sigset_t during = previous;
    for (const int signal_number : kEndingSignals) sigdelset(&during, signal_number);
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

/// Opens the host file `host` with `flags` without waiting and fills `facts`; -1 when it
/// cannot be opened or is a directory.
int open_descriptor(const std::string& host, int flags, host::FileFacts& facts) {
  // Opening never waits: a FIFO without a writer opens at once, and its reads wait
  // (interruptibly) for data instead.
  const int descriptor = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  facts.identity = identity_in(status);
  facts.size = static_cast<std::uint64_t>(status.st_size);
  facts.regular = S_ISREG(status.st_mode);
  return descriptor;
}

/// The host path of the directory part of `host`, with its last "/"; empty for none.
std::string directory_of(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

/// The path that `host` finally names through its symbolic links, so that a replacement
/// replaces the file that a link points to and leaves the link as it is.
std::string resolve_links(std::string host) {
  for (int depth = 0; depth < kLinkLimit; ++depth) {
    struct stat status {};
    if (::lstat(host.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t size = ::readlink(host.c_str(), target.data(), target.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= target.size()) break;
    target.resize(static_cast<std::size_t>(size));
    if (target.front() != '/') target.insert(0, directory_of(host));
    host = std::move(target);
  }
  return host;
}

/// Opens a new temporary file beside `final_path` (a host path); `mode` is the permission
/// bits that it takes, or -1 for the creation's own. -1 when no new file can be made.
int open_temporary(const std::string& final_path, int mode, host::Replacement& replacement,
                   host::FileFacts& facts) {
  for (unsigned attempt = 0; attempt < host::kTemporaryAttempts; ++attempt) {
    const std::string temporary =
        host::temporary_name(final_path, static_cast<unsigned long>(::getpid()), attempt);
    const int descriptor = open_descriptor(temporary, O_WRONLY | O_CREAT | O_EXCL, facts);
    if (descriptor >= 0) {
      replacement = {temporary, final_path};
      if (mode >= 0) ::fchmod(descriptor, static_cast<mode_t>(mode));
      return descriptor;
    }
    // Any failure but a name taken means that no new file can be made there.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

// The interrupt: the signal handler records it and nothing else; check_interrupt turns
// the record into the program's ending at a point where every stream is in order.

bool host::catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = record_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns, and the record is read
  for (const int signal_number : kEndingSignals) {
    if (::sigaction(signal_number, &action, nullptr) != 0) {
      install_errno = errno;
      return false;
    }
  }
  // A reader of standard output that goes away must not end the run before its files
  // are closed: the write fails instead, and the run goes on.
  ::signal(SIGPIPE, SIG_IGN);
  return true;
}

std::string interrupt_install_error() { return std::strerror(install_errno); }

// Files.

host::Handle host::open_file(std::string_view dos_path, Access access, FileFacts& facts) {
  const std::optional<std::string> host = host_path(dos_path);
  return host ? open_descriptor(*host, open_flags(access), facts) : kNoHandle;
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

host::ReplacementOpen host::open_replacement(std::string_view dos_path, Replacement& replacement,
                                             Handle& handle, FileFacts& facts) {
  const std::optional<std::string> host = host_path(dos_path);
  // An empty name names no file, here as at an open in place.
  if (!host || host->empty()) return ReplacementOpen::kFailed;
  struct stat status {};
  const bool exists = ::stat(host->c_str(), &status) == 0;
  // Devices and FIFOs are written as they are; a directory fails at the open.
  if (exists && !S_ISREG(status.st_mode)) return ReplacementOpen::kInPlace;
  const int mode = exists ? static_cast<int>(status.st_mode & 07777) : -1;
  const int descriptor = open_temporary(resolve_links(*host), mode, replacement, facts);
  if (descriptor < 0) return ReplacementOpen::kInPlace;
  handle = descriptor;
  return ReplacementOpen::kOpened;
}

bool host::commit_replacement(const Replacement& replacement) {
  return ::rename(replacement.temporary.c_str(), replacement.target.c_str()) == 0;
}

void host::remove_replacement(const Replacement& replacement) {
  if (replacement.active()) ::unlink(replacement.temporary.c_str());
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

// Conventions.

bool is_host_help_switch(std::string_view /*word*/) { return false; }

std::string_view manual_reference() { return "man brivel"; }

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
