// The texts of generation: proposed names, the target directory and path joins.
#include "generate/names.h"

#include <algorithm>
#include <cstddef>

#include "platform/paths.h"

namespace brivel {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// True for "\", "/" and a drive's root such as "C:\".
bool is_root(std::string_view directory) {
  if (directory.size() == 1) return is_separator(directory[0]);
  return directory.size() == 3 && is_drive_letter(directory[0]) && directory[1] == ':' &&
         is_separator(directory[2]);
}

/// `text` from `position` on; empty when `position` is npos.
std::string_view from(std::string_view text, std::size_t position) {
  return text.substr(std::min(position, text.size()));
}

/// `text` up to `position`; all of it when `position` is npos.
std::string_view up_to(std::string_view text, std::size_t position) {
  return text.substr(0, std::min(position, text.size()));
}

}  // namespace

std::string_view name_after_directory(std::string_view path) {
  return path.substr(directory_length(path));
}

std::string_view cut_at_first_dot(std::string_view name) { return up_to(name, name.find('.')); }

std::string_view header_name_text(std::string_view header_line) {
  std::string_view text = from(header_line, header_line.find_first_not_of('*'));
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

void remove_trailing_separator(std::string& directory) {
  if (!ends_in_separator(directory) || is_root(directory)) return;
  directory.pop_back();
}

}  // namespace brivel
