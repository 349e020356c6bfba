// What makes a file itself, whatever name it is reached by, and what a name leads to.
#pragma once

#include <cstdint>
#include <string>

namespace brivel {

/// A file's volume and its number there (device and inode; on Windows the volume serial
/// number and the file index).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// What a name leads to through any links: the file that stands there, or where a file
/// made through that name would stand.
struct NameTarget {
  /// True when a file stands at the end of the name.
  bool found = false;
  FileIdentity identity;
  /// When the file's data or status last changed, in the host's own units.
  std::int64_t changed = 0;
  /// Where no file stands: the full host path at which a file made through this name
  /// would stand, its last name in upper case (empty when that cannot be told).
  std::string place;
};

}  // namespace brivel
