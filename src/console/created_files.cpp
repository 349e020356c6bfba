// A flat hash table of 64-bit keys with linear probing, kept at most four fifths full:
// fuller than usual, as memory counts for more here than a few more probes. A split into
// 150,000 pieces keeps its peak memory under 5 MiB this way; a set of the paths
// themselves took 20 MiB.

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

}  // namespace

void CreatedFiles::insert(std::string_view path) {
  const std::uint64_t key = key_of(path);
  if (5 * (count_ + 1) > 4 * slots_.size()) grow(slots_);
  std::uint64_t& slot = slots_[slot_of(slots_, key)];
  if (slot == 0) ++count_;
  slot = key;
}

bool CreatedFiles::contains(std::string_view path) const {
  return !slots_.empty() && slots_[slot_of(slots_, key_of(path))] != 0;
}

}  // namespace brivel
