// The keyboard interrupt, and the signals that end a run as it does (SIGTERM, SIGHUP).
// The signal handler records the interrupt and nothing else;
// check_interrupt turns the record into the program's ending at a point where every
// stream is in order, and wait_until_ready lets the signal in only while it waits.

#include "platform/interrupt.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace brivel {

volatile std::sig_atomic_t interrupt_pending = 0;

namespace {

InterruptHandler installed_handler = nullptr;
bool interrupts_ignored = false;
int install_errno = 0;

extern "C" void record_interrupt(int) { interrupt_pending = 1; }

// The signals that end a run in order: Ctrl-C, and the end of a session or a timeout.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

bool install_interrupt_handler(InterruptHandler handler) {
  struct sigaction action {};
  action.sa_handler = record_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns, and the record is read
  for (const int signal_number : kEndingSignals) {
    if (::sigaction(signal_number, &action, nullptr) != 0) {
      install_errno = errno;
      return false;
    }
  }
  // A reader of standard output that goes away must not end the run before its files
  // are closed: the write fails instead, and the run goes on.
  ::signal(SIGPIPE, SIG_IGN);
  installed_handler = handler;
  return true;
}

std::string interrupt_install_error() { return std::strerror(install_errno); }

void ignore_interrupts() {
  // The signal is still recorded, but calls nothing any more: a Ctrl-C while the run
  // ends only stops a wait that would hold the ending up.
  interrupts_ignored = true;
}

void act_on_interrupt() {
  if (!interrupts_ignored && installed_handler != nullptr) installed_handler(SIGINT);
}

bool wait_until_ready(int descriptor, bool for_writing) {
  // The ending signals stay blocked from the last check until ppoll, which lets them in
  // atomically: one that comes before the wait makes ppoll return at once.
  const sigset_t blocked = ending_signals();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &blocked, &previous);
  int result = 0;
  if (interrupt_pending == 0 || interrupts_ignored) {
    sigset_t during = previous;
    for (const int signal_number : kEndingSignals) sigdelset(&during, signal_number);
    struct pollfd wanted {
      descriptor, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0
    };
    // A run that ends after a Ctrl-C waits for nobody: what cannot go now is dropped.
    const struct timespec no_time {};
    const bool ending_after_interrupt = interrupts_ignored && interrupt_pending != 0;
    result = ::ppoll(&wanted, 1, ending_after_interrupt ? &no_time : nullptr, &during);
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  check_interrupt();
  return result > 0;
}

}  // namespace brivel
