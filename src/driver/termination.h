// The endings of a run that the driver owns: the end with a failure status, which shows
// the exit status line, and the end after a Ctrl-C. Neither returns to its caller.
#pragma once

#include <string>

#include "platform/status.h"

namespace brivel {

/// The exit status line of `status`: "\nExit status: %3d\n\n".
std::string exit_status_line(Status status);

/// Writes the exit status line of `status` to standard error and ends the process with
/// `status` by the ending rule. Never returns.
[[noreturn]] void exit_with_status(Status status);

/// The keyboard interrupt handler: ignores further interrupts, writes "\n\nbrivel:
/// Program terminated\n" to standard error and ends the process with status -902 by the
/// ending rule. The signal number is not used. Never returns.
[[noreturn]] void on_interrupt(int signal_number);

}  // namespace brivel
