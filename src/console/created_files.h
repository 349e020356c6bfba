// The record of the files that one run has created. A split may create a file for every
// header of a menu file of any size, so the record keeps a hash of each path (64 bits, 32
// on DOS), not the path: one slot in one flat table. Two paths that share a hash only
// make the dialogue ask about a file that it could have replaced: the safe side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brivel {

class CreatedFiles {
 public:
  /// Remembers `path`.
  void insert(std::string_view path);
  /// True when `path` was remembered.
  bool contains(std::string_view path) const;

 private:
  /// The keys with linear probing; 0 marks an empty slot, and a key is never 0.
  std::vector<std::size_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace brivel
