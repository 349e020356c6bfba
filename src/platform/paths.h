// DOS paths on the host. The program composes and shows paths in DOS form ("\" between
// directory and name); every file system call here maps a DOS path to the host's own
// form, whatever that is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

namespace brivel {

/// `directory`, a "\" and `name`; `name` alone when `directory` is empty, and no second
/// separator when `directory` already ends in "\" or "/" (a root).
std::string join_dos_path(std::string_view directory, std::string_view name);

/// The existence test: true when a file or directory of that path exists. On a host whose names are
/// not case-blind, a path that does not exist as spelt is looked up case-blind as well, and the
/// entries of its directory are read once.
bool path_exists(std::string_view dos_path);

/// True when both paths name one existing file (the same device and inode), whatever
/// links or spellings lead to it.
bool names_same_file(std::string_view first, std::string_view second);

/// What `dos_path` leads to, found as the existence test finds it.
NameTarget look_up_name(std::string_view dos_path);

/// What the status query of a path finds.
enum class PathKind { kMissing, kDirectory, kOther };

/// The status query: whether `dos_path` is missing (the query fails), a directory, or
/// anything else.
PathKind path_kind(std::string_view dos_path);

/// The full path of the working directory in DOS form (a "/" of the host shown as "\"),
/// or nothing if the host cannot tell it.
std::optional<std::string> working_directory();

/// Changes the working directory to `dos_path`; false if it cannot.
bool change_directory(std::string_view dos_path);

/// Forgets the entries of directories read so far, so that the next lookup sees files
/// that another program has made since. A run never needs it: it reads a directory once
/// and knows its own files.
void forget_directories();

}  // namespace brivel
