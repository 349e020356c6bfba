// One run of the program, from the interrupt handler to the end of the process.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace brivel {

/// Runs the program on `words`, the arguments after the program's name, of which those
/// at the positions `unheld` are not held exactly by the code page of names: gives each
/// closed standard stream the null device, installs the interrupt handler, writes the
/// banner, checks the command line, runs one command and ends the process with its
/// Status. Never returns.
[[noreturn]] void run_program(std::span<const std::string_view> words,
                              std::span<const std::size_t> unheld);

}  // namespace brivel
