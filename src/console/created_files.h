// The record of the files that one run has written, known by identity, so that another
// name of one of them (another spelling, a symbolic or a hard link) is that file too. A
// split may write a file for every header of a menu file of any size, so the record keeps
// a 32-bit hash of each identity, 4 bytes a slot. A hash is no proof: a file is the run's
// when its identity's hash is there and it changed after the run made its first file,
// which another file whose hash is the same has almost never done. The few files that the
// run takes without changing them, and the structure file's name, are kept whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_set.h"
#include "platform/name_table.h"
#include "platform/text_file.h"

namespace brivel {

class CreatedFiles {
 public:
  /// Remembers the file that the run has just opened as `file` to write.
  void record(const TextWriter& file);
  /// Remembers that the name `dos_path` is the run's: the file that stands there now, or,
  /// where none stands yet, the place where a file made through that name would stand.
  void hold(std::string_view dos_path);
  /// Counts the files that `pieces` replaces as the run's: their temporary files are.
  void watch_set(const FileSet& pieces) { pieces_ = &pieces; }
  /// True when `dos_path` leads to a file that the run has written or to a name that it
  /// holds; `exists` is what the existence test found there.
  bool contains(std::string_view dos_path, bool exists) const;

 private:
  /// True when `target`, a file that stands, is one of the run's.
  bool holds_file(const NameTarget& target) const;
  /// True when the set of pieces writes `dos_path` under a temporary file of the run's.
  bool holds_temporary(std::string_view dos_path, bool exists) const;
  /// True when `place` is the place of a name that the run holds.
  bool holds_place(const std::string& place) const;

  HashSet written_;       // the hashes of the identities of the files made or emptied
  bool started_ = false;  // a file has been made, at the change time start_
  std::int64_t start_ = 0;
  std::vector<FileIdentity> kept_;   // files taken as they were, and a structure file's old file
  std::vector<std::string> held_;    // places where no file stood yet
  const FileSet* pieces_ = nullptr;  // the set whose temporary files stand for their files
};

}  // namespace brivel
