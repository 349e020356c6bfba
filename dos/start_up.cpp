// The runtime's start-up in C++, called by start.asm once the segments are set: runs the
// constructors of the program's static objects and splits the command tail of the PSP
// into the words of main.

#include <algorithm>
#include <cstdint>

extern "C" {

/// The PSP's command tail as start.asm copies it: a length byte, then at most 127 bytes
/// of text; and one byte more, for the NUL that ends a word which fills the text.
char dos_command_tail[128 + 1];

using Constructor = void (*)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];

}  // extern "C"

namespace {

// The tail holds at most 127 characters, so at most 64 words, and the name of the
// program, which DOS keeps elsewhere, stands first.
constexpr int kMostWords = 1 + 64;
char program_name[] = "BRIVEL";
char* words[kMostWords + 1];

bool is_blank(char c) { return c == ' ' || c == '\t'; }

/// Splits the tail in place: words part at blanks and tabs; a double quote is dropped
/// and keeps the blanks up to the next one in its word.
int split_tail() {
  int count = 0;
  words[count++] = program_name;
  char* text = dos_command_tail + 1;
  constexpr unsigned char kMostText = 127;
  const char* const end =
      text + std::min(static_cast<unsigned char>(dos_command_tail[0]), kMostText);
  char* at = text;
  while (at < end && *at != '\r') {
    if (is_blank(*at)) {
      ++at;
      continue;
    }
    char* word = text;
    words[count++] = word;
    bool quoted = false;
    for (; at < end && *at != '\r' && (quoted || !is_blank(*at)); ++at) {
      if (*at == '"') {
        quoted = !quoted;
      } else {
        *text++ = *at;
      }
    }
    // The word ends where its text does; the tail's text is never shorter than that.
    ++at;
    *text++ = '\0';
  }
  words[count] = nullptr;
  return count;
}

}  // namespace

/// The count of main's words and the words themselves, in the low and high half: EAX
/// and EDX, main's first two arguments.
extern "C" std::uint64_t dos_start_up() {
  for (Constructor* constructor = __init_array_start; constructor < __init_array_end;
       ++constructor) {
    (*constructor)();
  }
  const int count = split_tail();
  return (std::uint64_t{reinterpret_cast<std::uintptr_t>(words)} << 32) |
         static_cast<std::uint32_t>(count);
}
