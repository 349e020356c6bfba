// The keyboard interrupt (SIGINT), and SIGTERM and SIGHUP, which end a run as it does.
// The signal handler only records the interrupt; every
// platform call that reads, writes, waits or opens checks the record first and, when it
// is set, calls the installed handler, which ends the run. A wait for input or output
// lets the signal in only inside the wait itself (ppoll), so no Ctrl-C is lost and no
// wait outlives one.
#pragma once

#include <csignal>
#include <string>

namespace brivel {

/// The program's interrupt handler: receives the signal number, never returns.
using InterruptHandler = void (*)(int signal_number);

/// Catches SIGINT, SIGTERM and SIGHUP and calls `handler` at the next check after one
/// arrives; SIGPIPE is
/// ignored, so that a closed pipe makes a write fail rather than end the run. False if the
/// host refuses; interrupt_install_error() then tells why.
bool install_interrupt_handler(InterruptHandler handler);
/// The host's message for a failed install_interrupt_handler.
std::string interrupt_install_error();

/// From now on a Ctrl-C calls no handler: the run is ending. Once one has come, no wait
/// holds the ending up any more (wait_until_ready answers at once).
void ignore_interrupts();

/// Set by the signal handler when an interrupt arrives; the only state that it touches.
extern volatile std::sig_atomic_t interrupt_pending;

/// Calls the installed handler unless interrupts are ignored; check_interrupt's slow way.
void act_on_interrupt();

/// Calls the installed handler if an interrupt has arrived and interrupts are not
/// ignored. The platform's own calls do this, once a line at least, so it costs a load.
inline void check_interrupt() {
  if (interrupt_pending != 0) act_on_interrupt();
}

/// Waits until `descriptor` is ready for reading (or writing), letting the ending signals
/// in only during the wait. True when it is ready; false when the wait failed or was cut
/// short.
bool wait_until_ready(int descriptor, bool for_writing);

}  // namespace brivel
