// The host under the platform layer: open files, the standard streams and the end of the
// process, the same calls on every host. Each host implements them in a file of its own
// (host_posix.cpp, host_win32.cpp, host_dos.cpp); the rest of the platform layer is built
// on them and never names the host. Only the platform layer includes this header.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

namespace brivel::host {

/// The Ctrl-Z byte, which ends a DOS text file and the console's input.
inline constexpr char kCtrlZ = 26;

/// The size of the blocks in which text files and standard output are buffered: large
/// where memory is plentiful, a few KB on DOS, whose data share one 64 KB segment.
extern const std::size_t kBlockSize;

/// The size of the blocks in which text files are written: twice a read block where memory
/// is plentiful, as every write of a file costs its file system a share of its own.
extern const std::size_t kWriteBlockSize;

/// True where a name may begin with a drive ("C:"), which is then its directory part: a
/// drive alone names that drive's working directory. False on POSIX hosts, where "C:" is
/// part of a name like any other bytes.
extern const bool kNamesHaveDrives;

/// An open host file as a number (a descriptor or a handle); kNoHandle for none.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

using FileIdentity = brivel::FileIdentity;

/// What the host tells of a file that it has opened.
struct FileFacts {
  FileIdentity identity;
  std::uint64_t size = 0;
  /// False for a FIFO, a pipe or a device, whose reads and writes may have to wait.
  bool regular = false;
  /// When the file's data or status last changed, in the host's own units.
  std::int64_t changed = 0;
};

/// How a file is opened: to read; to write, created when missing and kept as it is; to
/// write, created or emptied; to write a new file, which fails where one stands.
enum class Access { kRead, kWrite, kWriteEmptied, kWriteNew };

/// Opens the host file of `dos_path` without waiting and fills `facts`; kNoHandle when
/// it cannot be opened or is no file (a directory, or to read a device: a device name
/// never reads the console).
Handle open_file(std::string_view dos_path, Access access, FileFacts& facts);
/// True when the last open_file that failed, to write a new file, found one standing at
/// its name.
bool open_found_file();
/// Closes `handle`; false if the host's close failed.
bool close_file(Handle handle);
/// Reads at most `size` bytes; the count read, 0 at the end of the file, -1 on a failure.
/// `may_block` says whether the read may have to wait, which it then does interruptibly.
std::ptrdiff_t read_file(Handle handle, char* data, std::size_t size, bool may_block);
/// Writes all `size` bytes, waiting (interruptibly) where it must; false on a failure.
bool write_file(Handle handle, const char* data, std::size_t size, bool may_block);
/// Goes back to the start of the file; false if it cannot.
bool rewind_file(Handle handle);
/// Empties the open file; false if it cannot.
bool empty_file(Handle handle);
/// The identity of the file that `dos_path` names; false when there is none.
bool identity_of(std::string_view dos_path, FileIdentity& identity);

// The replace contract. Every host keeps these promises for a file that the run writes
// whole or not at all (the built menu file, the structure file, a piece that replaces a
// file):
// - Replace: the new file is written under a temporary name in the directory of the file
//   that it becomes, a new file made there (never an existing one), and put in place by
//   one commit at the end; until then the file of that name stays byte for byte as it
//   was, and a failure or a stop removes the temporary file.
// - Follow links: a symbolic link is followed to the file it finally names, which is
//   replaced; the link stays. A link that cannot be followed (a loop) is an open failure.
// - Read-only: a file that the run could not empty in place ("wt") or whose rename the
//   host would refuse (read-only for this user, immutable or append-only, another user's
//   file in a sticky directory, any name in an append-only directory) is refused at the
//   open, before it is touched. Root on a POSIX host may write a read-only file, as "wt"
//   would.
// - Attributes kept: the replacement gets the old file's permission bits (owner and group
//   where the host lets it; on Linux its access control list and extended attributes), its
//   attributes and security on Windows, its attribute byte on DOS.
// - Names the host cannot hold: a name longer than the file system holds fails at the
//   open, never after the work.
// - The commit: a rename onto the old name; where the host must delete the old file
//   first (DOS), the last copy is never removed: a rename that fails after the delete
//   keeps the temporary file.
// - Streams and devices: a name of one of the run's standard output streams is written
//   through that stream; a device or FIFO is written in place.

/// A file written under a temporary name to take the place of another when it is
/// committed: the host's own names of both.
struct Replacement {
  std::string temporary;
  std::string target;
  bool active() const { return !temporary.empty(); }
};

/// How many temporary names a replacement tries, each with a number of its own, before
/// it gives up: only leftovers of earlier runs can hold a name, and never all of them.
inline constexpr unsigned kTemporaryAttempts = 100;

/// The number of a set of replacements (the pieces of one split): every temporary file of
/// a set is named after the file that it becomes and the set's number, so that the set
/// finds it again from that file's name alone. kNoSet for a replacement of its own,
/// whose temporary file gets a fresh name.
using SetNumber = std::uint32_t;
inline constexpr SetNumber kNoSet = 0;

/// A number drawn at random, which tells the temporary files of a run from the leftovers
/// of killed runs that had the same process id.
std::uint32_t random_number();
/// What random_number gives where the host has no randomness: a number of the clock,
/// which still tells one run's names from another's.
inline std::uint32_t clock_number() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) * 2654435761U);
}

/// The plain name of a temporary file that is to become the file named `plain_name`, in
/// the run of process `process`, told apart by `number`: named after the file and the
/// run, so that one left by a killed run tells what it was, and within `name_limit`
/// characters, for which a long `plain_name` is shortened.
inline std::string temporary_name(std::string_view plain_name, unsigned long process,
                                  std::uint32_t number, std::size_t name_limit) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string suffix = ".brivel-unfinished-" + std::to_string(process) + "-";
  for (int shift = 28; shift >= 0; shift -= 4) suffix.push_back(kDigits[(number >> shift) & 15]);
  const std::size_t room = name_limit > suffix.size() ? name_limit - suffix.size() : 0;
  return std::string(plain_name.substr(0, room)) + suffix;
}

/// What open_replacement did.
enum class ReplacementOpen { kOpened, kStream, kInPlace, kFailed };

/// Opens a new temporary file beside the file that `dos_path` names (through any
/// symbolic links) to take its place, and fills `replacement`, `handle` and `facts`; the
/// file takes the attributes of the file it is to replace (see the contract above). With
/// a `set`, the temporary file has the name that member_replacement gives, and the open
/// fails where a file stands there. kStream when the name is one of the run's own
/// standard output streams (by any of its names): `handle` and `facts` are then a second
/// handle of that stream, which is written as it is open. kInPlace when the name must be
/// written in place instead: it exists and is no regular file (a device, a FIFO).
/// kFailed when the name names no file that may be replaced, or no new file can be made
/// beside it.
ReplacementOpen open_replacement(std::string_view dos_path, Replacement& replacement,
                                 Handle& handle, FileFacts& facts, SetNumber set = kNoSet);
/// The replacement that open_replacement makes for `dos_path` as a member of `set`: the
/// temporary file's name and the file that it becomes, whether or not they stand now.
/// Inactive when `dos_path` names nothing that could be replaced.
Replacement member_replacement(std::string_view dos_path, SetNumber set);
/// Opens the temporary file of `replacement` again, to read it (kRead), to write it on
/// (kWrite) or to write it anew (kWriteEmptied), and fills `facts`; kNoHandle when it
/// cannot be opened.
Handle open_temporary(const Replacement& replacement, Access access, FileFacts& facts);
/// What commit_replacement did: the temporary file is in place; it failed and the old
/// file stands as it was; or the old file is gone and the temporary file, kept, is the
/// only copy (a host that deletes before it renames).
enum class CommitResult { kCommitted, kFailed, kOnlyTemporaryLeft };
/// Puts the closed temporary file in the place of its target, which it replaces whole.
CommitResult commit_replacement(const Replacement& replacement);
/// Removes the temporary file of `replacement`.
void remove_replacement(const Replacement& replacement);
/// Removes the file that `dos_path` names, one that the run made new; false if it cannot.
bool remove_file(std::string_view dos_path);
/// True when an entry stands at `dos_path`, a symbolic link that leads nowhere too: a new
/// file cannot take that name.
bool name_is_taken(std::string_view dos_path);
/// True when the directory `dos_path` (empty for the working directory) holds no entry
/// but "." and "..": a split there can make its pieces in place, as nothing stands to be
/// kept.
bool is_empty_directory(std::string_view dos_path);

/// True when `byte` is the first byte of a two-byte character in the code page in which
/// names are bytes (a double-byte OEM code page such as 932): the byte after it belongs
/// to that character and is never a separator or a forbidden byte. False on every byte
/// where names are in a single-byte code page, and on POSIX hosts; false on an ASCII byte
/// (below 0x80) everywhere, as no double-byte code page has its lead bytes there.
bool is_lead_byte(unsigned char byte);

/// Opens each standard stream that is missing on the null device: standard input to
/// read, standard output and standard error to read only, so that writes to them fail.
void open_missing_standard_streams();

/// The two output streams.
enum class Stream { kOutput, kError };
/// Writes `unwritten` to standard output or standard error as a text stream of the host,
/// taking each part off its front once it has gone out, so that a stop that ends the run
/// during the write finds there what is still to be written; false on a failure.
bool write_stream(Stream stream, std::string_view& unwritten);
/// The output stream whose file the host could not tell apart from the file that the
/// last open_replacement was to replace (DOS, where it cannot always say which file a
/// handle has open), which failed for it; nothing after any other open_replacement.
std::optional<Stream> untold_stream();
/// Reads standard input as the host delivers it (a console line, or the bytes of a file
/// or pipe): the count read, 0 at the end of input, -1 on a failure or, with `wait`
/// false, when nothing has arrived yet.
std::ptrdiff_t read_input(unsigned char* data, std::size_t size, bool wait);
/// True when standard input is the console, which hands over whole lines.
bool input_is_console();

/// Catches the host's requests to stop (Ctrl-C and the like), each of which sets
/// interrupt_pending and, at the next check, calls the program's handler; a closed pipe
/// makes a write fail rather than end the run. False if the host refuses;
/// interrupt_install_error() then tells why.
bool catch_interrupts();

/// Ends the process at once with `code` (0 to 255).
[[noreturn]] void exit_process(int code);

}  // namespace brivel::host
