// Flat hash tables of 64-bit keys with linear probing, each kept at most four fifths
// full: fuller than usual, as memory counts for more here than a few more probes.

#include "console/created_files.h"

#include <functional>
#include <string>
#include <utility>

#include "platform/paths.h"

namespace brivel {
namespace {

constexpr std::size_t kFirstSize = 16;

/// The key of a path: two names of one file, as far as the names tell, share it.
std::uint64_t key_of(std::string_view path) {
  const std::uint64_t hash = std::hash<std::string>{}(path_key(path));
  return hash == 0 ? 1 : hash;
}

/// The slot of `key` in `slots`, or the empty slot where it would go.
std::size_t slot_of(const std::vector<std::uint64_t>& slots, std::uint64_t key) {
  const std::size_t mask = slots.size() - 1;
  // The low bits choose the slot; the high bits already chose the table.
  std::size_t slot = static_cast<std::size_t>(key) & mask;
  while (slots[slot] != 0 && slots[slot] != key) slot = (slot + 1) & mask;
  return slot;
}

/// Doubles `slots` and places every key again.
void grow(std::vector<std::uint64_t>& slots) {
  const std::vector<std::uint64_t> previous = std::move(slots);
  slots.assign(previous.empty() ? kFirstSize : previous.size() * 2, 0);
  for (const std::uint64_t key : previous) {
    if (key != 0) slots[slot_of(slots, key)] = key;
  }
}

/// The top byte of a key chooses one of the 256 tables.
std::size_t table_of(std::uint64_t key) { return static_cast<std::size_t>(key >> 56); }

}  // namespace

void CreatedFiles::insert(std::string_view path) {
  const std::uint64_t key = key_of(path);
  Table& table = tables_[table_of(key)];
  if (5 * (table.count + 1) > 4 * table.slots.size()) grow(table.slots);
  std::uint64_t& slot = table.slots[slot_of(table.slots, key)];
  if (slot == 0) ++table.count;
  slot = key;
}

bool CreatedFiles::contains(std::string_view path) const {
  const std::uint64_t key = key_of(path);
  const Table& table = tables_[table_of(key)];
  return !table.slots.empty() && table.slots[slot_of(table.slots, key)] != 0;
}

}  // namespace brivel
