// The ending of a run.
#include "console/ending.h"

#include <cstddef>

#include "platform/console_io.h"
#include "platform/interrupt.h"
#include "platform/process_end.h"

namespace brivel {

namespace {

/// `value` in decimal, right-aligned with blanks to `width` columns (never cut).
std::string right_aligned(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace

std::string exit_status_line(Status status) {
  return "\nExit status: " + right_aligned(status, 3) + "\n\n";
}

void exit_with_status(Status status) {
  write_error(exit_status_line(status));
  end_process(status);
}

void terminate_run(std::string_view reason) {
  write_error("\n\nbrivel: Program terminated; " + std::string(reason) + "\n");
  end_process(status::kTerminated);
}

void on_interrupt(int /*signal_number*/) {
  // A further Ctrl-C while the run ends must change nothing.
  ignore_interrupts();
  write_error("\n\nbrivel: Program terminated\n");
  end_process(status::kInterrupted);
}

}  // namespace brivel
