// The host on Windows. DOS paths are native: "\" and "/" are separators and "C:" is a
// drive. Names are bytes in the OEM code page, as on DOS, and each file system call
// turns them into Windows' wide names, a long one with the prefix that lifts the length
// limit. Standard output and standard error are text streams (each LF written as CR LF).
//
// The console's events (Ctrl-C, Ctrl-Break, closing the window, logoff, shutdown) arrive
// on a thread of their own, and only one thread at a time touches the files. The handler
// records the interrupt; the main thread ends the run at its next check. When the main
// thread waits in a read, the handler cuts the read short; a read that does not give
// way (wine cannot cut short a read of a pipe) is taken over: the handler ends the run
// itself while the main thread waits, and the main thread, should its read return
// meanwhile, stops there for good. A waiting main thread is between two operations, so
// every file is whole when the handler flushes it.

// rand_s, the C runtime's randomness from Windows itself, is declared only on request.
#define _CRT_RAND_S  // NOLINT(bugprone-reserved-identifier): the C runtime names it so

#include <windows.h>
// After windows.h, whose types it uses.
#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/conventions.h"
#include "platform/host.h"
#include "platform/interrupt.h"
#include "platform/name_table.h"
#include "platform/paths.h"

namespace brivel {

const std::size_t host::kBlockSize = std::size_t{64} * 1024;
const std::size_t host::kWriteBlockSize = 2 * host::kBlockSize;
const bool host::kNamesHaveDrives = true;

namespace host {
/// Makes names bytes of `code_page` instead of the OEM code page (0: the OEM code page
/// again), for the unit tests of this host.
void choose_code_page_of_names(unsigned code_page);
}  // namespace host

namespace {

// Paths whose full path is at least this long get the prefix that lifts the length limit
// (a directory's own limit is 12 characters below the 259 of a file).
constexpr std::size_t kLongPath = 240;
// The longest plain name in a directory (in characters, each one byte of the code page).
constexpr std::size_t kNameLimit = 255;
// How long the console's handler tries to cut short a read that the main thread waits
// in before it takes the ending over (attempts, and milliseconds between them).
constexpr int kCancelAttempts = 20;
constexpr DWORD kCancelPause = 10;
// How long a console read that came back empty waits for the handler's record.
constexpr DWORD kInterruptWait = 1000;

// The most bytes that one write hands over: a console of Windows before 8 refuses a
// larger one, and a large write needs its whole buffer locked in memory at once.
constexpr std::size_t kLargestWrite = std::size_t{64} * 1024;
// How often a write that failed for want of resources is tried again, and the pause
// (milliseconds) before each try.
constexpr int kWriteRetries = 10;
constexpr DWORD kWritePause = 50;

DWORD install_error = 0;
HANDLE main_thread = nullptr;
HANDLE interrupt_event = nullptr;  // set by the handler, for a read that came back empty

// Where the main thread is, for the hand-over. Only the main thread moves between
// kRunning and kWaiting, only the handler from kWaiting to kTakenOver and back; each side
// sets its own state before it reads the other's (interrupt_pending), so one of them
// always sees the other.
enum MainThread : int { kRunning, kWaiting, kTakenOver };
std::atomic<int> main_thread_state = kRunning;

// The code page of names: the OEM code page, or the one that a test has chosen.
UINT names_code_page = CP_OEMCP;

/// The number of the code page of names.
UINT names_code_page_number() {
  return names_code_page == CP_OEMCP ? ::GetOEMCP() : names_code_page;
}

/// The wide form of `bytes` in the code page of names.
std::wstring widened(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  const int made = ::MultiByteToWideChar(names_code_page, 0, bytes.data(), size, wide.data(), size);
  wide.resize(static_cast<std::size_t>(std::max(made, 0)));
  return wide;
}

/// The bytes in the code page of names of `wide`, with "?" for each character that the code
/// page lacks, never a look-alike; `exact` becomes false when there is one.
std::string narrowed_exactly(std::wstring_view wide, bool& exact) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // UTF-8 holds every character and takes neither the flag nor the default character.
  const bool utf8 = names_code_page_number() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* const lacking = utf8 ? nullptr : &defaulted;
  const char* const question = utf8 ? nullptr : "?";
  const int needed = ::WideCharToMultiByte(names_code_page, flags, wide.data(), size, nullptr, 0,
                                           question, lacking);
  std::string bytes(static_cast<std::size_t>(std::max(needed, 0)), '\0');
  ::WideCharToMultiByte(names_code_page, flags, wide.data(), size, bytes.data(), needed, question,
                        lacking);
  exact = needed > 0 && defaulted == FALSE;
  return bytes;
}

/// `wide` as it is, or, when its full path reaches the length limit (a long name, or a
/// short one in a deep directory), that full path with the prefix that lifts the limit.
std::wstring within_length_limit(const std::wstring& wide) {
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD made = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (made == 0 || made >= needed) return wide;
  full.resize(made);
  if (full.size() < kLongPath) return wide;
  // A network name \\server\share takes the prefix of its own.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

/// `path` without the prefix that lifts the length limit, as Windows shows a path.
std::wstring short_form(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

/// The wide name of `dos_path` for the file system; nothing when it holds a NUL byte,
/// which names no file.
std::optional<std::wstring> wide_path(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  return within_length_limit(widened(dos_path));
}

host::Handle handle_number(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? host::kNoHandle : reinterpret_cast<host::Handle>(handle);
}

// A handle travels as a number through the host-free headers.
HANDLE handle_of(host::Handle handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

// Every file is opened so that other opens, a rename onto it and its removal stay
// possible, as on a POSIX host.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// Opens `wide` to query it (files, directories and devices alike); INVALID_HANDLE_VALUE
/// when it cannot.
HANDLE open_to_query(const std::wstring& wide) {
  return ::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

/// The identity of the file of `information`: its volume's serial number and its index
/// there.
host::FileIdentity identity_in(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

/// Fills `information` for the file on a disk that `handle` is; false for a device or a
/// pipe, or when Windows does not tell.
bool disk_information(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
  return ::GetFileType(handle) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(handle, &information) != 0;
}

/// The identity of the file on a disk that `handle` is; false for a device or a pipe.
bool disk_identity(HANDLE handle, host::FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!disk_information(handle, information)) return false;
  identity = identity_in(information);
  return true;
}

/// When the file of `information` was last written, in 100 ns since 1601.
std::int64_t changed_in(const BY_HANDLE_FILE_INFORMATION& information) {
  return static_cast<std::int64_t>(
      (std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
      information.ftLastWriteTime.dwLowDateTime);
}

/// Fills `facts` for the open `handle`; false for a directory, and for a device when it
/// is to be read.
bool learn_facts(HANDLE handle, bool reading, host::FileFacts& facts) {
  const DWORD type = ::GetFileType(handle);
  if (type == FILE_TYPE_CHAR && reading) return false;
  facts.regular = type == FILE_TYPE_DISK;
  if (!facts.regular) {
    // A device or a pipe is no file on a disk: it is itself only, by its open handle.
    facts.identity = {~std::uint64_t{0}, static_cast<std::uint64_t>(handle_number(handle))};
    facts.size = 0;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(handle, &information) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  facts.identity = identity_in(information);
  facts.changed = changed_in(information);
  facts.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  return true;
}

/// Opens `wide` as `access` asks and fills `facts`; kNoHandle when it cannot.
host::Handle open_wide(const std::wstring& wide, host::Access access, DWORD disposition,
                       host::FileFacts& facts) {
  const bool reading = access == host::Access::kRead;
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), reading ? GENERIC_READ : GENERIC_WRITE, kShareAll, nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return host::kNoHandle;
  if (!learn_facts(handle, reading, facts)) {
    ::CloseHandle(handle);
    return host::kNoHandle;
  }
  return handle_number(handle);
}

DWORD disposition_of(host::Access access) {
  switch (access) {
    case host::Access::kRead:
      return OPEN_EXISTING;
    case host::Access::kWrite:
      return OPEN_ALWAYS;
    case host::Access::kWriteNew:
      return CREATE_NEW;
    case host::Access::kWriteEmptied:
      break;
  }
  return CREATE_ALWAYS;
}

/// Runs `read`, a read that may wait, so that the console's handler can cut it short or
/// take the ending over; false without running it when an interrupt has already arrived.
template <typename Read>
bool run_cancellable(Read read) {
  main_thread_state.store(kWaiting);
  const bool runs = interrupt_pending.load() == 0;
  const bool done = runs && read();
  int waiting = kWaiting;
  // The handler ends the run: nothing here may touch a file any more.
  while (!main_thread_state.compare_exchange_strong(waiting, kRunning)) {
    ::Sleep(kCancelPause);
    waiting = kWaiting;
  }
  return done;
}

BOOL WINAPI record_console_event(DWORD /*event*/) {
  interrupt_pending.store(1);
  ::SetEvent(interrupt_event);
  // The main thread may have checked the record just before its read began: the read is
  // cut short until the main thread has left it, or else the ending is taken over.
  for (int attempt = 0; attempt < kCancelAttempts && main_thread_state.load() == kWaiting;
       ++attempt) {
    ::CancelSynchronousIo(main_thread);
    ::Sleep(kCancelPause);
  }
  int waiting = kWaiting;
  if (main_thread_state.compare_exchange_strong(waiting, kTakenOver)) {
    act_on_interrupt();  // returns only while the run is already ending
    main_thread_state.store(kWaiting);
  }
  // Every event ends the run, which the main thread does now. This thread waits for it
  // rather than return: Windows would end the process at once after a closed console, a
  // logoff or a shutdown, and a thread that ends beside the ending process may hold it
  // up (wine then kills the process).
  ::Sleep(INFINITE);
  return TRUE;
}

/// Reads what the console hands over: a whole line, typed with its own editing. A
/// Ctrl-Z ends the input, and the rest of its line is dropped with it.
std::ptrdiff_t read_console(HANDLE input, unsigned char* data, std::size_t size) {
  for (;;) {
    check_interrupt();
    DWORD got = 0;
    const auto room = static_cast<DWORD>(std::min<std::size_t>(size, 16384));
    const bool read =
        run_cancellable([&] { return ::ReadConsoleA(input, data, room, &got, nullptr) != 0; });
    if (read && got > 0) {
      const unsigned char* stop =
          std::find(data, data + got, static_cast<unsigned char>(host::kCtrlZ));
      return stop == data + got ? static_cast<std::ptrdiff_t>(got) : stop - data + 1;
    }
    // A Ctrl-C ends the read with nothing: the handler's record may follow a moment later.
    if (interrupt_pending.load() == 0) ::WaitForSingleObject(interrupt_event, kInterruptWait);
    check_interrupt();
    if (interrupts_ignored() || (!read && ::GetLastError() != ERROR_OPERATION_ABORTED)) {
      return -1;
    }
  }
}

/// Reads from a file or a pipe; 0 at its end.
std::ptrdiff_t read_handle(HANDLE handle, char* data, std::size_t size, bool may_block) {
  for (;;) {
    check_interrupt();
    DWORD got = 0;
    const auto room = static_cast<DWORD>(size);
    const auto read = [&] { return ::ReadFile(handle, data, room, &got, nullptr) != 0; };
    const bool done = may_block ? run_cancellable(read) : read();
    if (done) return static_cast<std::ptrdiff_t>(got);
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    check_interrupt();
    if (error != ERROR_OPERATION_ABORTED || interrupts_ignored()) return -1;
  }
}

/// True for the failures that Windows documents for a write that it could not serve just
/// then: the buffer could not be locked in memory, or the system lacked the resources.
bool is_passing_failure(DWORD error) {
  return error == ERROR_NOT_ENOUGH_QUOTA || error == ERROR_WORKING_SET_QUOTA ||
         error == ERROR_NO_SYSTEM_RESOURCES || error == ERROR_NOT_ENOUGH_MEMORY;
}

/// Writes all `size` bytes in parts that every handle takes, each part again after a
/// short pause when it failed only for want of resources; false on a failure that stays.
bool write_handle(HANDLE handle, const char* data, std::size_t size) {
  int retries = 0;
  while (size > 0) {
    check_interrupt();
    DWORD written = 0;
    const auto part = static_cast<DWORD>(std::min<std::size_t>(size, kLargestWrite));
    if (::WriteFile(handle, data, part, &written, nullptr) == 0) {
      if (!is_passing_failure(::GetLastError()) || ++retries > kWriteRetries) return false;
      ::Sleep(kWritePause);
      continue;
    }
    data += written;
    size -= written;
  }
  return true;
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

/// The standard output stream (standard output or standard error) that is the disk file
/// `identity`; nullptr for none.
HANDLE standard_stream_of(const host::FileIdentity& identity) {
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE stream = ::GetStdHandle(which);
    host::FileIdentity own;
    if (stream != nullptr && stream != INVALID_HANDLE_VALUE && disk_identity(stream, own) &&
        own == identity) {
      return stream;
    }
  }
  return nullptr;
}

/// A second handle of the standard stream `stream`, for a file written through it, with
/// `facts` filled; kNoHandle when there is none.
host::Handle second_handle(HANDLE stream, host::FileFacts& facts) {
  const HANDLE process = ::GetCurrentProcess();
  HANDLE copy = nullptr;
  if (::DuplicateHandle(process, stream, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
    return host::kNoHandle;
  }
  if (!learn_facts(copy, false, facts)) {
    ::CloseHandle(copy);
    return host::kNoHandle;
  }
  return handle_number(copy);
}

/// True when `wide` names a device (NUL, CON, a port) rather than a file.
bool is_device(const std::wstring& wide) {
  const HANDLE handle = open_to_query(wide);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool device = ::GetFileType(handle) != FILE_TYPE_DISK;
  ::CloseHandle(handle);
  return device;
}

/// A handle that closes itself.
class OwnHandle {
 public:
  explicit OwnHandle(HANDLE handle) : handle_(handle) {}
  ~OwnHandle() {
    if (open()) ::CloseHandle(handle_);
  }
  OwnHandle(const OwnHandle&) = delete;
  OwnHandle& operator=(const OwnHandle&) = delete;
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

/// The full path of `wide`, without the prefix that lifts the length limit; empty when
/// Windows cannot tell it.
std::wstring full_path_of(const std::wstring& wide) {
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD made =
      needed == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (made == 0 || made >= needed) return {};
  full.resize(made);
  return short_form(full);
}

/// The path of the file that `handle` has open, without the prefix that lifts the length
/// limit; empty when Windows cannot tell it.
std::wstring final_path_of(HANDLE handle) {
  const DWORD needed = ::GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  std::wstring path(needed, L'\0');
  const DWORD made =
      needed == 0 ? 0
                  : ::GetFinalPathNameByHandleW(handle, path.data(), needed, FILE_NAME_NORMALIZED);
  if (made == 0 || made >= needed) return {};
  path.resize(made);
  return short_form(path);
}

/// The name under which the file that `handle` has open, found at `dos_path` (`wide`), is
/// replaced: `dos_path` itself where it names that file directly, or the name of the
/// file that a symbolic link there finally leads to. Nothing when that name cannot be
/// written in the code page of names.
std::optional<std::string> replaced_name(HANDLE handle, const std::wstring& wide,
                                         std::string_view dos_path) {
  const std::wstring final_path = final_path_of(handle);
  const std::wstring full = full_path_of(wide);
  if (final_path.empty() || full.empty() ||
      ::CompareStringOrdinal(final_path.c_str(), static_cast<int>(final_path.size()), full.c_str(),
                             static_cast<int>(full.size()), TRUE) == CSTR_EQUAL) {
    return std::string(dos_path);
  }
  bool exact = true;
  std::string name = narrowed_exactly(final_path, exact);
  if (!exact) return std::nullopt;
  return name;
}

/// What stands at a name that a replacement is to take the place of.
enum class Replaced { kMissing, kFile, kNone };

/// Opens what `wide` finally names, through any symbolic links, to query it: kFile with
/// `handle` open, kMissing where nothing stands at that name, kNone where something stands
/// that cannot be opened (a link in a loop or one whose file is gone, a name that the file
/// system cannot hold).
Replaced open_replaced(const std::wstring& wide, HANDLE& handle) {
  handle = open_to_query(wide);
  if (handle != INVALID_HANDLE_VALUE) return Replaced::kFile;
  // A link that leads nowhere still has attributes of its own.
  return ::GetLastError() == ERROR_FILE_NOT_FOUND &&
                 ::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES
             ? Replaced::kMissing
             : Replaced::kNone;
}

/// True when the plain name of `wide`, a file to be made, is no longer than the file system
/// of its directory holds; true as well where the file system does not tell.
bool name_fits(const std::wstring& wide) {
  const std::size_t separator = wide.find_last_of(L"\\/:");
  const std::size_t start = separator == std::wstring::npos ? 0 : separator + 1;
  const std::wstring directory = start == 0 ? L"." : wide.substr(0, start);
  const OwnHandle handle(open_to_query(directory));
  DWORD longest = 0;
  if (!handle.open() || ::GetVolumeInformationByHandleW(handle.get(), nullptr, 0, nullptr, &longest,
                                                        nullptr, nullptr, 0) == 0) {
    return true;
  }
  return wide.size() - start <= longest;
}

/// True when the run may replace the file `wide`, which it has found to be a file on a disk
/// with the attributes `attributes`: no read-only file, which "wt" could not empty, and
/// none that this user may not write or whose rename Windows would refuse (its security,
/// another program's open of it without delete sharing).
bool may_replace(const std::wstring& wide, DWORD attributes) {
  if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) return false;
  // Opened so, nothing of the file changes.
  const OwnHandle probe(::CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return probe.open();
}

// The attributes that a replacement keeps of the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

/// Gives the new file `temporary` (`temporary_wide`, open as `handle`) the attributes
/// `attributes` and the security of the file `old` that it is to replace: its owner and
/// group where this user may set them, its access control list in any case.
void take_attributes(HANDLE handle, const std::wstring& temporary_wide, const std::wstring& old,
                     DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes =
      (attributes & kKeptAttributes) != 0 ? attributes & kKeptAttributes : FILE_ATTRIBUTE_NORMAL;
  ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  PSID owner = nullptr;
  PSID group = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  constexpr SECURITY_INFORMATION kOwners = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
  if (::GetNamedSecurityInfoW(old.c_str(), SE_FILE_OBJECT, kOwners | DACL_SECURITY_INFORMATION,
                              &owner, &group, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  // A list that inherits nothing of its directory stays so; one that inherits takes what the
  // directory gives, which is the same directory.
  const SECURITY_INFORMATION list_information =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  std::wstring name = temporary_wide;
  if (::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, kOwners | list_information, owner, group,
                              list, nullptr) != ERROR_SUCCESS) {
    // Only a user who may restore files sets another owner: the new file stays this user's.
    ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, list_information, nullptr, nullptr, list,
                            nullptr);
  }
  ::LocalFree(descriptor);
}

/// The replacement of the file `target` by a temporary file beside it, told apart by
/// `number`.
host::Replacement replacement_of(std::string_view target, std::uint32_t number) {
  const std::size_t directory = directory_length(target);
  return {std::string(target.substr(0, directory)) + host::temporary_name(target.substr(directory),
                                                                          ::GetCurrentProcessId(),
                                                                          number, kNameLimit),
          std::string(target)};
}

/// Opens a new temporary file to take the place of `target` and fills `replacement` and
/// `facts`: for a member of `set` by its one name, otherwise by fresh names. kNoHandle
/// when no new file can be made there.
host::Handle open_new_temporary(std::string_view target, host::SetNumber set,
                                host::Replacement& replacement, host::FileFacts& facts) {
  const unsigned attempts = set == host::kNoSet ? host::kTemporaryAttempts : 1;
  for (unsigned attempt = 0; attempt < attempts; ++attempt) {
    host::Replacement named =
        replacement_of(target, set == host::kNoSet ? host::random_number() : set);
    const std::optional<std::wstring> wide_temporary = wide_path(named.temporary);
    if (!wide_temporary) return host::kNoHandle;
    const host::Handle handle =
        open_wide(*wide_temporary, host::Access::kWriteEmptied, CREATE_NEW, facts);
    if (handle != host::kNoHandle) {
      replacement = std::move(named);
      return handle;
    }
    // A name taken by a leftover is left to it; any other failure means that no new file
    // can be made there.
    if (::GetLastError() != ERROR_FILE_EXISTS) return host::kNoHandle;
  }
  return host::kNoHandle;
}

}  // namespace

// The interrupt.

bool host::catch_interrupts() {
  const HANDLE process = ::GetCurrentProcess();
  interrupt_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (interrupt_event == nullptr ||
      ::DuplicateHandle(process, ::GetCurrentThread(), process, &main_thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS) == 0 ||
      ::SetConsoleCtrlHandler(record_console_event, TRUE) == 0) {
    install_error = ::GetLastError();
    return false;
  }
  return true;
}

std::string interrupt_install_error() {
  char* text = nullptr;
  const DWORD size = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, install_error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message =
      size > 0 ? std::string(text, size) : "error " + std::to_string(install_error);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

// Files.

host::Handle host::open_file(std::string_view dos_path, Access access, FileFacts& facts) {
  const std::optional<std::wstring> wide = wide_path(dos_path);
  if (!wide || wide->empty()) return kNoHandle;
  return open_wide(*wide, access, disposition_of(access), facts);
}

bool host::open_found_file() {
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool host::close_file(Handle handle) { return ::CloseHandle(handle_of(handle)) != 0; }

std::ptrdiff_t host::read_file(Handle handle, char* data, std::size_t size, bool may_block) {
  return read_handle(handle_of(handle), data, size, may_block);
}

bool host::write_file(Handle handle, const char* data, std::size_t size, bool /*may_block*/) {
  return write_handle(handle_of(handle), data, size);
}

bool host::rewind_file(Handle handle) {
  return ::SetFilePointerEx(handle_of(handle), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0;
}

bool host::empty_file(Handle handle) {
  return rewind_file(handle) && ::SetEndOfFile(handle_of(handle)) != 0;
}

bool host::identity_of(std::string_view dos_path, FileIdentity& identity) {
  const std::optional<std::wstring> wide = wide_path(dos_path);
  if (!wide || wide->empty()) return false;
  const HANDLE handle = open_to_query(*wide);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = disk_identity(handle, identity);
  ::CloseHandle(handle);
  return known;
}

host::ReplacementOpen host::open_replacement(std::string_view dos_path, Replacement& replacement,
                                             Handle& handle, FileFacts& facts, SetNumber set) {
  const std::optional<std::wstring> wide = wide_path(dos_path);
  if (!wide || wide->empty()) return ReplacementOpen::kFailed;
  HANDLE found = INVALID_HANDLE_VALUE;
  switch (open_replaced(*wide, found)) {
    case Replaced::kNone:
      return ReplacementOpen::kFailed;
    case Replaced::kMissing:
      if (!name_fits(*wide)) return ReplacementOpen::kFailed;
      handle = open_new_temporary(dos_path, set, replacement, facts);
      return handle == kNoHandle ? ReplacementOpen::kFailed : ReplacementOpen::kOpened;
    case Replaced::kFile:
      break;
  }
  const OwnHandle old(found);
  // A device is written as it is.
  BY_HANDLE_FILE_INFORMATION information{};
  if (!disk_information(old.get(), information)) {
    return ::GetFileType(old.get()) == FILE_TYPE_DISK ? ReplacementOpen::kFailed
                                                      : ReplacementOpen::kInPlace;
  }
  // A standard stream redirected to the file is written through the stream itself, which
  // keeps its place in the file; a rename would put the file in the stream's place.
  if (const HANDLE stream = standard_stream_of(identity_in(information))) {
    handle = second_handle(stream, facts);
    return handle == kNoHandle ? ReplacementOpen::kFailed : ReplacementOpen::kStream;
  }
  // The file that a link leads to is replaced, beside itself.
  const std::optional<std::string> target = replaced_name(old.get(), *wide, dos_path);
  const std::optional<std::wstring> wide_target = target ? wide_path(*target) : std::nullopt;
  if (!wide_target || !may_replace(*wide_target, information.dwFileAttributes)) {
    return ReplacementOpen::kFailed;
  }
  handle = open_new_temporary(*target, set, replacement, facts);
  if (handle == kNoHandle) return ReplacementOpen::kFailed;
  take_attributes(handle_of(handle), *wide_path(replacement.temporary), *wide_target,
                  information.dwFileAttributes);
  return ReplacementOpen::kOpened;
}

host::Replacement host::member_replacement(std::string_view dos_path, SetNumber set) {
  const std::optional<std::wstring> wide = wide_path(dos_path);
  if (!wide || wide->empty()) return {};
  HANDLE found = INVALID_HANDLE_VALUE;
  std::string target(dos_path);
  switch (open_replaced(*wide, found)) {
    case Replaced::kNone:
      return {};
    case Replaced::kMissing:
      break;
    case Replaced::kFile: {
      const OwnHandle old(found);
      std::optional<std::string> followed = replaced_name(old.get(), *wide, dos_path);
      if (!followed) return {};
      target = *std::move(followed);
      break;
    }
  }
  return replacement_of(target, set);
}

host::Handle host::open_temporary(const Replacement& replacement, Access access, FileFacts& facts) {
  const std::optional<std::wstring> wide = wide_path(replacement.temporary);
  if (!replacement.active() || !wide) return kNoHandle;
  // The temporary file stands: it is emptied only where that is asked.
  return open_wide(*wide, access,
                   access == Access::kWriteEmptied ? TRUNCATE_EXISTING : OPEN_EXISTING, facts);
}

std::uint32_t host::random_number() {
  unsigned int number = 0;
  if (::rand_s(&number) == 0) return number;
  return clock_number();
}

host::CommitResult host::commit_replacement(const Replacement& replacement) {
  const std::optional<std::wstring> temporary = wide_path(replacement.temporary);
  const std::optional<std::wstring> target = wide_path(replacement.target);
  const bool moved = temporary && target &&
                     ::MoveFileExW(temporary->c_str(), target->c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  return moved ? CommitResult::kCommitted : CommitResult::kFailed;
}

bool host::remove_file(std::string_view dos_path) {
  const std::optional<std::wstring> wide = wide_path(dos_path);
  return wide && !wide->empty() && ::DeleteFileW(wide->c_str()) != 0;
}

void host::remove_replacement(const Replacement& replacement) {
  if (!replacement.active()) return;
  if (const std::optional<std::wstring> temporary = wide_path(replacement.temporary)) {
    ::DeleteFileW(temporary->c_str());
  }
}

bool host::name_is_taken(std::string_view dos_path) {
  const std::optional<std::wstring> wide = wide_path(dos_path);
  return wide && !wide->empty() && ::GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool host::is_empty_directory(std::string_view dos_path) {
  const std::optional<std::wstring> pattern = wide_path(join_dos_path(dos_path, "*"));
  WIN32_FIND_DATAW entry;
  const HANDLE search = pattern ? ::FindFirstFileW(pattern->c_str(), &entry) : INVALID_HANDLE_VALUE;
  if (search == INVALID_HANDLE_VALUE) return false;
  bool empty = true;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") empty = false;
  } while (empty && ::FindNextFileW(search, &entry) != 0);
  ::FindClose(search);
  return empty;
}

bool host::is_lead_byte(unsigned char byte) {
  // The bytes that begin a character of two, of the code page that they were found for.
  static UINT found_for = 0;
  static std::bitset<256> leads;
  if (const UINT page = names_code_page_number(); page != found_for) {
    for (unsigned value = 0; value < leads.size(); ++value) {
      leads[value] = ::IsDBCSLeadByteEx(page, static_cast<BYTE>(value)) != 0;
    }
    found_for = page;
  }
  return leads[byte];
}

void host::choose_code_page_of_names(unsigned code_page) {
  names_code_page = code_page == 0 ? CP_OEMCP : code_page;
}

// Windows says which file each handle has open: every stream is told apart.
std::optional<host::Stream> host::untold_stream() { return std::nullopt; }

// The standard streams.

void host::open_missing_standard_streams() {
  for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = ::GetStdHandle(stream);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    // Read access only: a write to the null device opened so fails.
    const HANDLE null_device = ::CreateFileW(L"NUL", GENERIC_READ, kShareAll, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) ::SetStdHandle(stream, null_device);
  }
}

bool host::write_stream(Stream stream, std::string_view& unwritten) {
  const HANDLE handle =
      ::GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return unwritten.empty();
  // A text stream: each LF goes out as CR LF, a part at a time, each taken off the text
  // once written. A stop is let in only before a write starts.
  constexpr std::size_t kPart = std::size_t{16} * 1024;
  std::string lines;
  while (!unwritten.empty()) {
    const std::string_view part = unwritten.substr(0, kPart);
    lines.clear();
    for (const char c : part) {
      if (c == '\n') lines.push_back('\r');
      lines.push_back(c);
    }
    if (!write_handle(handle, lines.data(), lines.size())) return false;
    unwritten.remove_prefix(part.size());
  }
  return true;
}

std::ptrdiff_t host::read_input(unsigned char* data, std::size_t size, bool wait) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;
  // The console hands over whole lines: nothing more has arrived after one.
  if (is_console(input)) return wait ? read_console(input, data, size) : -1;
  if (!wait && ::GetFileType(input) == FILE_TYPE_PIPE) {
    DWORD available = 0;
    if (::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) == 0 || available == 0) {
      return -1;
    }
  }
  return read_handle(input, reinterpret_cast<char*>(data), size, true);
}

bool host::input_is_console() { return is_console(::GetStdHandle(STD_INPUT_HANDLE)); }

void host::exit_process(int code) { ::ExitProcess(static_cast<UINT>(code)); }

// Paths.

bool path_exists(std::string_view dos_path) {
  check_interrupt();
  const std::optional<std::wstring> wide = wide_path(dos_path);
  if (!wide || wide->empty()) return false;
  // A device exists as well, though it has no attributes of a file.
  return ::GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES || is_device(*wide);
}

NameTarget look_up_name(std::string_view dos_path) {
  check_interrupt();
  NameTarget target;
  const std::optional<std::wstring> wide = wide_path(dos_path);
  if (!wide || wide->empty()) return target;
  const HANDLE handle = open_to_query(*wide);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information{};
    target.found = disk_information(handle, information);
    target.identity = identity_in(information);
    target.changed = changed_in(information);
    ::CloseHandle(handle);
    if (target.found) return target;
  }
  // No file stands there: its place is its full path, compared case-blind.
  const DWORD needed = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD made =
      needed == 0 ? 0 : ::GetFullPathNameW(wide->c_str(), needed, full.data(), nullptr);
  if (made == 0 || made >= needed) return target;
  full.resize(made);
  bool exact = true;  // a path that the code page cannot hold has no place to compare
  target.place = upper_case(narrowed_exactly(full, exact));
  if (!exact) target.place.clear();
  return target;
}

PathKind path_kind(std::string_view dos_path) {
  check_interrupt();
  const std::optional<std::wstring> wide = wide_path(dos_path);
  if (!wide || wide->empty()) return PathKind::kMissing;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return is_device(*wide) ? PathKind::kOther : PathKind::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory : PathKind::kOther;
}

std::optional<FullPath> working_directory() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring wide(needed, L'\0');
  const DWORD made = ::GetCurrentDirectoryW(needed, wide.data());
  if (made == 0 || made >= needed) return std::nullopt;
  wide.resize(made);
  // Paths are native: the DOS form is the host's, when the code page holds it.
  bool exact = true;
  FullPath path{narrowed_exactly(wide, exact), std::nullopt};
  if (exact) path.dos = path.shown;
  return path;
}

// Held without delete sharing, as Windows holds a working directory: it can be neither
// renamed nor removed meanwhile.
HeldDirectory::HeldDirectory()
    : handle_(handle_number(::CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))) {}

HeldDirectory::~HeldDirectory() {
  if (handle_ != host::kNoHandle) ::CloseHandle(handle_of(handle_));
}

bool HeldDirectory::enter() const {
  // Windows enters a directory by its path only: the one that the handle has.
  if (handle_ == host::kNoHandle) return false;
  const HANDLE directory = handle_of(handle_);
  const DWORD needed = ::GetFinalPathNameByHandleW(directory, nullptr, 0, FILE_NAME_NORMALIZED);
  if (needed == 0) return false;
  std::wstring path(needed, L'\0');
  const DWORD made =
      ::GetFinalPathNameByHandleW(directory, path.data(), needed, FILE_NAME_NORMALIZED);
  if (made == 0 || made >= needed) return false;
  path.resize(made);
  return ::SetCurrentDirectoryW(short_form(path).c_str()) != 0;
}

bool change_directory(std::string_view dos_path) {
  const std::optional<std::wstring> wide = wide_path(dos_path);
  return wide && !wide->empty() && ::SetCurrentDirectoryW(wide->c_str()) != 0;
}

void forget_directories() {
  // Windows looks names up case-blind itself: nothing is kept.
}

bool is_superscript_digit(std::string_view text) {
  const std::wstring wide = widened(text);
  return wide == L"\u00b9" || wide == L"\u00b2" || wide == L"\u00b3";
}

// The command line.

CommandLineWords command_line_words(int /*argc*/, char** /*argv*/) {
  // The words as Windows holds them (wide), in the OEM code page like every name.
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  CommandLineWords result;
  for (int i = 1; words != nullptr && i < count; ++i) {
    bool exact = true;
    result.words.push_back(narrowed_exactly(words[i], exact));
    if (!exact) result.unheld.push_back(result.words.size() - 1);
  }
  ::LocalFree(words);
  return result;
}

// Conventions.

bool is_host_help_switch(std::string_view word) { return word == "/?"; }

// The zip holds the manual as plain text beside the program.
std::string_view manual_reference() { return "brivel.txt, beside brivel.exe"; }

}  // namespace brivel
