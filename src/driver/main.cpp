// The program's entry: hands the words after the program's name to the driver.
#include <string_view>
#include <vector>

#include "driver/program.h"

int main(int argc, char** argv) {
  // A host may start a program without even its own name (argc 0).
  const std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  brivel::run_program(words);
}
