// Tests of the run's ending when its memory runs out, on every host that runs unit tests:
// the host's own allocator gives way, and the run ends in order with status -20.
#include "driver/program.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace brivel {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// More than any address space holds, yet a size that the allocator is asked for.
volatile std::size_t impossible_size = std::size_t{1} << 62;

TEST(ProgramTest, AnAllocationThatFailsEndsTheRunInOrder) {
  // AddressSanitizer's allocator ends the process itself instead of giving way.
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator never gives way";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        end_in_order_when_memory_runs_out();
        ::operator delete(::operator new(impossible_size));
      },
      testing::ExitedWithCode(236), "brivel: Not enough memory\\.");
}

}  // namespace
}  // namespace brivel
