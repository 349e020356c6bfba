// The keyboard interrupt on a POSIX host: SIGINT, and the signals that end a run as it
// does (SIGTERM, SIGHUP). The signal handler records the interrupt and nothing else; check_interrupt turns the record into the program's ending
// at a point where every stream is in order, and the host's waits let the signal in only
// while they wait.

#include "platform/interrupt.h"

#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace brivel {

std::atomic<int> interrupt_pending = 0;

namespace {

InterruptHandler installed_handler = nullptr;
bool ending = false;
int install_errno = 0;

extern "C" void record_interrupt(int) { interrupt_pending = 1; }

// The signals that end a run in order: Ctrl-C, and the end of a session or a timeout.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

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
  ending = true;
}

bool interrupts_ignored() { return ending; }

void act_on_interrupt() {
  if (!ending && installed_handler != nullptr) installed_handler(SIGINT);
}

}  // namespace brivel
