// The few pieces of the C++ runtime that the program's code calls: the registration of
// static destructors, the call of a pure virtual function, the hash of std::hash<string>
// and the library's failures (std::__throw_*). Without exceptions none of the failures
// can be thrown: each ends the run as running out of memory does, which is what all but
// a fault of the program's own mean in a 64 KB segment. None returns.

#include <cstddef>
#include <cstdint>
#include <new>

#include "runtime.h"

namespace brivel_dos {

namespace {

/// Writes `size` bytes of `text` to standard error.
void write_error(const char* text, unsigned size) {
  unsigned written;
  asm volatile("int $0x21"
               : "=a"(written)
               : "a"(0x4000), "b"(2), "c"(size), "d"(text)
               : "memory", "cc");
}

/// Ends the process with `code` (DOS function 4Ch).
[[noreturn]] void exit_with_code(unsigned char code) {
  asm volatile("int $0x21" : : "a"(0x4c00 | code));
  __builtin_unreachable();
}

}  // namespace

void end_for_lack_of_memory() {
  if (const std::new_handler handler = std::get_new_handler()) handler();
  constexpr char kMessage[] = "brivel: Not enough memory.\r\n\r\nExit status: -20\r\n\r\n";
  write_error(kMessage, sizeof kMessage - 1);
  exit_with_code(236);
}

}  // namespace brivel_dos

extern "C" {

// The program ends through DOS, never by returning from main: static destructors never
// run, so none is kept.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

void __cxa_pure_virtual() { brivel_dos::end_for_lack_of_memory(); }

}  // extern "C"

namespace std {

// FNV-1a over the bytes, 32 bits as size_t is here.
size_t _Hash_bytes(const void* data, size_t size, size_t seed) {
  const auto* byte = static_cast<const unsigned char*>(data);
  size_t hash = 2166136261u ^ seed;
  for (; size > 0; --size, ++byte) hash = (hash ^ *byte) * 16777619u;
  return hash;
}

void __throw_bad_alloc() { brivel_dos::end_for_lack_of_memory(); }
void __throw_bad_array_new_length() { brivel_dos::end_for_lack_of_memory(); }
void __throw_length_error(const char*) { brivel_dos::end_for_lack_of_memory(); }
void __throw_logic_error(const char*) { brivel_dos::end_for_lack_of_memory(); }
void __throw_out_of_range_fmt(const char*, ...) { brivel_dos::end_for_lack_of_memory(); }

}  // namespace std
