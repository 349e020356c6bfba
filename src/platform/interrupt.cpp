// The interrupt's state, the same on every host: the record that the host's handler
// sets, the program's handler, and whether the run is ending.

#include "platform/interrupt.h"

#include <csignal>

#include "platform/host.h"

namespace brivel {

std::atomic<int> interrupt_pending = 0;

namespace {

InterruptHandler installed_handler = nullptr;
// The run is ending: an interrupt calls nothing any more. Read on the host's handler
// thread too, where there is one.
std::atomic<bool> ending = false;
// How many holds of the stops are open.
std::atomic<int> holds = 0;

}  // namespace

bool install_interrupt_handler(InterruptHandler handler) {
  if (!host::catch_interrupts()) return false;
  installed_handler = handler;
  return true;
}

void ignore_interrupts() {
  // The interrupt is still recorded, but calls nothing any more: a Ctrl-C while the run
  // ends only stops a wait that would hold the ending up.
  ending = true;
}

bool interrupts_ignored() { return ending; }

void act_on_interrupt() {
  if (!ending && holds == 0 && installed_handler != nullptr) installed_handler(SIGINT);
}

StopsHeld::StopsHeld() { ++holds; }

StopsHeld::~StopsHeld() {
  if (--holds == 0) check_interrupt();
}

}  // namespace brivel
