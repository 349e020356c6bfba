// Compact sets for what a run must know of many files at once: the entries of a directory
// and the files that it has written. Each member is a 32-bit hash, 4 bytes a slot, so
// that a split into 150,000 pieces keeps its memory small. A hash tells
// only that a member may be there: whoever finds one makes a real check of the file
// before acting on it, and a hash that is not there is certainly no member.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivel {

/// A set of 32-bit hashes: 64 flat tables with linear probing, picked by a hash's top
/// bits. Each grows by half when it is seven eighths full; as they grow one at a time,
/// the set never holds an old and a new copy of itself at once, and it takes 5 to 7
/// bytes a member.
class HashSet {
 public:
  /// Adds `hash`.
  void insert(std::uint32_t hash);
  /// True when `hash` was added.
  bool contains(std::uint32_t hash) const;
  /// How many different hashes were added.
  std::size_t size() const { return count_; }

 private:
  static constexpr unsigned kTableBits = 6;
  /// The tables of slots; 0 marks an empty slot, so a hash that mixes to 0 is kept as 1.
  std::array<std::vector<std::uint32_t>, std::size_t{1} << kTableBits> tables_;
  /// How many slots of each table are taken.
  std::array<std::uint32_t, std::size_t{1} << kTableBits> taken_{};
  std::size_t count_ = 0;
};

/// A filter of 32-bit hashes in 4 KB (a Bloom filter of three probes): true for every
/// hash added and, for one that was not, seldom: about once in a thousand with 1,000
/// hashes in it, once in thirty with 4,000, once in seven with 8,000.
class HashFilter {
 public:
  /// Adds `hash`.
  void insert(std::uint32_t hash);
  /// True when `hash` may have been added; false when it certainly was not.
  bool contains(std::uint32_t hash) const;
  /// Forgets every hash.
  void clear() { words_.fill(0); }

 private:
  static constexpr std::size_t kWords = 1024;
  std::array<std::uint32_t, kWords> words_{};
};

/// `name` with the ASCII letters in upper case, as DOS compares names.
std::string upper_case(std::string_view name);
/// True when `first` and `second` are one name to DOS: equal but for the case of ASCII
/// letters.
bool same_dos_name(std::string_view first, std::string_view second);
/// The hash of `name` compared as DOS does, so that two spellings of a name share it.
std::uint32_t dos_name_hash(std::string_view name);
/// A hash of the bytes of `data`.
std::uint32_t bytes_hash(std::string_view data);

}  // namespace brivel
