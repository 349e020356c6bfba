// The keyboard interrupt (Ctrl-C), and the host's other requests to stop, which end a
// run as it does (a terminated session, a timeout, a shutdown). The host's
// handler only records the interrupt; every platform call that reads, writes, waits or
// opens checks the record first and, when it is set, calls the installed handler, which
// ends the run. A wait for input or output lets the interrupt in only inside the wait
// itself, so no Ctrl-C is lost and no wait outlives one.
#pragma once

#include <atomic>
#include <string>

namespace brivel {

/// The program's interrupt handler: receives the signal number, never returns.
using InterruptHandler = void (*)(int signal_number);

/// Catches the interrupt and calls `handler` at the next check after one arrives; a
/// closed pipe makes a write fail rather than end the run. False if the host refuses;
/// interrupt_install_error() then tells why.
bool install_interrupt_handler(InterruptHandler handler);
/// The host's message for a failed install_interrupt_handler.
std::string interrupt_install_error();

/// From now on a Ctrl-C calls no handler: the run is ending. Once one has come, no wait
/// holds the ending up any more.
void ignore_interrupts();
/// True once ignore_interrupts has been called.
bool interrupts_ignored();

/// Set by the host's handler when an interrupt arrives; the only state that it touches.
extern std::atomic<int> interrupt_pending;
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");

/// Calls the installed handler unless interrupts are ignored or held; check_interrupt's
/// slow way.
void act_on_interrupt();

/// Holds the stops while a file is made and is not yet known to the ending of the run: an
/// interrupt that comes between the file's create and its entry in the run's records is
/// recorded, and taken as the last hold ends, so that the ending finds the file and
/// removes it. Where the host ends the run from inside a call (DOS, at any call with
/// BREAK=ON), that call then goes on.
class StopsHeld {
 public:
  StopsHeld();
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;
};

/// Calls the installed handler if an interrupt has arrived and interrupts are not
/// ignored. The platform's own calls do this, once a line at least, so it costs a load.
inline void check_interrupt() {
  if (interrupt_pending.load(std::memory_order_relaxed) != 0) act_on_interrupt();
}

}  // namespace brivel
