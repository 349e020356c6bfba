// The heap: what the data segment holds between the program's data and the stack. Each
// block starts with a word that holds its size (the word included) and, in its lowest
// bit, whether it is in use; free neighbours are joined as the search passes them. A
// small request takes the first free block that fits, from the bottom; a large one the
// last, from its top. So the large blocks that grow (a table, a buffer) stay apart from
// the many small ones, and the room that an outgrown block leaves is whole for the next:
// a table that grows by half fits where its earlier sizes were. A request that does not
// fit calls the new-handler, which the program sets to end the run in order; with none
// set the run ends here the same way.

#include <cstddef>
#include <cstdint>
#include <new>

#include "runtime.h"

extern "C" char __heap_start[];
extern "C" char __heap_end[];

namespace {

using Word = std::size_t;
constexpr Word kInUse = 1;
constexpr Word kAlignment = sizeof(Word);
// A free rest smaller than this stays part of the block that it follows.
constexpr Word kSmallestBlock = 4 * sizeof(Word);
// A request of at least this much is placed from the top.
constexpr Word kLargeBlock = 1024;

std::new_handler installed_handler = nullptr;
bool heap_ready = false;

Word* block_at(char* at) { return reinterpret_cast<Word*>(at); }
Word size_of(const Word* block) { return *block & ~kInUse; }
char* next_of(Word* block) { return reinterpret_cast<char*>(block) + size_of(block); }

/// The whole heap as one free block, on the first request.
void prepare_heap() {
  *block_at(__heap_start) = static_cast<Word>(__heap_end - __heap_start) & ~(kAlignment - 1);
  heap_ready = true;
}

/// Joins the free blocks that follow the free `block` to it.
void join_free_neighbours(Word* block) {
  for (char* next = next_of(block); next < __heap_end && (*block_at(next) & kInUse) == 0;
       next = next_of(block)) {
    *block += size_of(block_at(next));
  }
}

/// The free block of at least `size` bytes, its word included, that a request of that
/// size takes (the first, or the last for a large one); nothing when none is that large.
Word* fitting_block(Word size) {
  if (!heap_ready) prepare_heap();
  Word* found = nullptr;
  for (char* at = __heap_start; at < __heap_end; at = next_of(block_at(at))) {
    Word* block = block_at(at);
    if ((*block & kInUse) != 0) continue;
    join_free_neighbours(block);
    if (size_of(block) < size) continue;
    found = block;
    if (size < kLargeBlock) break;
  }
  return found;
}

/// A block of `size` bytes, its word included, marked in use: cut from the bottom of
/// the fitting block, or for a large request from its top; nothing when none fits.
void* take_block(Word size) {
  Word* block = fitting_block(size);
  if (block == nullptr) return nullptr;
  const Word rest = size_of(block) - size;
  if (rest >= kSmallestBlock) {
    char* at = reinterpret_cast<char*>(block);
    if (size >= kLargeBlock) {
      *block = rest;
      block = block_at(at + rest);
    } else {
      *block_at(at + size) = rest;
    }
    *block = size;
  }
  *block |= kInUse;
  return block + 1;
}

void* allocate(std::size_t size) {
  // Rounded up to whole words, with room for the block's own word; a size too large
  // for the segment wraps to nothing that fits.
  const Word needed = (size + sizeof(Word) + kAlignment - 1) & ~(kAlignment - 1);
  if (needed < size) brivel_dos::end_for_lack_of_memory();
  for (;;) {
    if (void* data = take_block(needed)) return data;
    if (installed_handler == nullptr) brivel_dos::end_for_lack_of_memory();
    installed_handler();
  }
}

void release(void* data) {
  if (data != nullptr) *(static_cast<Word*>(data) - 1) &= ~kInUse;
}

}  // namespace

std::new_handler std::set_new_handler(std::new_handler handler) noexcept {
  const std::new_handler previous = installed_handler;
  installed_handler = handler;
  return previous;
}

std::new_handler std::get_new_handler() noexcept { return installed_handler; }

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* data) noexcept { release(data); }
void operator delete[](void* data) noexcept { release(data); }
