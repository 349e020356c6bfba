// The ending of a run.
#include "console/ending.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "platform/console_io.h"
#include "platform/interrupt.h"
#include "platform/process_end.h"

namespace brivel {

ExitStatusLine::ExitStatusLine(Status status) {
  constexpr std::string_view kBefore = "\nExit status: ";
  constexpr std::string_view kAfter = "\n\n";
  constexpr std::size_t kWidth = 3;
  char digits[8];
  const std::size_t count =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, status).ptr - digits);
  // The status right-aligned with blanks to three columns, never cut.
  char* at = std::copy(kBefore.begin(), kBefore.end(), text_.data());
  if (count < kWidth) at = std::fill_n(at, kWidth - count, ' ');
  at = std::copy(digits, digits + count, at);
  at = std::copy(kAfter.begin(), kAfter.end(), at);
  size_ = static_cast<std::size_t>(at - text_.data());
}

void exit_with_status(Status status) {
  write_error(ExitStatusLine(status));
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
