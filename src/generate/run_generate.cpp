// The entry point of the generate command: the include value is decoded, the menu file
// is tested and opened, and the mode decides between the header listing and a split.
#include <string>

#include "generate/generate.h"
#include "generate/generation.h"
#include "platform/paths.h"

namespace brivel {
namespace {

/// The letters i count 1 and p count 2: a value of 2 or more carries the path flag.
bool has_path_flag(int include) { return include >= 2; }

/// After the path flag is taken off, exactly 1 means option i.
bool has_include_flag(int include) { return include - (has_path_flag(include) ? 2 : 0) == 1; }

/// Tests and opens the menu file for reading.
Status open_menu_file(Generation& run) {
  if (run.menu_name.empty()) {
    return report_failure(status::kNoMenuFileName,
                          {"brivel: Missing menu file name, check command line.\n"});
  }
  if (!path_exists(run.menu_name)) {
    return report_failure(status::kMenuFileNotFound,
                          {"brivel: Can not find menu file: ", run.menu_name, "\n"});
  }
  if (!run.menu.open(run.menu_name)) {
    return report_failure(status::kMenuFileNotOpened,
                          {"brivel: Can not open menu file ", run.menu_name, ".\n"});
  }
  return status::kSuccess;
}

Status generate(Generation& run) {
  if (const Status opened = open_menu_file(run); opened != status::kSuccess) return opened;
  if (run.mode == GenerateMode::kList) return list_headers(run);
  if (const Status ready = set_up_generation(run); ready != status::kSuccess) return ready;
  return extract_menus(run);
}

}  // namespace

Generation::Generation(std::string_view menu_name, std::string_view directory, bool overwrite,
                       GenerateMode mode, int include)
    : menu_name(menu_name),
      directory(directory),
      mode(mode),
      include_headers(has_include_flag(include)),
      with_path(has_path_flag(include)),
      overwrite(overwrite) {}

Status run_generate(std::string_view menu_name, std::string_view directory, bool overwrite,
                    GenerateMode mode, int include) {
  Generation run(menu_name, directory, overwrite, mode, include);
  const Status result = generate(run);
  if (result != status::kSuccess) close_quietly(run);
  return result;
}

}  // namespace brivel
