// DOS paths on the host. The program composes and shows paths in DOS form ("\" between
// directory and name); every file system call here maps a DOS path to the host's own
// form, whatever that is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

namespace brivel {

/// How many bytes the character at `position` of `text` takes: 2 for the first byte of a
/// two-byte character of the code page of names (a double-byte code page such as 932)
/// whose second byte follows, 1 for any other. The second byte of such a character is
/// part of it, never a separator or a character of its own, whatever its value.
std::size_t character_length(std::string_view text, std::size_t position);

/// The position in `text` of its first character (a whole one, never the second byte of a
/// two-byte character) that is one of the single bytes `bytes`; npos when none is.
std::size_t find_character(std::string_view text, std::string_view bytes);

/// The length of the directory part of `path`: through its last "\" or "/" or, where names
/// have drives, its drive ("C:" in "C:MENU.TXT"); 0 for a plain name.
std::size_t directory_length(std::string_view path);

/// True when `path` is a drive alone ("C:", that drive's working directory) where names
/// have drives; false on a host whose names have none.
bool is_drive_alone(std::string_view path);

/// True when the last character of `text` is "\" or "/".
bool ends_in_separator(std::string_view text);

/// `directory`, a "\" and `name`; `name` alone when `directory` is empty, no second
/// separator when `directory` already ends in "\" or "/" (a root), and none after a drive
/// alone, whose working directory the name is then in ("C:NAME").
std::string join_dos_path(std::string_view directory, std::string_view name);

/// The existence test: true when a file or directory of that path exists, or a symbolic link
/// loop stands there. On a host whose names are not case-blind, a path that does not exist as
/// spelt is looked up case-blind as well, and the entries of its directory are read once.
bool path_exists(std::string_view dos_path);

/// True when both paths name one existing file (the same device and inode), whatever
/// links or spellings lead to it.
bool names_same_file(std::string_view first, std::string_view second);

/// What `dos_path` leads to, found as the existence test finds it.
NameTarget look_up_name(std::string_view dos_path);

/// True when the directory `dos_path` (empty for the working directory) holds nothing.
bool is_empty_directory(std::string_view dos_path);

/// What the status query of a path finds.
enum class PathKind { kMissing, kDirectory, kOther };

/// The status query: whether `dos_path` is missing (the query fails), a directory, or
/// anything else.
PathKind path_kind(std::string_view dos_path);

/// The full path of a directory as the host shows it and in DOS form.
struct FullPath {
  std::string shown;  ///< the host's own form, as the user's shell shows it
  /// Each "/" of the host as "\"; nothing when the DOS form cannot show the path: a name
  /// that holds a "\" (POSIX), a character that the code page of names lacks (Windows).
  std::optional<std::string> dos;
};

/// The full path of the working directory, or nothing if the host cannot tell it.
std::optional<FullPath> working_directory();

/// Changes the working directory to `dos_path`; false if it cannot.
bool change_directory(std::string_view dos_path);

/// Forgets the entries of directories read so far, so that the next lookup sees files
/// that another program has made since. A run never needs it: it reads a directory once
/// and knows its own files.
void forget_directories();

/// The working directory of the moment it is made, held open, so that the program can
/// return to that directory whatever happens to its path meanwhile; let go when it goes.
class HeldDirectory {
 public:
  HeldDirectory();
  ~HeldDirectory();
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

  /// True when a directory is held: false when the host gave no handle for it (no
  /// descriptor left).
  bool holds() const { return handle_ != -1; }
  /// Makes the held directory the working directory again; false if it cannot (or none
  /// could be held).
  bool enter() const;

 private:
  std::intptr_t handle_;  // the host's handle of the directory, or -1 for none
};

/// True when `text` is one superscript digit (one, two or three) of the code page in
/// which names are bytes on this host; false where the code page has none of them.
bool is_superscript_digit(std::string_view text);

}  // namespace brivel
