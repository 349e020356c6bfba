// The build command (-b): the filtered listing of a structure file, or the build of a
// menu file from it.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace brivel {

/// Lists the structure file `structure_name` when `list` is set, otherwise builds the
/// menu file `menu_name` from it, taking plain source names from `directory`. A name
/// typed in the overwrite dialogue replaces `menu_name`. Returns 0 or a build status.
Status run_build(std::string_view structure_name, std::string& menu_name,
                 std::string_view directory, bool overwrite, bool list);

}  // namespace brivel
