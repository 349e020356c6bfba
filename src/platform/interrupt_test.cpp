// The holds of the stops: an interrupt that comes while a file is being made waits for the
// last hold to end, and is taken then, once.

#include "platform/interrupt.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

int interrupts_taken = 0;

/// A handler that counts: the program's own never returns, as it ends the run.
void count_interrupt(int /*signal_number*/) { ++interrupts_taken; }

TEST(InterruptTest, AnInterruptWhileHeldIsTakenOnceTheLastHoldEnds) {
  ASSERT_TRUE(install_interrupt_handler(count_interrupt));
  {
    const StopsHeld outer;
    {
      const StopsHeld inner;
      interrupt_pending = 1;
      check_interrupt();
      EXPECT_EQ(interrupts_taken, 0);
    }
    EXPECT_EQ(interrupts_taken, 0) << "taken while a hold was still open";
  }
  EXPECT_EQ(interrupts_taken, 1);
  interrupt_pending = 0;
  { const StopsHeld held; }
  EXPECT_EQ(interrupts_taken, 1) << "a hold that ends with no interrupt takes none";
}

}  // namespace
}  // namespace brivel
