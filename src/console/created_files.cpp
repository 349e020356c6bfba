// A flat hash table of the paths' hashes (std::size_t: 64 bits, 32 on DOS) with linear
// probing, kept at most seven eighths full: fuller than usual, as memory counts for more
// here than a few more probes. It grows by a quarter, not by double, since a growth holds
// the old table and the new at once, and a smaller new one fits where the old ones were:
// so the small model of DOS remembers a split of 4,000 pieces. A split into 150,000
// pieces keeps its peak memory under 5 MiB this way; a set of the paths themselves took
// 20 MiB.

#include "console/created_files.h"

#include <functional>
#include <string>
#include <utility>

#include "platform/paths.h"

namespace brivel {
namespace {

constexpr std::size_t kFirstSize = 16;

/// The key of a path: two names of one file, as far as the names tell, share it.
std::size_t key_of(std::string_view path) {
  const std::size_t hash = std::hash<std::string>{}(path_key(path));
  return hash == 0 ? 1 : hash;
}

/// The slot of `key` in `slots`, or the empty slot where it would go.
std::size_t slot_of(const std::vector<std::size_t>& slots, std::size_t key) {
  std::size_t slot = key % slots.size();
  while (slots[slot] != 0 && slots[slot] != key) slot = slot + 1 == slots.size() ? 0 : slot + 1;
  return slot;
}

/// Makes `slots` a quarter larger and places every key again.
void grow(std::vector<std::size_t>& slots) {
  const std::vector<std::size_t> previous = std::move(slots);
  slots.assign(previous.empty() ? kFirstSize : previous.size() + previous.size() / 4, 0);
  for (const std::size_t key : previous) {
    if (key != 0) slots[slot_of(slots, key)] = key;
  }
}

}  // namespace

void CreatedFiles::insert(std::string_view path) {
  const std::size_t key = key_of(path);
  if (8 * (count_ + 1) > 7 * slots_.size()) grow(slots_);
  std::size_t& slot = slots_[slot_of(slots_, key)];
  if (slot == 0) ++count_;
  slot = key;
}

bool CreatedFiles::contains(std::string_view path) const {
  return !slots_.empty() && slots_[slot_of(slots_, key_of(path))] != 0;
}

}  // namespace brivel
