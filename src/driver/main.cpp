// The program's entry: hands the words after the program's name to the driver.
#include <string_view>
#include <vector>

#include "driver/program.h"
#include "platform/arguments.h"

int main(int argc, char** argv) {
  const brivel::CommandLineWords line = brivel::command_line_words(argc, argv);
  const std::vector<std::string_view> views(line.words.begin(), line.words.end());
  brivel::run_program(views, line.unheld);
}
