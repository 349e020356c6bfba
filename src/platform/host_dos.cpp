// The host on MS-DOS, a real-mode program of the small model (dos/ holds its runtime).
// Every call goes to DOS through int 21h with the data segment in DS and ES. Paths are
// native: a drive, "\" or "/", 8.3 names, compared case-blind by DOS itself. A file is
// itself by its canonical name (DOS's "true name"). Standard output and standard error
// are text streams (each LF written as CR LF).
//
// The console is read key by key, with the program's own line editing and the keys
// echoed on the console device, so that a redirected standard output holds only what
// the program writes. Ctrl-C reaches the program two ways: DOS calls int 23h, whose
// handler ends the run at once and never returns (a return would restart the waiting
// call), and the keys themselves, since some emulators never call int 23h: a console
// read takes a Ctrl-C as the interrupt, and every call here that touches a file or reads
// first looks whether a Ctrl-C is the next key waiting in the keyboard buffer.
//
// DOS reads a directory entry by entry at every lookup and every create of a name in it,
// so each lookup costs as much as the directory is long. A split reads the entries of its
// directory once, as it checks whether the directory is empty, into a filter of their
// names, which the names that the run makes join: a name that the filter does not hold
// is missing without a call that reads the directory. Where it matters whether another
// program has made a name since, or a name is a device's (no entry of a directory), DOS
// itself tells: the create of a new file finds either.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/arguments.h"
#include "platform/conventions.h"
#include "platform/host.h"
#include "platform/interrupt.h"
#include "platform/name_table.h"
#include "platform/paths.h"

// The runtime's entry for int 23h (dos/start.asm), which calls dos_on_break.
extern "C" void dos_break_entry();

namespace brivel {

const std::size_t host::kBlockSize = 1024;
const std::size_t host::kWriteBlockSize = host::kBlockSize;
const bool host::kNamesHaveDrives = true;

namespace {

constexpr std::uint16_t kCtrlC = 3;
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kFileExists = 80;
constexpr std::uint16_t kNoMoreFiles = 18;
constexpr std::uint16_t kDirectoryAttribute = 0x10;
constexpr std::uint16_t kReadOnlyAttribute = 0x01;
// The attributes that a replacement takes over: hidden, system and archive (a file that
// is read-only is never replaced).
constexpr std::uint16_t kKeptAttributes = 0x26;
constexpr std::uint16_t kDeviceBit = 0x80;
constexpr std::uint16_t kConsoleInputBit = 0x01;
// DOS moves at most this much in one read or write.
constexpr std::size_t kLargestTransfer = 0x8000;
// DOS's canonical names hold at most 128 bytes, the NUL included.
constexpr std::size_t kTrueNameSize = 128;

/// The registers of a DOS call: what goes in and what comes back.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
};

/// Calls DOS (int 21h) with `r`, which then holds what DOS returns; false when DOS
/// reports a failure (the carry flag), whose code is then in ax.
bool call_dos(Registers& r) {
  bool failed = false;
  asm volatile("int $0x21"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
                 "=@ccc"(failed)
               :
               : "memory");
  return !failed;
}

/// An address in the data segment, as DOS takes it in a register.
std::uint16_t offset_of(const void* data) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(data));
}

/// Takes the interrupt: the program's handler ends the run, unless it is ending already
/// or holds its stops (the commit of a replacement).
void take_interrupt() {
  interrupt_pending = 1;
  act_on_interrupt();
}

/// Takes a Ctrl-C that is the next key waiting in the keyboard buffer; any other key
/// stays where it is.
void look_for_ctrl_c() {
  std::uint16_t key = 0x0100;  // int 16h 01h: the next key, if any, left waiting
  bool none = false;
  asm volatile("int $0x16" : "+a"(key), "=@ccz"(none) : : "cc");
  if (none || (key & 0xff) != kCtrlC) return;
  key = 0x0000;  // int 16h 00h: takes it
  asm volatile("int $0x16" : "+a"(key) : : "cc");
  take_interrupt();
}

/// The ASCIIZ form of `dos_path`; nothing when it is empty or holds a NUL byte, which
/// names no file.
std::optional<std::string> asciiz(std::string_view dos_path) {
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(dos_path);
}

/// The device information word of an open handle (int 21h 4400h).
std::optional<std::uint16_t> device_information(std::uint16_t handle) {
  Registers r{.ax = 0x4400, .bx = handle};
  if (!call_dos(r)) return std::nullopt;
  return r.dx;
}

bool is_device(std::uint16_t handle) {
  const std::optional<std::uint16_t> information = device_information(handle);
  return information && (*information & kDeviceBit) != 0;
}

/// Opens the existing file or device `path` (int 21h 3Dh) to read (`mode` 0) or to write
/// (1); its handle, or nothing.
std::optional<std::uint16_t> open_existing(const std::string& path, std::uint8_t mode) {
  Registers r{.ax = static_cast<std::uint16_t>(0x3d00 | mode), .dx = offset_of(path.c_str())};
  if (!call_dos(r)) return std::nullopt;
  return r.ax;
}

bool close_handle(std::uint16_t handle) {
  Registers r{.ax = 0x3e00, .bx = handle};
  return call_dos(r);
}

/// Moves the file pointer (int 21h 42h) by `how` (0 from the start, 2 from the end) to
/// `offset`; the new position, or nothing.
std::optional<std::uint32_t> seek(std::uint16_t handle, std::uint8_t how, std::uint32_t offset) {
  Registers r{.ax = static_cast<std::uint16_t>(0x4200 | how),
              .bx = handle,
              .cx = static_cast<std::uint16_t>(offset >> 16),
              .dx = static_cast<std::uint16_t>(offset)};
  if (!call_dos(r)) return std::nullopt;
  return (std::uint32_t{r.dx} << 16) | r.ax;
}

/// DOS's canonical name of `path` (int 21h 60h): the full path, upper case, with the
/// drive; nothing when DOS cannot make one (no such drive).
std::optional<std::string> true_name(const std::string& path) {
  char name[kTrueNameSize] = {};
  Registers r{.ax = 0x6000, .si = offset_of(path.c_str()), .di = offset_of(name)};
  if (!call_dos(r)) return std::nullopt;
  return std::string(name);
}

/// The attributes of the file or directory `path` (int 21h 4300h).
std::optional<std::uint16_t> attributes_of(const std::string& path) {
  Registers r{.ax = 0x4300, .dx = offset_of(path.c_str())};
  if (!call_dos(r)) return std::nullopt;
  return r.cx;
}

/// A hash of `text` with the FNV-1a basis `basis`.
std::uint64_t hash_of(std::string_view text, std::uint64_t basis) {
  std::uint64_t hash = basis;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return hash;
}

/// The identity of the file of the canonical name `name`: two hashes of it, which stand
/// for the name in the fixed size of an identity.
host::FileIdentity identity_of_name(std::string_view name) {
  return {hash_of(name, 0xcbf29ce484222325u), hash_of(name, 0x84222325cbf29ce4u)};
}

/// When the open file `handle` was last written (int 21h 5700h): its date and time as one
/// number, which grows with them, to the two seconds that DOS keeps.
std::optional<std::int64_t> changed_of(std::uint16_t handle) {
  Registers r{.ax = 0x5700, .bx = handle};
  if (!call_dos(r)) return std::nullopt;
  return (std::int64_t{r.dx} << 16) | r.cx;
}

/// The place of an open file on its disk, from its entry in DOS's system file table:
/// its drive, the sector of its directory entry, the entry's index in that sector and
/// its name as the entry holds it. Two handles with one place have one file open.
struct FilePlace {
  std::uint8_t drive = 0;
  std::uint32_t sector = 0;
  std::uint8_t index = 0;
  char name[11] = {};

  bool operator==(const FilePlace&) const = default;
};

// The leading part of a system file table entry that a place is read from: through its
// FCB-style name.
constexpr std::uint16_t kTableEntryPart = 0x2b;
constexpr std::uint16_t kRemoteBit = 0x8000;
constexpr std::uint16_t kDriveBits = 0x3f;

/// Copies the leading part of the system file table entry of `handle` into `entry`
/// (int 2Fh 1220h: the handle's entry in the process's handle table, which holds the
/// index of its system entry; int 2Fh 1216h: the address of that entry); false when DOS
/// has none.
bool read_table_entry(std::uint16_t handle, unsigned char (&entry)[kTableEntryPart]) {
  std::uint16_t copied = 0;
  std::uint16_t bx = handle;
  std::uint16_t dx = offset_of(entry);
  // DI is left as it is by a DOS that does not know the call: no address of an entry.
  std::uint16_t di = 0xffff;
  asm volatile(
      "push %%es\n\t"
      "push %%bp\n\t"
      "push %%dx\n\t"
      "mov $0x1220, %%ax\n\t"
      "int $0x2f\n\t"
      "jc 1f\n\t"
      "cmp $0xffff, %%di\n\t"
      "je 1f\n\t"
      "mov %%es:(%%di), %%bl\n\t"
      "cmp $0xff, %%bl\n\t"
      "je 1f\n\t"
      "xor %%bh, %%bh\n\t"
      "mov $0x1216, %%ax\n\t"
      "int $0x2f\n\t"
      "jc 1f\n\t"
      "mov %%di, %%si\n\t"
      "pop %%di\n\t"
      "push %%ds\n\t"
      "push %%es\n\t"
      "pop %%ds\n\t"
      "push %%ss\n\t"
      "pop %%es\n\t"
      "mov %[size], %%cx\n\t"
      "cld\n\t"
      "rep movsb\n\t"
      "pop %%ds\n\t"
      "mov %[size], %%cx\n\t"
      "jmp 2f\n"
      "1:\n\t"
      "pop %%dx\n\t"
      "xor %%cx, %%cx\n"
      "2:\n\t"
      "pop %%bp\n\t"
      "pop %%es"
      : "=c"(copied), "+b"(bx), "+d"(dx), "+D"(di)
      : [size] "i"(kTableEntryPart)
      : "ax", "si", "memory", "cc");
  return copied == kTableEntryPart;
}

/// The major and minor version of DOS, as high and low byte: the true version (int 21h
/// 3306h), which neither VERSION= nor SETVER changes; before DOS 5, which does not know
/// that call, the version that int 21h 30h reports, which nothing fakes there.
std::uint16_t dos_version() {
  Registers r{.ax = 0x3306};
  call_dos(r);
  if ((r.ax & 0xff) != 0xff) return static_cast<std::uint16_t>((r.bx & 0xff) << 8 | r.bx >> 8);
  r = {.ax = 0x3000};
  call_dos(r);
  return static_cast<std::uint16_t>((r.ax & 0xff) << 8 | r.ax >> 8);
}

/// The place of the open file `handle` on its disk; nothing when DOS does not tell it
/// exactly: a device, a network drive, a kernel that keeps no such table or whose entry
/// disagrees with what DOS says of the handle (as an emulator's may), a DOS before 3.1.
std::optional<FilePlace> place_of(std::uint16_t handle) {
  const std::optional<std::uint16_t> information = device_information(handle);
  unsigned char entry[kTableEntryPart] = {};
  const std::uint16_t version = dos_version();
  if (!information || (*information & (kDeviceBit | kRemoteBit)) != 0 || version < 0x030a ||
      !read_table_entry(handle, entry)) {
    return std::nullopt;
  }
  const auto word_at = [&entry](std::size_t at) {
    return static_cast<std::uint16_t>(entry[at] | entry[at + 1] << 8);
  };
  // The entry's own device information word, at 05h, is the handle's.
  if ((word_at(0x05) & 0xff) != (*information & 0xff)) return std::nullopt;
  FilePlace place;
  place.drive = static_cast<std::uint8_t>(*information & kDriveBits);
  // DOS 3 keeps the directory sector as a word at 1Dh, DOS 4 and later as a double word
  // at 1Bh; the index of the entry in that sector is at 1Fh, the name at 20h.
  place.sector =
      version < 0x0400 ? word_at(0x1d) : (std::uint32_t{word_at(0x1d)} << 16 | word_at(0x1b));
  place.index = entry[0x1f];
  std::copy_n(entry + 0x20, sizeof place.name, place.name);
  // A directory entry never lies in sector 0, the boot sector: a zero is no place.
  if (place.sector == 0) return std::nullopt;
  return place;
}

/// The lead bytes of the double-byte code page in use (int 21h 6300h) as DOS's table holds
/// them: pairs of a first and a last byte, ended by a pair of zeros. The table lies in
/// DOS's own memory and is copied here, a few pairs of it; empty where DOS has none (a
/// single-byte code page, or a DOS without the call).
std::array<unsigned char, 16> read_lead_byte_ranges() {
  std::array<unsigned char, 16> ranges = {};
  // A DOS that does not know the call leaves DS:SI as it is: at these zeros.
  static constexpr unsigned char kNone[2] = {0, 0};
  std::uint16_t si = offset_of(kNone);
  std::uint16_t di = offset_of(ranges.data());
  std::uint16_t cx = ranges.size();
  asm volatile(
      "push %%ds\n\t"
      "mov $0x6300, %%ax\n\t"
      "int $0x21\n\t"
      "jc 1f\n\t"
      "cmp $0xff, %%al\n\t"
      "je 1f\n\t"
      "cld\n\t"
      "rep movsb\n"
      "1:\n\t"
      "pop %%ds"
      : "+S"(si), "+D"(di), "+c"(cx)
      :
      : "ax", "memory", "cc");
  // Only whole pairs count, the last one ending the table.
  ranges[ranges.size() - 2] = 0;
  ranges[ranges.size() - 1] = 0;
  return ranges;
}

// Read once, as the program starts.
const std::array<unsigned char, 16> lead_byte_ranges = read_lead_byte_ranges();

// The standard handles that were missing when the run started, one bit each.
unsigned missing_streams = 0;

/// Commits what the standard output streams have written (int 21h 68h), so that a file
/// opened by name shows it. A move of the file pointer by nothing commits it as well
/// where 68h does not (an emulator that buffers the host file).
void commit_streams() {
  for (std::uint16_t stream = 1; stream <= 2; ++stream) {
    Registers commit{.ax = 0x6800, .bx = stream};
    call_dos(commit);
    seek(stream, 1, 0);
  }
}

/// True when DOS says the same of the open standard stream `stream` and of the open file
/// `file`, which it cannot say are one file or two, once the streams are committed: the
/// size and the date and time of the last write. What DOS does not tell counts as the
/// same.
bool look_alike(std::uint16_t stream, std::uint16_t file) {
  commit_streams();
  // The stream's size is where its end lies; its file pointer goes back where it was.
  const std::optional<std::uint32_t> position = seek(stream, 1, 0);
  const std::optional<std::uint32_t> stream_size = position ? seek(stream, 2, 0) : std::nullopt;
  if (position) seek(stream, 0, *position);
  const std::optional<std::uint32_t> file_size = seek(file, 2, 0);
  const auto differ = [](const auto& first, const auto& second) {
    return first && second && *first != *second;
  };
  return !differ(stream_size, file_size) && !differ(changed_of(stream), changed_of(file));
}

/// The standard stream that a file is: none (0), or 1 or 2; `exact` false when DOS
/// cannot tell which file the stream has open and says the same of both.
struct StreamOfFile {
  std::uint16_t stream = 0;
  bool exact = true;
};

/// The standard stream that is the file `path` names. Where DOS does not tell which file
/// a stream has open, a stream that is a file on another drive, or of another size, date
/// or time, is another file.
StreamOfFile standard_stream_of(const std::string& path) {
  // A file that cannot be opened is not known either.
  const std::optional<std::uint16_t> target = open_existing(path, 0);
  const std::optional<std::uint16_t> information =
      target ? device_information(*target) : std::nullopt;
  const std::optional<FilePlace> place = target ? place_of(*target) : std::nullopt;
  StreamOfFile found;
  for (std::uint16_t stream = 1; stream <= 2 && found.stream == 0; ++stream) {
    // A standard handle that was missing at the start holds no stream of the run: it is
    // the null device.
    const std::optional<std::uint16_t> stream_information =
        (missing_streams >> stream & 1) != 0 ? std::nullopt : device_information(stream);
    if (!stream_information || (*stream_information & kDeviceBit) != 0 ||
        (information && (*stream_information & kDriveBits) != (*information & kDriveBits))) {
      continue;
    }
    const std::optional<FilePlace> stream_place = place_of(stream);
    if (place && stream_place) {
      if (*place == *stream_place) found = {stream, true};
    } else if (!target || look_alike(stream, *target)) {
      found = {stream, false};
    }
  }
  if (target) close_handle(*target);
  return found;
}

// The standard stream that the last open_replacement could not tell apart from its file.
std::optional<host::Stream> stream_not_told_apart;

// What the run knows of the names in the directory where a split makes its files: one
// read of its entries as the split checks whether it is empty, and the names that stand
// there since by the run's own creates (or that DOS has found standing). Another program
// may make a name meanwhile, which the filter then misses, and a device is no entry:
// where that matters, the run asks DOS.
// Its canonical name with its last "\\" ("C:\\OUT\\", "C:\\" for a root); empty for none.
std::string known_directory;
// The hashes of the names of its entries.
HashFilter known_names;

/// The last name of `path` in its canonical form, where it lies in the known directory;
/// empty for any other.
std::string known_entry(const std::string& path) {
  const std::optional<std::string> name = known_directory.empty() ? std::nullopt : true_name(path);
  const std::size_t start = known_directory.size();
  if (!name || name->size() <= start || name->compare(0, start, known_directory) != 0 ||
      name->find('\\', start) != std::string::npos) {
    return {};
  }
  return name->substr(start);
}

/// True when the known names tell that no entry stands at `path`, without a call that
/// reads a directory.
bool known_missing(const std::string& path) {
  const std::string entry = known_entry(path);
  return !entry.empty() && !known_names.contains(dos_name_hash(entry));
}

/// Tells the known names that something stands at `path` now: a file that the run has
/// made, or what DOS has found where the names knew nothing.
void note_made(const std::string& path) {
  const std::string entry = known_entry(path);
  if (!entry.empty()) known_names.insert(dos_name_hash(entry));
}

/// What a path names.
enum class Found { kMissing, kDirectory, kFile, kDevice };

Found kind_of_attributes(std::uint16_t attributes) {
  return (attributes & kDirectoryAttribute) != 0 ? Found::kDirectory : Found::kFile;
}

/// What `path` names, as DOS finds it now. DOS keeps no attributes for a root, ".", ".."
/// or a device, so its canonical name tells those, and a device is found by opening it.
Found look_up_on_disk(const std::string& path) {
  // A name that ends in a separator names the directory before it, as on every host;
  // DOS itself finds nothing there. A root keeps its separator.
  if (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && !path.ends_with(":\\") &&
      !path.ends_with(":/")) {
    return look_up_on_disk(path.substr(0, path.size() - 1)) == Found::kDirectory ? Found::kDirectory
                                                                                 : Found::kMissing;
  }
  if (const std::optional<std::uint16_t> attributes = attributes_of(path)) {
    return kind_of_attributes(*attributes);
  }
  const std::optional<std::string> name = true_name(path);
  if (!name) return Found::kMissing;
  if (name->size() == 3 && name->ends_with(":\\")) return Found::kDirectory;
  if (const std::optional<std::uint16_t> attributes = attributes_of(*name)) {
    return kind_of_attributes(*attributes);
  }
  const std::optional<std::uint16_t> handle = open_existing(path, 0);
  if (!handle) return Found::kMissing;
  const bool device = is_device(*handle);
  close_handle(*handle);
  return device ? Found::kDevice : Found::kFile;
}

/// What `path` names: missing where what the run knows of its directory says so, else as
/// DOS finds it.
Found look_up(const std::string& path) {
  return known_missing(path) ? Found::kMissing : look_up_on_disk(path);
}

/// Fills `facts` for `handle`, opened by the name `path`, and moves its file pointer
/// back to the start unless `rewind` is false; false for a device that is to be read (a
/// device name never reads the console).
bool learn_facts(std::uint16_t handle, const std::string& path, bool reading,
                 host::FileFacts& facts, bool rewind = true) {
  if (is_device(handle)) {
    if (reading) return false;
    // A device is no file on a disk: it is itself only, by its open handle.
    facts = {{~std::uint64_t{0}, handle}, 0, false};
    return true;
  }
  const std::optional<std::string> name = true_name(path);
  const std::optional<std::uint32_t> size = seek(handle, 2, 0);
  const std::optional<std::int64_t> changed = changed_of(handle);
  if (!name || !size || !changed || (rewind && !seek(handle, 0, 0))) return false;
  facts = {identity_of_name(*name), *size, true, *changed};
  return true;
}

/// A second handle (int 21h 45h) of the standard stream `stream`, the file `path`, in
/// `handle`, with `facts` filled; written at the stream's own position, its end.
bool duplicate_stream(std::uint16_t stream, const std::string& path, host::Handle& handle,
                      host::FileFacts& facts) {
  Registers r{.ax = 0x4500, .bx = stream};
  if (!call_dos(r)) return false;
  if (!learn_facts(r.ax, path, false, facts, false)) {
    close_handle(r.ax);
    return false;
  }
  handle = r.ax;
  return true;
}

/// Opens (int 21h 3Dh) or creates (3Ch) `path`; the handle, or nothing with DOS's error.
std::optional<std::uint16_t> open_or_create(const std::string& path, host::Access access,
                                            std::uint16_t& error) {
  Registers r;
  r.dx = offset_of(path.c_str());
  switch (access) {
    case host::Access::kRead:
      r.ax = 0x3d00;
      break;
    case host::Access::kWrite:
      r.ax = 0x3d01;
      if (call_dos(r)) return r.ax;
      if (r.ax != kFileNotFound) {
        error = r.ax;
        return std::nullopt;
      }
      r = {.dx = offset_of(path.c_str())};
      [[fallthrough]];
    case host::Access::kWriteEmptied:
      r.ax = 0x3c00;
      r.cx = 0;
      break;
    case host::Access::kWriteNew:
      r.ax = 0x5b00;  // fails where a file stands
      r.cx = 0;
      break;
  }
  if (call_dos(r)) return r.ax;
  error = r.ax;
  return std::nullopt;
}

/// The directory part of `path`, through its last "\", "/" or drive colon; empty for a
/// name in the working directory.
std::string directory_of(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/:");
  return std::string(last == std::string_view::npos ? std::string_view()
                                                    : path.substr(0, last + 1));
}

/// Writes all `size` bytes to `handle`; false on a failure or a full disk (DOS then
/// writes fewer bytes than asked).
bool write_all(std::uint16_t handle, const char* data, std::size_t size) {
  while (size > 0) {
    const auto part = static_cast<std::uint16_t>(size < kLargestTransfer ? size : kLargestTransfer);
    Registers r{.ax = 0x4000, .bx = handle, .cx = part, .dx = offset_of(data)};
    if (!call_dos(r) || r.ax != part) return false;
    data += part;
    size -= part;
  }
  return true;
}

// DOS's error code of the last open that failed.
std::uint16_t last_open_error = 0;

// The console device, on which the keys of an answer are echoed; opened at the first
// answer.
std::optional<std::uint16_t> console_device;

void echo(std::string_view text) {
  if (!console_device) {
    console_device = open_existing("CON", 1).value_or(0xffff);
  }
  if (*console_device != 0xffff) write_all(*console_device, text.data(), text.size());
}

/// The next key typed (int 21h 07h: no echo, no check of its own for Ctrl-C).
unsigned char read_key() {
  Registers r{.ax = 0x0700};
  call_dos(r);
  return static_cast<unsigned char>(r.ax);
}

/// What the console shows for `key`: a control key as "^" and its letter.
std::string shown_key(unsigned char key) {
  if (key >= 32) return {static_cast<char>(key)};
  return {'^', static_cast<char>(key + 64)};
}

/// Reads one answer line at the console with the program's own editing: Backspace takes
/// back the last key, Enter ends the line, which is delivered with a line feed; a
/// Ctrl-C is the interrupt. The keys after Enter wait for the next question.
std::ptrdiff_t read_console_line(unsigned char* data, std::size_t size) {
  std::size_t used = 0;
  for (;;) {
    const unsigned char key = read_key();
    if (key == kCtrlC) {
      take_interrupt();
      if (interrupts_ignored()) return -1;
      continue;
    }
    if (key == 0) {  // an extended key (a cursor key, F1 ...): its second byte follows
      read_key();
      continue;
    }
    if (key == '\r') {
      echo("\r\n");
      data[used++] = '\n';
      return static_cast<std::ptrdiff_t>(used);
    }
    if (key == '\b') {
      if (used > 0) {
        const std::size_t columns = shown_key(data[--used]).size();
        echo(std::string(columns, '\b') + std::string(columns, ' ') + std::string(columns, '\b'));
      }
      continue;
    }
    if (used + 1 < size) {  // room kept for the line feed
      data[used++] = key;
      echo(shown_key(key));
    }
  }
}

/// Selects the drive of `path` when it begins with one; false if there is no such drive.
bool select_drive_of(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return true;
  const auto drive = static_cast<std::uint16_t>((path[0] | 0x20) - 'a');
  Registers select{.ax = 0x0e00, .dx = drive};
  call_dos(select);
  Registers current{.ax = 0x1900};
  call_dos(current);
  return (current.ax & 0xff) == drive;
}

}  // namespace

/// Called by the runtime's int 23h entry: ends the run at once. It returns only while
/// the run ends already or holds its stops; DOS then goes on with its call.
extern "C" void dos_on_break() { take_interrupt(); }

// The interrupt.

bool host::catch_interrupts() {
  // DOS takes the handler's address in DS:DX, so DS is the code segment for the call.
  asm volatile("push %%ds\n\tpush %%cs\n\tpop %%ds\n\tint $0x21\n\tpop %%ds"
               :
               : "a"(0x2523), "d"(offset_of(reinterpret_cast<const void*>(&dos_break_entry)))
               : "memory");
  return true;
}

std::string interrupt_install_error() { return {}; }

// Files.

host::Handle host::open_file(std::string_view dos_path, Access access, FileFacts& facts) {
  look_for_ctrl_c();
  last_open_error = 0;
  const std::optional<std::string> path = asciiz(dos_path);
  if (!path) return kNoHandle;
  const std::optional<std::uint16_t> handle = open_or_create(*path, access, last_open_error);
  // A new file is asked for where the known names said that nothing stood: a file that
  // another program has made since, and a device, which is no entry of a directory, are
  // found here (whatever DOS's error, or the device opened) and known from now on.
  if (access == Access::kWriteNew &&
      (handle ? is_device(*handle)
              : last_open_error == kFileExists || look_up_on_disk(*path) != Found::kMissing)) {
    if (handle) close_handle(*handle);
    last_open_error = kFileExists;
    note_made(*path);
    return kNoHandle;
  }
  if (!handle) return kNoHandle;
  if (access != Access::kRead) note_made(*path);
  if (!learn_facts(*handle, *path, access == Access::kRead, facts)) {
    close_handle(*handle);
    return kNoHandle;
  }
  return *handle;
}

bool host::open_found_file() { return last_open_error == kFileExists; }

bool host::close_file(Handle handle) { return close_handle(static_cast<std::uint16_t>(handle)); }

std::ptrdiff_t host::read_file(Handle handle, char* data, std::size_t size, bool /*may_block*/) {
  look_for_ctrl_c();
  const auto part = static_cast<std::uint16_t>(size < kLargestTransfer ? size : kLargestTransfer);
  Registers r{
      .ax = 0x3f00, .bx = static_cast<std::uint16_t>(handle), .cx = part, .dx = offset_of(data)};
  return call_dos(r) ? r.ax : -1;
}

bool host::write_file(Handle handle, const char* data, std::size_t size, bool /*may_block*/) {
  look_for_ctrl_c();
  return write_all(static_cast<std::uint16_t>(handle), data, size);
}

bool host::rewind_file(Handle handle) {
  return seek(static_cast<std::uint16_t>(handle), 0, 0).has_value();
}

bool host::empty_file(Handle handle) {
  // A write of no bytes cuts the file at the file pointer.
  Registers r{.ax = 0x4000, .bx = static_cast<std::uint16_t>(handle), .cx = 0};
  return rewind_file(handle) && call_dos(r);
}

bool host::identity_of(std::string_view dos_path, FileIdentity& identity) {
  const std::optional<std::string> path = asciiz(dos_path);
  if (!path || look_up(*path) == Found::kMissing) return false;
  const std::optional<std::string> name = true_name(*path);
  if (!name) return false;
  identity = identity_of_name(*name);
  return true;
}

host::ReplacementOpen host::open_replacement(std::string_view dos_path, Replacement& replacement,
                                             Handle& handle, FileFacts& facts, SetNumber set) {
  look_for_ctrl_c();
  const std::optional<std::string> path = asciiz(dos_path);
  if (!path) return ReplacementOpen::kFailed;
  // A device is written as it is; a directory and a read-only file cannot be replaced.
  const Found found = look_up(*path);
  if (found == Found::kDevice) return ReplacementOpen::kInPlace;
  // A standard stream is written through the stream itself: deleting its file would
  // leave the stream's handle writing to freed clusters. When DOS cannot tell whether the
  // stream is this file, no replacement is made either.
  stream_not_told_apart.reset();
  if (const StreamOfFile of = found == Found::kFile ? standard_stream_of(*path) : StreamOfFile{};
      of.stream != 0) {
    if (!of.exact) {
      stream_not_told_apart = of.stream == 1 ? Stream::kOutput : Stream::kError;
      return ReplacementOpen::kFailed;
    }
    return duplicate_stream(of.stream, *path, handle, facts) ? ReplacementOpen::kStream
                                                             : ReplacementOpen::kFailed;
  }
  const std::optional<std::uint16_t> attributes = attributes_of(*path);
  if (attributes && (*attributes & (kDirectoryAttribute | kReadOnlyAttribute)) != 0) {
    return ReplacementOpen::kFailed;
  }
  std::string temporary;
  if (set == kNoSet) {
    // DOS makes the unique name (int 21h 5Ah) in the directory that it is given, and
    // writes it after the directory: room for a backslash, 8.3 and the NUL. The working
    // directory is given as ".\", which no DOS takes for the root.
    temporary = directory_of(*path);
    if (temporary.empty() || temporary.back() == ':') temporary += ".\\";
    temporary.append(13, '\0');
    Registers r{.ax = 0x5a00, .cx = 0, .dx = offset_of(temporary.c_str())};
    if (!call_dos(r)) return ReplacementOpen::kFailed;
    temporary.resize(temporary.find('\0'));
    handle = r.ax;
    note_made(temporary);
  } else {
    // A member's name is its own: a new file (int 21h 5Bh), never one that stands.
    temporary = member_replacement(dos_path, set).temporary;
    Registers r{.ax = 0x5b00, .cx = 0, .dx = offset_of(temporary.c_str())};
    if (!call_dos(r)) return ReplacementOpen::kFailed;
    handle = r.ax;
    note_made(temporary);
  }
  if (!learn_facts(static_cast<std::uint16_t>(handle), temporary, false, facts)) {
    close_handle(static_cast<std::uint16_t>(handle));
    remove_replacement({temporary, *path});
    return ReplacementOpen::kFailed;
  }
  replacement = {temporary, *path};
  return ReplacementOpen::kOpened;
}

host::Replacement host::member_replacement(std::string_view dos_path, SetNumber set) {
  const std::optional<std::string> path = asciiz(dos_path);
  if (!path) return {};
  // An 8.3 name that follows from the file's name and the set's number: "~" and seven
  // characters, a dot and three, 50 bits of a hash of both in base 32.
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string name = upper_case(path->substr(directory_of(*path).size()));
  name.append(reinterpret_cast<const char*>(&set), sizeof set);
  std::uint64_t hash = hash_of(name, 0xcbf29ce484222325u);
  std::string temporary = directory_of(*path) + "~";
  for (int digit = 0; digit < 10; ++digit, hash >>= 5) {
    if (digit == 7) temporary.push_back('.');
    temporary.push_back(kDigits[hash & 31]);
  }
  return {temporary, *path};
}

host::Handle host::open_temporary(const Replacement& replacement, Access access, FileFacts& facts) {
  if (!replacement.active()) return kNoHandle;
  return open_file(replacement.temporary, access, facts);
}

host::CommitResult host::commit_replacement(const Replacement& replacement) {
  // DOS renames onto no existing name: the old file is deleted first. The stops are held
  // by then, so nothing ends the run between the two.
  const std::optional<std::uint16_t> attributes = attributes_of(replacement.target);
  Registers remove{.ax = 0x4100, .dx = offset_of(replacement.target.c_str())};
  const bool removed = call_dos(remove);
  if (!removed && remove.ax != kFileNotFound) return CommitResult::kFailed;
  Registers rename{.ax = 0x5600,
                   .dx = offset_of(replacement.temporary.c_str()),
                   .di = offset_of(replacement.target.c_str())};
  if (call_dos(rename)) {
    note_made(replacement.target);
    // The new file gets the old one's attribute byte (int 21h 4301h): hidden, system and
    // archive as they were. Its text is in place whether or not DOS takes them.
    if (removed && attributes) {
      Registers keep{.ax = 0x4301,
                     .cx = static_cast<std::uint16_t>(*attributes & kKeptAttributes),
                     .dx = offset_of(replacement.target.c_str())};
      call_dos(keep);
    }
    return CommitResult::kCommitted;
  }
  // The old file is gone: the temporary file is now the only copy, and stays.
  return removed ? CommitResult::kOnlyTemporaryLeft : CommitResult::kFailed;
}

bool host::remove_file(std::string_view dos_path) {
  const std::optional<std::string> path = asciiz(dos_path);
  if (!path) return false;
  Registers r{.ax = 0x4100, .dx = offset_of(path->c_str())};
  return call_dos(r);
}

void host::remove_replacement(const Replacement& replacement) {
  if (!replacement.active()) return;
  Registers r{.ax = 0x4100, .dx = offset_of(replacement.temporary.c_str())};
  call_dos(r);
}

std::uint32_t host::random_number() {
  // DOS has no randomness: the time of day (int 21h 2Ch, to the hundredth of a second)
  // and the date (2Ah), mixed.
  Registers time{.ax = 0x2c00};
  Registers date{.ax = 0x2a00};
  call_dos(time);
  call_dos(date);
  const std::uint32_t moment =
      (std::uint32_t{time.cx} << 16 | time.dx) ^ (std::uint32_t{date.dx} << 7);
  return moment * 2654435761U;
}

bool host::name_is_taken(std::string_view dos_path) {
  // Asked where a file may have been made since the existence test: DOS itself tells,
  // and a name that another program has made is known from now on.
  const std::optional<std::string> path = asciiz(dos_path);
  if (!path || look_up_on_disk(*path) == Found::kMissing) return false;
  note_made(*path);
  return true;
}

bool host::is_empty_directory(std::string_view dos_path) {
  // A search (int 21h 4Eh, 4Fh) for every entry, hidden, system and directories too, into
  // a transfer area of the program's own (1Ah), which stays DOS's transfer area. Its
  // names are the known names from now on.
  static unsigned char area[43];
  Registers set{.ax = 0x1a00, .dx = offset_of(area)};
  call_dos(set);
  const std::string pattern = join_dos_path(dos_path, "*.*");
  known_directory.clear();
  known_names.clear();
  bool empty = true;
  Registers r{.ax = 0x4e00, .cx = 0x16, .dx = offset_of(pattern.c_str())};
  for (bool found = call_dos(r); found; found = call_dos(r)) {
    const char* name = reinterpret_cast<const char*>(area + 30);
    empty = empty && name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
    known_names.insert(dos_name_hash(name));
    r = {.ax = 0x4f00};
  }
  // Only "no more files" (or, in a root, "file not found") tells the whole directory; any
  // other failure tells nothing.
  if (r.ax != kNoMoreFiles && r.ax != kFileNotFound) return false;
  if (const std::optional<std::string> directory = true_name(pattern)) {
    known_directory = directory_of(*directory);
  }
  return empty;
}

bool host::is_lead_byte(unsigned char byte) {
  if (byte < 0x80) return false;
  for (std::size_t at = 0; at + 1 < lead_byte_ranges.size() && lead_byte_ranges[at] != 0; at += 2) {
    if (byte >= lead_byte_ranges[at] && byte <= lead_byte_ranges[at + 1]) return true;
  }
  return false;
}

std::optional<host::Stream> host::untold_stream() { return stream_not_told_apart; }

// The standard streams.

bool host::write_stream(Stream stream, std::string_view& unwritten) {
  // No look for a Ctrl-C here: a question is shown whole before one ends the run.
  const std::uint16_t handle = stream == Stream::kOutput ? 1 : 2;
  // A stream that was missing holds the null device opened to read, to which some DOSes
  // let a write through: it fails here, as it does on the other hosts.
  if ((missing_streams >> handle & 1) != 0) return false;
  // A text stream: each LF goes out as CR LF, a piece at a time.
  char piece[256];
  std::size_t used = 0;
  for (const char c : unwritten) {
    if (used + 2 > sizeof piece) {
      if (!write_all(handle, piece, used)) return false;
      used = 0;
    }
    if (c == '\n') piece[used++] = '\r';
    piece[used++] = c;
  }
  // Nothing here lets a stop in: the text has gone whole, or the write failed.
  if (!write_all(handle, piece, used)) return false;
  unwritten = {};
  return true;
}

std::ptrdiff_t host::read_input(unsigned char* data, std::size_t size, bool wait) {
  look_for_ctrl_c();
  // The console hands over whole lines: nothing more has arrived after one.
  if (input_is_console()) return wait ? read_console_line(data, size) : -1;
  return read_file(0, reinterpret_cast<char*>(data), size, true);
}

bool host::input_is_console() {
  const std::optional<std::uint16_t> information = device_information(0);
  return information &&
         (*information & (kDeviceBit | kConsoleInputBit)) == (kDeviceBit | kConsoleInputBit);
}

void host::open_missing_standard_streams() {
  // A handle that DOS does not know is missing; the null device is opened to read, so
  // that a read gives the end of input and a write fails.
  for (std::uint16_t stream = 0; stream <= 2; ++stream) {
    if (device_information(stream)) continue;
    missing_streams |= 1u << stream;
    const std::optional<std::uint16_t> null_device = open_existing("NUL", 0);
    if (!null_device) continue;
    // DOS gives the lowest free handle, which is often the missing one itself: it is then
    // in its place already, and must stay open.
    if (*null_device == stream) continue;
    Registers duplicate{.ax = 0x4600, .bx = *null_device, .cx = stream};
    call_dos(duplicate);
    close_handle(*null_device);
  }
}

void host::exit_process(int code) {
  asm volatile("int $0x21" : : "a"(0x4c00 | (code & 0xff)));
  __builtin_unreachable();
}

CommandLineWords command_line_words(int argc, char** argv) {
  // The runtime splits the PSP's command tail; the program's name comes first. Names are
  // the bytes as DOS hands them over, so every word is held exactly.
  if (argc <= 1) return {};
  return {{argv + 1, argv + argc}, {}};
}

bool is_host_help_switch(std::string_view word) { return word == "/?"; }

// The package holds the manual as plain text in its folder of documents.
std::string_view manual_reference() { return "BRIVEL.TXT, in DOC\\BRIVEL"; }

// Paths.

bool path_exists(std::string_view dos_path) {
  check_interrupt();
  look_for_ctrl_c();
  const std::optional<std::string> path = asciiz(dos_path);
  return path && look_up(*path) != Found::kMissing;
}

NameTarget look_up_name(std::string_view dos_path) {
  check_interrupt();
  look_for_ctrl_c();
  NameTarget target;
  const std::optional<std::string> path = asciiz(dos_path);
  const std::optional<std::string> name = path ? true_name(*path) : std::nullopt;
  if (!name) return target;
  const Found found = look_up(*path);
  if (found != Found::kMissing) {
    target.found = true;
    target.identity = identity_of_name(*name);
    // A file's time is kept in the file; a directory or a device has none that changes.
    if (const std::optional<std::uint16_t> file =
            found == Found::kFile ? open_existing(*path, 0) : std::nullopt) {
      target.changed = changed_of(*file).value_or(0);
      close_handle(*file);
    }
    return target;
  }
  // No file stands there: its place is its canonical name, which DOS makes for a name
  // that does not exist as well (in upper case, with its drive).
  target.place = *name;
  return target;
}

PathKind path_kind(std::string_view dos_path) {
  check_interrupt();
  look_for_ctrl_c();
  const std::optional<std::string> path = asciiz(dos_path);
  if (!path) return PathKind::kMissing;
  switch (look_up(*path)) {
    case Found::kMissing:
      return PathKind::kMissing;
    case Found::kDirectory:
      return PathKind::kDirectory;
    case Found::kFile:
    case Found::kDevice:
      break;
  }
  return PathKind::kOther;
}

namespace {

/// The current drive (int 21h 19h), 0 for A:.
std::uint8_t current_drive() {
  Registers r{.ax = 0x1900};
  call_dos(r);
  return static_cast<std::uint8_t>(r.ax);
}

/// The drive that `path` names, or the current drive for a path without one.
std::uint8_t drive_of(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return current_drive();
  return static_cast<std::uint8_t>((path[0] | 0x20) - 'a');
}

/// The working directory of `drive` (int 21h 47h) as a full path, with its drive.
std::optional<std::string> working_directory_of(std::uint8_t drive) {
  // The directory below the root comes back without its drive and first backslash.
  char directory[64] = {};
  Registers r{
      .ax = 0x4700, .dx = static_cast<std::uint16_t>(drive + 1u), .si = offset_of(directory)};
  if (!call_dos(r)) return std::nullopt;
  std::string path = {static_cast<char>('A' + drive), ':', '\\'};
  path.append(directory);
  return path;
}

/// Makes the full path `path` its drive's working directory (int 21h 3Bh), and that
/// drive the current one when `select` says so.
bool enter_full_path(const std::string& path, bool select) {
  if (select && !select_drive_of(path)) return false;
  Registers r{.ax = 0x3b00, .dx = offset_of(path.c_str())};
  return call_dos(r);
}

// DOS holds no directory open, and nothing renames one under a running program: a held
// directory is its full path, kept here at the place that its handle names. DOS keeps a
// working directory for each drive, so a held directory also keeps the working
// directory that each other drive had before a change of directory left it.
struct Held {
  std::string path;
  std::vector<std::string> other_drives;
};
std::vector<Held> held_directories;

/// Keeps the working directory of `drive`, which a change of directory is about to
/// leave, in every held directory of another drive that does not keep it yet.
void keep_working_directory_of(std::uint8_t drive) {
  for (Held& held : held_directories) {
    if (held.path.empty() || drive_of(held.path) == drive) continue;
    const auto kept =
        std::find_if(held.other_drives.begin(), held.other_drives.end(),
                     [drive](const std::string& path) { return drive_of(path) == drive; });
    if (kept != held.other_drives.end()) continue;
    if (std::optional<std::string> path = working_directory_of(drive)) {
      held.other_drives.push_back(std::move(*path));
    }
  }
}

}  // namespace

std::optional<FullPath> working_directory() {
  const std::optional<std::string> path = working_directory_of(current_drive());
  if (!path) return std::nullopt;
  // Paths are native: the DOS form is the host's.
  return FullPath{*path, *path};
}

bool change_directory(std::string_view dos_path) {
  look_for_ctrl_c();
  const std::optional<std::string> path = asciiz(dos_path);
  if (!path) return false;
  keep_working_directory_of(drive_of(*path));
  if (!select_drive_of(*path)) return false;
  // A drive alone is its working directory.
  if (path->size() == 2 && (*path)[1] == ':') return true;
  Registers r{.ax = 0x3b00, .dx = offset_of(path->c_str())};
  return call_dos(r);
}

HeldDirectory::HeldDirectory() : handle_(-1) {
  const std::optional<FullPath> path = working_directory();
  if (!path) return;
  handle_ = static_cast<std::intptr_t>(held_directories.size());
  held_directories.push_back({path->shown, {}});
}

HeldDirectory::~HeldDirectory() {
  if (handle_ < 0) return;
  held_directories[static_cast<std::size_t>(handle_)] = {};
  while (!held_directories.empty() && held_directories.back().path.empty()) {
    held_directories.pop_back();
  }
}

bool HeldDirectory::enter() const {
  if (handle_ < 0) return false;
  Held& held = held_directories[static_cast<std::size_t>(handle_)];
  // Each other drive gets its own working directory back, then the held drive is the
  // current one again, in its directory.
  bool entered = true;
  for (const std::string& path : held.other_drives)
    entered = enter_full_path(path, false) && entered;
  held.other_drives.clear();
  return enter_full_path(held.path, true) && entered;
}

bool is_superscript_digit(std::string_view text) {
  // The superscript digits of the code page in use (int 21h 6601h): 437 has the
  // superscript two, 850 and 858 all three.
  Registers r{.ax = 0x6601};
  if (!call_dos(r) || text.size() != 1) return false;
  const auto c = static_cast<unsigned char>(text[0]);
  if (r.bx == 437) return c == 0xfd;
  if (r.bx == 850 || r.bx == 858) return c == 0xfb || c == 0xfc || c == 0xfd;
  return false;
}

void forget_directories() { known_directory.clear(); }

}  // namespace brivel
