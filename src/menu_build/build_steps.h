// The steps of the build command that run_build strings together: the filtered listing,
// the overwrite dialogue, the build of the output menu file and the source path of a
// name line. Each step writes its own messages; the first failure decides the Status.
#pragma once

#include <string>
#include <string_view>

#include "menu_build/build_statuses.h"
#include "platform/text_file.h"

namespace brivel {

/// Lists the open structure file on standard output, each significant line as its first
/// word indented by kind; closes the file. Returns 0, or -104 on a read failure.
Status list_structure(TextReader& structure, std::string_view structure_name, std::string& line);

/// Asks before `menu_name` is replaced, at most five times, reading the answers into
/// `line`; a new name typed replaces `menu_name`. True when the name is settled, false
/// when the fifth new name came. An empty or invalid answer ends the run.
bool settle_menu_name(std::string& menu_name, bool overwrite, std::string& line);

/// Builds `menu_name` from the open structure file, after the overwrite dialogue; closes
/// every file it opened and the structure file. Returns 0 or a build status.
Status build_menu(TextReader& structure, std::string_view structure_name, std::string& menu_name,
                  std::string_view directory, bool overwrite, std::string& line);

/// The path of the menu source file that `name_line` names: a plain file name is joined to
/// `directory` (when given) with "\"; a text with ":", "/" or "\" is a path, used with
/// each "/" turned into "\".
std::string compose_source_path(std::string_view name_line, std::string_view directory);

}  // namespace brivel
