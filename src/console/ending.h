// The ending of a run: every way in which a run ends but the plain success, each writing
// its own last words to standard error. All of them end the process through the
// platform's end_process, which flushes and closes every file that the run opened, so no
// ending needs to know the files. None returns to its caller.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace brivel {

namespace status {
inline constexpr Status kTerminated = -901;
inline constexpr Status kInterrupted = -902;

/// Both endings' failures, for the driver's table.
inline constexpr std::array kEndings = {kTerminated, kInterrupted};
}  // namespace status

/// The reasons that terminate_run gives.
inline constexpr std::string_view kInvalidCharacter = "Invalid character entered.";
inline constexpr std::string_view kCancelledByUser = "Cancelled by user.";

/// The exit status line of a status, "\nExit status: %3d\n\n", held without taking
/// memory, so that it can still be written when memory has run out.
class ExitStatusLine {
 public:
  explicit ExitStatusLine(Status status);
  operator std::string_view() const { return {text_.data(), size_}; }

 private:
  std::array<char, 24> text_{};
  std::size_t size_ = 0;
};

/// Writes the exit status line of `status` to standard error and ends the process with
/// `status`. Never returns.
[[noreturn]] void exit_with_status(Status status);

/// The end of a run that a console answer decides (an empty answer to a file name prompt,
/// or one that holds a control character or cannot be read): writes "\n\nbrivel: Program
/// terminated; <reason>\n" to standard error and ends the process with -901. Never
/// returns.
[[noreturn]] void terminate_run(std::string_view reason);

/// The interrupt handler: ignores further interrupts, writes "\n\nbrivel: Program
/// terminated\n" to standard error and ends the process with -902. The signal number is
/// not used. Never returns.
[[noreturn]] void on_interrupt(int signal_number);

}  // namespace brivel
