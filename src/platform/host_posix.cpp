// The host on POSIX systems: descriptors, DOS paths mapped to the host ("\" becomes "/";
// a drive prefix such as "C:" has no meaning here and stays part of a name), SIGINT and
// the signals that end a run as it does (SIGTERM, SIGHUP and every other that would end
// the process), waits that let them in only while they wait, and the exit.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/arguments.h"
#include "platform/case_blind.h"
#include "platform/conventions.h"
#include "platform/host.h"
#include "platform/interrupt.h"
#include "platform/name_table.h"
#include "platform/paths.h"

namespace brivel {

const std::size_t host::kBlockSize = std::size_t{64} * 1024;
const std::size_t host::kWriteBlockSize = 2 * host::kBlockSize;
const bool host::kNamesHaveDrives = false;

namespace {

int install_errno = 0;

extern "C" void record_interrupt(int) { interrupt_pending = 1; }

/// The host path of `dos_path`: each "\" becomes "/". Nothing when it holds a NUL byte,
/// which names no file on the host.
std::optional<std::string> host_path(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::optional<std::string> host(dos_path);
  std::replace(host->begin(), host->end(), '\\', '/');
  return host;
}

/// The host path of `dos_path` as it stands on the file system: found case-blind where it
/// does not exist as spelt.
std::optional<std::string> found_path(std::string_view dos_path) {
  std::optional<std::string> host = host_path(dos_path);
  if (host) case_blind::find(*host);
  return host;
}

/// The host path of `path`, which did not open as spelt, in another spelling that exists.
std::optional<std::string> other_spelling(const std::string& path) {
  if (errno != ENOENT) return std::nullopt;
  std::string other = path;
  if (!case_blind::find_other_spelling(other)) return std::nullopt;
  return other;
}

// How many symbolic links a replacement follows before it takes the name as it stands.
constexpr int kLinkLimit = 40;

int descriptor_of(host::Handle handle) { return static_cast<int>(handle); }

// The signals that end a run in order, as Ctrl-C does: every one whose default action
// ends the process and that a program may catch (the end of a session, a timeout, a
// shutdown, a limit of CPU time), but those of the program's own faults (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), which must go on ending it at once. The
// real-time signals, whose numbers are known only at run time, end it as well.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
// Signals whose default action would end the run at a write: a reader of a pipe that
// went away, a write past the file size limit. The write fails instead, as any other.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// The ending signals that the run catches (those ignored at its start stay ignored), as
// a set and one by one.
sigset_t caught_signals;
std::vector<int> caught_numbers;

/// Every signal that ends a run in order, the real-time ones included.
std::vector<int> ending_signal_numbers() {
  std::vector<int> numbers(std::begin(kEndingSignals), std::end(kEndingSignals));
  // Those that not every host has.
#ifdef SIGPOLL
  numbers.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  numbers.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  numbers.push_back(SIGSTKFLT);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) numbers.push_back(number);
#endif
  return numbers;
}

/// True when `signal_number` is ignored, as a parent may have set it (nohup, a job in
/// the background).
bool ignored_from_start(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

/// Waits until `descriptor` is ready for reading (or writing), letting the ending signals
/// in only during the wait. True when it is ready; false when the wait failed or was cut
/// short.
bool wait_until_ready(int descriptor, bool for_writing) {
  // The ending signals stay blocked from the last check until ppoll, which lets them in
  // atomically: one that comes before the wait makes ppoll return at once.
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &caught_signals, &previous);
  int result = 0;
  if (interrupt_pending == 0 || interrupts_ignored()) {
    sigset_t during = previous;
    for (const int signal_number : caught_numbers) sigdelset(&during, signal_number);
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

/// Writes all of `unwritten` to `descriptor`, taking each part off its front once it has
/// gone out, waiting (interruptibly) when the descriptor is not ready; `may_block` says
/// whether it can be. False on a write failure.
bool write_fully(int descriptor, std::string_view& unwritten, bool may_block) {
  while (!unwritten.empty()) {
    check_interrupt();
    if (may_block && !wait_until_ready(descriptor, true)) return false;
    const ssize_t written = ::write(descriptor, unwritten.data(), unwritten.size());
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    unwritten.remove_prefix(static_cast<std::size_t>(written));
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
    case host::Access::kWriteNew:
      return O_WRONLY | O_CREAT | O_EXCL;
    case host::Access::kWriteEmptied:
      break;
  }
  return O_WRONLY | O_CREAT | O_TRUNC;
}

host::FileIdentity identity_in(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::int64_t changed_in(const struct stat& status) {
  return std::int64_t{status.st_ctim.tv_sec} * 1000000000 + status.st_ctim.tv_nsec;
}

host::FileFacts facts_of(const struct stat& status) {
  return {identity_in(status), static_cast<std::uint64_t>(status.st_size), S_ISREG(status.st_mode),
          changed_in(status)};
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
    errno = EISDIR;
    return -1;
  }
  facts = facts_of(status);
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

// The longest plain name where the file system does not tell its own.
constexpr std::size_t kNameLimit = 255;

/// The longest plain name that the directory `directory` (a host path with its last "/",
/// or empty for the working directory) can hold.
std::size_t name_limit_in(const std::string& directory) {
  const long limit = ::pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kNameLimit;
}

/// What a query of the host that fills a buffer gives (a list of names, a value), asked
/// for its size first and again while it grows meanwhile; nothing when it fails.
template <typename Query>
std::optional<std::vector<char>> queried(Query query) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = query(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::vector<char> data(static_cast<std::size_t>(size));
    const ssize_t got = query(data.data(), data.size());
    if (got >= 0) {
      data.resize(static_cast<std::size_t>(got));
      return data;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  return std::nullopt;
}

/// Gives the new file `descriptor` the extended attributes of the file `old_path`, its
/// access control list among them, each one that the host lets this user set.
void take_extended_attributes([[maybe_unused]] int descriptor,
                              [[maybe_unused]] const std::string& old_path) {
#ifdef __linux__
  const char* path = old_path.c_str();
  const std::optional<std::vector<char>> names =
      queried([path](char* list, std::size_t size) { return ::listxattr(path, list, size); });
  if (!names) return;
  // The list holds the names one after the other, each ended by a NUL.
  for (std::size_t at = 0; at < names->size(); at += std::strlen(names->data() + at) + 1) {
    const char* name = names->data() + at;
    const std::optional<std::vector<char>> value = queried(
        [path, name](char* data, std::size_t size) { return ::getxattr(path, name, data, size); });
    // One that cannot be set here stays off, as on a file made in the old one's place.
    if (value) ::fsetxattr(descriptor, name, value->data(), value->size(), 0);
  }
#endif
}

/// Gives the new file `descriptor` the owner and group of the file `old` at `old_path`
/// where the host lets it (both as root, the group alone where the user belongs to it),
/// its extended attributes, then its permission bits, which a change of owner may clear
/// and an access control list may have changed.
void take_attributes(int descriptor, const std::string& old_path, const struct stat& old) {
  if (::fchown(descriptor, old.st_uid, old.st_gid) != 0 &&
      ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither is allowed: the new file stays the user's, as a file made in its place would.
  }
  take_extended_attributes(descriptor, old_path);
  ::fchmod(descriptor, old.st_mode & 07777);
}

/// True when the file or directory `path` is immutable or append-only, so that it may not
/// be emptied, nor removed or renamed over (in a directory: none of its entries).
bool is_fixed(const std::string& path) {
  const char* name = path.empty() ? "." : path.c_str();
#ifdef __linux__
  constexpr auto kFixed = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  struct statx facts {};
  if (::statx(AT_FDCWD, name, 0, STATX_TYPE, &facts) == 0 &&
      (facts.stx_attributes_mask & kFixed) == kFixed) {
    return (facts.stx_attributes & kFixed) != 0;
  }
  // Where the status does not tell, the flags of the file system do.
  const int descriptor = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  int flags = 0;
  const bool known = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(descriptor);
  return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
#elif defined(UF_IMMUTABLE)
  struct stat status {};
  return ::stat(name, &status) == 0 &&
         (status.st_flags & (UF_IMMUTABLE | UF_APPEND | SF_IMMUTABLE | SF_APPEND)) != 0;
#else
  return false;
#endif
}

/// True when the file `old` at `path` stands in a sticky directory that keeps it for its
/// owner: neither it nor the directory is this user's, and the user is not root.
bool kept_for_its_owner(const std::string& path, const struct stat& old) {
  const uid_t user = ::geteuid();
  if (user == 0 || old.st_uid == user) return false;
  const std::string directory = directory_of(path);
  struct stat status {};
  return ::stat(directory.empty() ? "." : directory.c_str(), &status) == 0 &&
         (status.st_mode & S_ISVTX) != 0 && status.st_uid != user;
}

/// True when a new file may take the place of `path` (a host path through no more links),
/// the file `old` or, for none, a new name: the name fits its directory, which lets a
/// file be renamed onto a name in it, and an old file is one that this user could empty
/// in place (root may write a read-only file) and rename onto.
bool may_replace(const std::string& path, const struct stat* old) {
  const std::string directory = directory_of(path);
  if (path.size() - directory.size() > name_limit_in(directory) || is_fixed(directory)) {
    return false;
  }
  return old == nullptr || (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 &&
                            !is_fixed(path) && !kept_for_its_owner(path, *old));
}

/// The temporary name beside `final_path` (a host path) of the file that it becomes in
/// the run, told apart by `number`.
std::string temporary_beside(const std::string& final_path, std::uint32_t number) {
  const std::string directory = directory_of(final_path);
  return directory + host::temporary_name(final_path.substr(directory.size()),
                                          static_cast<unsigned long>(::getpid()), number,
                                          name_limit_in(directory));
}

/// Opens the new temporary file `temporary` that is to take the place of `final_path`, the
/// file `old` (none for a new file); -1 when it cannot be made.
int open_temporary_named(const std::string& temporary, const std::string& final_path,
                         const struct stat* old, host::Replacement& replacement,
                         host::FileFacts& facts) {
  const int descriptor = open_descriptor(temporary, O_WRONLY | O_CREAT | O_EXCL, facts);
  if (descriptor < 0) return -1;
  replacement = {temporary, final_path};
  if (old != nullptr) take_attributes(descriptor, final_path, *old);
  return descriptor;
}

/// Opens a new temporary file beside `final_path` (a host path) that is to take the place
/// of the file `old` (none for a new file), named for the member of `set` or, without a
/// set, freshly. -1 when no new file can be made there.
int open_temporary_beside(const std::string& final_path, const struct stat* old,
                          host::SetNumber set, host::Replacement& replacement,
                          host::FileFacts& facts) {
  if (set != host::kNoSet) {
    return open_temporary_named(temporary_beside(final_path, set), final_path, old, replacement,
                                facts);
  }
  for (unsigned attempt = 0; attempt < host::kTemporaryAttempts; ++attempt) {
    const int descriptor = open_temporary_named(temporary_beside(final_path, host::random_number()),
                                                final_path, old, replacement, facts);
    // A name taken by a leftover is left to it; any other failure means that no new file
    // can be made there.
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

/// The standard output stream (1 or 2) that is the file `named`, by any of its names, and
/// that the run may write; -1 for none.
int standard_stream_of(const struct stat& named) {
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat status {};
    const int flags = ::fcntl(stream, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(stream, &status) == 0 &&
        identity_in(status) == identity_in(named)) {
      return stream;
    }
  }
  return -1;
}

/// A second descriptor of the standard stream `stream`, for a file written through it,
/// with `facts` filled; -1 when there is none.
int second_descriptor(int stream, host::FileFacts& facts) {
  const int descriptor = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
  struct stat status {};
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
    if (descriptor >= 0) ::close(descriptor);
    return -1;
  }
  facts = facts_of(status);
  return descriptor;
}

/// How the file `status` that stands at a name is written where it is not replaced: one
/// of the run's standard output streams through the stream (renaming onto one of its
/// names would put the file in the place of the stream's file, and an open of that name
/// would empty it), with `handle` and `facts` filled; a device or a FIFO in place, where
/// a directory fails at the open. Nothing for a regular file, which is replaced.
std::optional<host::ReplacementOpen> open_as_it_stands(const struct stat& status,
                                                       host::Handle& handle,
                                                       host::FileFacts& facts) {
  if (const int stream = standard_stream_of(status); stream >= 0) {
    handle = second_descriptor(stream, facts);
    return handle < 0 ? host::ReplacementOpen::kFailed : host::ReplacementOpen::kStream;
  }
  if (!S_ISREG(status.st_mode)) return host::ReplacementOpen::kInPlace;
  return std::nullopt;
}

}  // namespace

// The interrupt: the signal handler records it and nothing else; check_interrupt turns
// the record into the program's ending at a point where every stream is in order.

bool host::catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = record_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns, and the record is read
  sigemptyset(&caught_signals);
  for (const int signal_number : ending_signal_numbers()) {
    if (ignored_from_start(signal_number)) continue;
    if (::sigaction(signal_number, &action, nullptr) != 0) {
      install_errno = errno;
      return false;
    }
    sigaddset(&caught_signals, signal_number);
    caught_numbers.push_back(signal_number);
  }
  for (const int signal_number : kIgnoredSignals) ::signal(signal_number, SIG_IGN);
  return true;
}

std::string interrupt_install_error() { return std::strerror(install_errno); }

// Files.

host::Handle host::open_file(std::string_view dos_path, Access access, FileFacts& facts) {
  if (access == Access::kRead) {
    // A file to read is opened as spelt first: only a name missing so is looked up again.
    const std::optional<std::string> host = host_path(dos_path);
    if (!host) return kNoHandle;
    const int descriptor = open_descriptor(*host, O_RDONLY, facts);
    if (descriptor >= 0) return descriptor;
    const std::optional<std::string> other = other_spelling(*host);
    return other ? open_descriptor(*other, O_RDONLY, facts) : kNoHandle;
  }
  const std::optional<std::string> host = found_path(dos_path);
  if (!host) return kNoHandle;
  const int descriptor = open_descriptor(*host, open_flags(access), facts);
  if (descriptor >= 0) case_blind::note_made(*host);
  return descriptor;
}

bool host::open_found_file() { return errno == EEXIST; }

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
  std::string_view unwritten(data, size);
  return write_fully(descriptor_of(handle), unwritten, may_block);
}

bool host::rewind_file(Handle handle) { return ::lseek(descriptor_of(handle), 0, SEEK_SET) == 0; }

bool host::empty_file(Handle handle) { return ::ftruncate(descriptor_of(handle), 0) == 0; }

bool host::identity_of(std::string_view dos_path, FileIdentity& identity) {
  const std::optional<std::string> host = host_path(dos_path);
  struct stat named {};
  if (!host) return false;
  if (::stat(host->c_str(), &named) != 0) {
    const std::optional<std::string> other = other_spelling(*host);
    if (!other || ::stat(other->c_str(), &named) != 0) return false;
  }
  identity = identity_in(named);
  return true;
}

host::ReplacementOpen host::open_replacement(std::string_view dos_path, Replacement& replacement,
                                             Handle& handle, FileFacts& facts, SetNumber set) {
  const std::optional<std::string> host = found_path(dos_path);
  // An empty name names no file, here as at an open in place.
  if (!host || host->empty()) return ReplacementOpen::kFailed;
  struct stat status {};
  const bool exists = ::stat(host->c_str(), &status) == 0;
  // Only a name where no file stands may be new: a link loop, a name too long for its
  // file system or a directory on the way that may not be searched fails here, as an
  // open in place would fail on it.
  if (!exists && errno != ENOENT) return ReplacementOpen::kFailed;
  if (exists) {
    if (const auto as_it_stands = open_as_it_stands(status, handle, facts)) return *as_it_stands;
  }
  const std::string final_path = resolve_links(*host);
  const struct stat* old = exists ? &status : nullptr;
  if (!may_replace(final_path, old)) return ReplacementOpen::kFailed;
  const int descriptor = open_temporary_beside(final_path, old, set, replacement, facts);
  if (descriptor < 0) return ReplacementOpen::kFailed;
  handle = descriptor;
  return ReplacementOpen::kOpened;
}

std::uint32_t host::random_number() {
  std::uint32_t number = 0;
  if (::getentropy(&number, sizeof number) == 0) return number;
  return clock_number();
}

host::Replacement host::member_replacement(std::string_view dos_path, SetNumber set) {
  const std::optional<std::string> host = found_path(dos_path);
  if (!host || host->empty()) return {};
  const std::string target = resolve_links(*host);
  return {temporary_beside(target, set), target};
}

host::Handle host::open_temporary(const Replacement& replacement, Access access, FileFacts& facts) {
  if (!replacement.active()) return kNoHandle;
  return open_descriptor(replacement.temporary, open_flags(access), facts);
}

host::CommitResult host::commit_replacement(const Replacement& replacement) {
  if (::rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    return CommitResult::kFailed;
  }
  case_blind::note_made(replacement.target);
  return CommitResult::kCommitted;
}

void host::remove_replacement(const Replacement& replacement) {
  if (replacement.active()) ::unlink(replacement.temporary.c_str());
}

bool host::remove_file(std::string_view dos_path) {
  const std::optional<std::string> host = found_path(dos_path);
  return host && !host->empty() && ::unlink(host->c_str()) == 0;
}

bool host::name_is_taken(std::string_view dos_path) {
  const std::optional<std::string> host = found_path(dos_path);
  struct stat status {};
  return host && !host->empty() && ::lstat(host->c_str(), &status) == 0;
}

bool host::is_empty_directory(std::string_view dos_path) {
  const std::optional<std::string> host =
      dos_path.empty() ? std::string(".") : found_path(dos_path);
  DIR* stream = host ? ::opendir(host->c_str()) : nullptr;
  if (stream == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(stream);
  return empty;
}

bool host::is_lead_byte(unsigned char /*byte*/) { return false; }

// The host says which file each descriptor has open: every stream is told apart.
std::optional<host::Stream> host::untold_stream() { return std::nullopt; }

// The standard streams.

void host::open_missing_standard_streams() {
  // In order: each closed descriptor is the lowest free one when it is opened.
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened > descriptor) {
      ::dup2(opened, descriptor);
      ::close(opened);
    }
  }
}

bool host::write_stream(Stream stream, std::string_view& unwritten) {
  // Standard output and standard error are written as they are.
  const int descriptor = stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  return write_fully(descriptor, unwritten, !is_regular(descriptor));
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

CommandLineWords command_line_words(int argc, char** argv) {
  // A host may start a program without even its own name (argc 0). Every word is a name
  // as it stands.
  if (argc <= 1) return {};
  return {{argv + 1, argv + argc}, {}};
}

// Conventions.

bool is_host_help_switch(std::string_view /*word*/) { return false; }

std::string_view manual_reference() { return "man brivel"; }

// Paths.

bool path_exists(std::string_view dos_path) {
  check_interrupt();
  std::optional<std::string> host = host_path(dos_path);
  return host && case_blind::find(*host);
}

NameTarget look_up_name(std::string_view dos_path) {
  check_interrupt();
  NameTarget target;
  const std::optional<std::string> host = found_path(dos_path);
  if (!host || host->empty()) return target;
  struct stat status {};
  if (::stat(host->c_str(), &status) == 0) {
    target.found = true;
    target.identity = identity_in(status);
    target.changed = changed_in(status);
    return target;
  }
  // No file stands there (perhaps a symbolic link that leads nowhere yet): the place is
  // the real path of the directory that a file made through the name would be in.
  const std::string final_path = resolve_links(*host);
  const std::string directory = directory_of(final_path);
  const std::unique_ptr<char, void (*)(void*)> real(
      ::realpath(directory.empty() ? "." : directory.c_str(), nullptr), std::free);
  if (!real) return target;
  target.place = std::string(real.get()) + "/" + upper_case(final_path.substr(directory.size()));
  return target;
}

PathKind path_kind(std::string_view dos_path) {
  check_interrupt();
  const std::optional<std::string> host = found_path(dos_path);
  struct stat status {};
  if (!host || ::stat(host->c_str(), &status) != 0) return PathKind::kMissing;
  return S_ISDIR(status.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

std::optional<FullPath> working_directory() {
  // The host's own path length applies, so the buffer grows until the path fits.
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  FullPath path{buffer.data(), std::nullopt};
  // A "\" of a name would read back as a separator: the DOS form cannot show it.
  if (path.shown.find('\\') == std::string::npos) {
    path.dos = path.shown;
    std::replace(path.dos->begin(), path.dos->end(), '/', '\\');
  }
  return path;
}

bool change_directory(std::string_view dos_path) {
  const std::optional<std::string> host = found_path(dos_path);
  return host && ::chdir(host->c_str()) == 0;
}

void forget_directories() { case_blind::forget(); }

#ifdef O_PATH
// A directory that may be entered but not listed can still be held.
constexpr int kDirectoryHold = O_PATH;
#else
constexpr int kDirectoryHold = O_RDONLY;
#endif

HeldDirectory::HeldDirectory() : handle_(::open(".", kDirectoryHold | O_DIRECTORY | O_CLOEXEC)) {}

HeldDirectory::~HeldDirectory() {
  if (handle_ >= 0) ::close(descriptor_of(handle_));
}

bool HeldDirectory::enter() const { return handle_ >= 0 && ::fchdir(descriptor_of(handle_)) == 0; }

bool is_superscript_digit(std::string_view text) {
  // Names are the bytes of the file system, which shows them as UTF-8.
  return text == "\xc2\xb9" || text == "\xc2\xb2" || text == "\xc2\xb3";
}

}  // namespace brivel
