// The generate command (-g): the header listing of a menu file, or its split into
// pieces and a structure file.
#pragma once

#include <string_view>

#include "platform/status.h"

namespace brivel {

/// The modes of the generate command.
enum class GenerateMode { kNone = 0, kList = 1, kSubmenus = 2, kMainMenus = 3 };

/// Lists the headers of `menu_name` (mode 1) or splits it into `directory` (modes 2 and
/// 3). `include` is the sum of the i (1) and p (2) letters. Returns 0 or a generate status.
Status run_generate(std::string_view menu_name, std::string_view directory, bool overwrite,
                    GenerateMode mode, int include);

}  // namespace brivel
