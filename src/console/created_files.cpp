// A flat hash table of 64-bit keys with linear probing, kept at most four fifths full:
// fuller than usual, as memory counts for more here than a few more probes.

#include "console/created_files.h"

#include <functional>
#include <utility>

namespace brivel {
namespace {

constexpr std::size_t kFirstSize = 64;

std::uint64_t key_of(std::string_view path) {
  const std::uint64_t hash = std::hash<std::string_view>{}(path);
  return hash == 0 ? 1 : hash;
}

}  // namespace

std::size_t CreatedFiles::slot_of(std::uint64_t key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(key) & mask;
  while (slots_[slot] != 0 && slots_[slot] != key) slot = (slot + 1) & mask;
  return slot;
}

void CreatedFiles::grow() {
  const std::vector<std::uint64_t> previous = std::move(slots_);
  slots_.assign(previous.empty() ? kFirstSize : previous.size() * 2, 0);
  for (const std::uint64_t key : previous) {
    if (key != 0) slots_[slot_of(key)] = key;
  }
}

void CreatedFiles::insert(std::string_view path) {
  if (5 * (count_ + 1) > 4 * slots_.size()) grow();
  const std::uint64_t key = key_of(path);
  std::uint64_t& slot = slots_[slot_of(key)];
  if (slot == 0) ++count_;
  slot = key;
}

bool CreatedFiles::contains(std::string_view path) const {
  return !slots_.empty() && slots_[slot_of(key_of(path))] != 0;
}

}  // namespace brivel
