// DOS paths as the program composes them; the file system calls are the host's.

#include "platform/paths.h"

#include "platform/host.h"
#include "platform/interrupt.h"

namespace brivel {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// The length of the drive that `path` begins with: 2 for "C:" where names have drives.
std::size_t drive_length(std::string_view path) {
  const bool drive =
      host::kNamesHaveDrives && path.size() >= 2 && is_letter(path[0]) && path[1] == ':';
  return drive ? 2 : 0;
}

/// True when `character` is one of `bytes`, tested one by one rather than by a call of
/// memchr for each character.
bool is_one_of(char character, std::string_view bytes) {
  for (const char byte : bytes) {
    if (byte == character) return true;
  }
  return false;
}

}  // namespace

std::size_t character_length(std::string_view text, std::size_t position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  // An ASCII byte is never a lead byte: the host is asked only about the others, which
  // keeps the test of a name of plain letters free of calls.
  const bool two_bytes = byte >= 0x80 && position + 1 < text.size() && host::is_lead_byte(byte);
  return two_bytes ? 2 : 1;
}

std::size_t find_character(std::string_view text, std::string_view bytes) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The second byte of a two-byte character is part of it, never one of its own.
    if (character_length(text, at) == 2) {
      ++at;
    } else if (is_one_of(text[at], bytes)) {
      return at;
    }
  }
  return std::string_view::npos;
}

std::size_t directory_length(std::string_view path) {
  std::size_t length = drive_length(path);
  for (std::size_t at = length; at < path.size(); at += character_length(path, at)) {
    if (is_separator(path[at])) length = at + 1;
  }
  return length;
}

bool is_drive_alone(std::string_view path) {
  return !path.empty() && drive_length(path) == path.size();
}

bool ends_in_separator(std::string_view text) {
  std::size_t last = 0;
  for (std::size_t at = 0; at < text.size(); at += character_length(text, at)) last = at;
  return !text.empty() && last == text.size() - 1 && is_separator(text[last]);
}

std::string join_dos_path(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path.assign(directory);
  if (!path.empty() && !ends_in_separator(path) && !is_drive_alone(path)) path.push_back('\\');
  return path.append(name);
}

bool names_same_file(std::string_view first, std::string_view second) {
  check_interrupt();
  host::FileIdentity first_identity;
  host::FileIdentity second_identity;
  return host::identity_of(first, first_identity) && host::identity_of(second, second_identity) &&
         first_identity == second_identity;
}

bool is_empty_directory(std::string_view dos_path) { return host::is_empty_directory(dos_path); }

}  // namespace brivel
