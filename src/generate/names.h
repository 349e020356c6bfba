// The texts of generation: the names proposed for the generated files, the target
// directory as generation uses it, and the joins of directories and names. Paths are in
// DOS form; "/" counts as a separator wherever "\" does.
#pragma once

#include <string>
#include <string_view>

namespace brivel {

/// The part of `path` after its directory part: after its last "\" or "/", or after its
/// drive where names have drives ("MENU.TXT" of "C:MENU.TXT"); all of it when it has none.
std::string_view name_after_directory(std::string_view path);

/// `name` cut before its first "." (all of it when it has none).
std::string_view cut_at_first_dot(std::string_view name);

/// The header name text of a header line: the line after its leading asterisks, less
/// one trailing line feed and then one trailing carriage return.
std::string_view header_name_text(std::string_view header_line);

/// Removes one trailing "\" or "/" from `directory`, unless it is a root ("\", "/", or a
/// drive letter, a colon and a separator), which keeps its separator.
void remove_trailing_separator(std::string& directory);

}  // namespace brivel
