// Flat hash tables of 32-bit keys with linear probing, each kept at most seven eighths
// full: fuller than usual, as memory counts for more here than a few more probes, and the
// keys are mixed well enough that runs stay short.

#include "platform/name_table.h"

#include <algorithm>
#include <utility>

namespace brivel {
namespace {

constexpr std::size_t kFirstSize = 16;

char upper_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// Spreads the bits of `hash` over the whole word, so that the low bits pick the slot well.
std::uint32_t mixed(std::uint32_t hash) {
  hash ^= hash >> 16;
  hash *= 0x85ebca6bU;
  hash ^= hash >> 13;
  hash *= 0xc2b2ae35U;
  hash ^= hash >> 16;
  return hash == 0 ? 1 : hash;
}

constexpr unsigned kKeyBits = 32;

/// The slot of `key` in `slots`, or the empty slot where it would go; `low_bits` of the
/// key pick the first slot to try, in proportion to the table's size.
std::size_t slot_of(const std::vector<std::uint32_t>& slots, std::uint32_t key, unsigned low_bits) {
  const std::uint64_t low = key & ((std::uint64_t{1} << low_bits) - 1);
  auto slot = static_cast<std::size_t>((low * slots.size()) >> low_bits);
  while (slots[slot] != 0 && slots[slot] != key) slot = slot + 1 == slots.size() ? 0 : slot + 1;
  return slot;
}

/// Makes `slots` half as large again and places every key again.
void grow(std::vector<std::uint32_t>& slots, unsigned low_bits) {
  const std::vector<std::uint32_t> previous = std::move(slots);
  slots.assign(previous.empty() ? kFirstSize : previous.size() + previous.size() / 2, 0);
  for (const std::uint32_t key : previous) {
    if (key != 0) slots[slot_of(slots, key, low_bits)] = key;
  }
}

/// FNV-1a over the bytes of `data`, each through `map` first.
template <typename Map>
std::uint32_t fnv(std::string_view data, Map map) {
  std::uint32_t hash = 2166136261U;
  for (const char c : data) {
    hash ^= static_cast<unsigned char>(map(c));
    hash *= 16777619U;
  }
  return hash;
}

}  // namespace

void HashSet::insert(std::uint32_t hash) {
  const std::uint32_t key = mixed(hash);
  const std::size_t table = key >> (kKeyBits - kTableBits);
  std::vector<std::uint32_t>& slots = tables_[table];
  constexpr unsigned kLowBits = kKeyBits - kTableBits;
  if (8 * (std::size_t{taken_[table]} + 1) > 7 * slots.size()) grow(slots, kLowBits);
  std::uint32_t& slot = slots[slot_of(slots, key, kLowBits)];
  if (slot != 0) return;
  slot = key;
  ++taken_[table];
  ++count_;
}

bool HashSet::contains(std::uint32_t hash) const {
  const std::uint32_t key = mixed(hash);
  const std::vector<std::uint32_t>& slots = tables_[key >> (kKeyBits - kTableBits)];
  return !slots.empty() && slots[slot_of(slots, key, kKeyBits - kTableBits)] != 0;
}

namespace {

constexpr unsigned kProbes = 3;
constexpr std::uint32_t kWordBits = 32;

/// The bit of probe `probe` of `hash` among `bits`: the mixed hash and, turned by half,
/// an odd step, each probe a step from the one before.
std::uint32_t probe_bit(std::uint32_t hash, unsigned probe, std::uint32_t bits) {
  const std::uint32_t first = mixed(hash);
  const std::uint32_t step = (first >> 16 | first << 16) | 1;
  return (first + probe * step) % bits;
}

}  // namespace

void HashFilter::insert(std::uint32_t hash) {
  for (unsigned probe = 0; probe < kProbes; ++probe) {
    const std::uint32_t bit = probe_bit(hash, probe, kWords * kWordBits);
    words_[bit / kWordBits] |= std::uint32_t{1} << (bit % kWordBits);
  }
}

bool HashFilter::contains(std::uint32_t hash) const {
  for (unsigned probe = 0; probe < kProbes; ++probe) {
    const std::uint32_t bit = probe_bit(hash, probe, kWords * kWordBits);
    if ((words_[bit / kWordBits] >> (bit % kWordBits) & 1) == 0) return false;
  }
  return true;
}

std::string upper_case(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), upper_letter);
  return upper;
}

bool same_dos_name(std::string_view first, std::string_view second) {
  return first.size() == second.size() &&
         std::equal(first.begin(), first.end(), second.begin(),
                    [](char a, char b) { return upper_letter(a) == upper_letter(b); });
}

std::uint32_t dos_name_hash(std::string_view name) { return fnv(name, upper_letter); }

std::uint32_t bytes_hash(std::string_view data) {
  return fnv(data, [](char c) { return c; });
}

}  // namespace brivel
