// The files of a set that is written whole or not at all: the pieces of one split. A
// member that replaces a file is written under a temporary name beside it, which follows
// from the file's name and the set's number; a member whose name is free is made there
// directly, as a new file. Until the commit every old file stands as it was. The commit
// puts the replacements in place in the order of the members; anything else (a failure,
// a stop, the destructor) abandons the set: its new files and its temporary files are
// removed, and the old files are left as they were.
//
// The set keeps one byte a member; the members' names are not kept but given again, in
// order, by the MemberNames of its owner (the name lines of the structure file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "platform/host.h"
#include "platform/text_file.h"

namespace brivel {

/// The names of a set's members, in the order in which they were opened.
class MemberNames {
 public:
  /// Starts again at the first member; false when the names cannot be read.
  virtual bool restart() = 0;
  /// The next member's name, as it was opened; false after the last one.
  virtual bool next(std::string& dos_path) = 0;
  /// Lets go of the names until the next restart.
  virtual void stop() = 0;

 protected:
  ~MemberNames() = default;
};

/// What FileSet::commit did.
struct SetCommit {
  /// Every replacement is in place.
  bool committed = true;
  /// The member whose replacement failed, and with kOnlyTemporaryLeft the temporary file
  /// that is now its only copy.
  std::string failed;
  std::string kept;
};

class FileSet {
 public:
  /// A set whose members `writer` writes, one after another, and whose names `names`
  /// gives; it takes part in the ending of a run, which abandons it. With `direct`, where
  /// nothing stands to be kept (an empty directory), a member whose name is free is made
  /// in place; without it, it is written under its temporary name too, so that a run
  /// that is killed leaves temporary files only beside the old set.
  FileSet(MemberNames& names, TextWriter& writer, bool direct);
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  /// Abandons the set unless it has been committed.
  ~FileSet();

  /// Opens the writer on the member `dos_path`, closing what it had open: as a new file
  /// where the existence test found none (`is_new`); where the name leads to a file of
  /// the run's own (`own`), anew where the set wrote it (the temporary file of a member
  /// that it replaces, or the file itself); otherwise under its temporary name, or in
  /// place where the name is no regular file. kSpared when it is the file `spared`.
  WriterOpen open(std::string_view dos_path, bool is_new, bool own, const OpenFile& spared);
  /// The member's temporary file that `dos_path` leads to (by any name), where the set
  /// writes that member under a temporary name: found when it stands. `exists` is what
  /// the existence test found at `dos_path`.
  NameTarget temporary_of(std::string_view dos_path, bool exists = true) const;
  /// Closes the writer and puts every replacement in place in the order of the members;
  /// the stops must be held. After a failure the replacements before it stay in place,
  /// and the temporary files after it are removed.
  SetCommit commit();
  /// Closes the writer and removes every file that the set made new and every temporary
  /// file: each old file stays as it was.
  void abandon();
  /// Abandons every set that is neither committed nor abandoned, as the ending of a run
  /// does.
  static void abandon_all();

 private:
  /// What the set did with a member's name.
  enum class Member : std::uint8_t {
    kMade,      // made new: removed when the set is abandoned
    kReplaced,  // written under its temporary name: renamed at the commit
    kAsItIs,    // written where it stands (the set's own file, a device, a stream)
  };
  /// Opens the writer on a member of the run's own: anew where the set wrote it.
  WriterOpen open_own(std::string_view dos_path, const OpenFile& spared);
  /// Removes the files that the set made and the temporary files of the members from
  /// `first` on.
  void remove_files(std::size_t first);
  /// How many names, from the first, reach the last member from `first` on that was
  /// written under its temporary name (or, with `made_too`, made new): 0 for none.
  std::size_t names_reaching(std::size_t first, bool made_too) const;
  /// Removes what the set made for member `index`, named `dos_path`.
  void remove_member(std::size_t index, std::string_view dos_path);
  /// Ends the set's part in the ending of a run.
  void finish();

  MemberNames& names_;
  host::SetNumber number_;
  bool direct_;
  std::vector<Member> members_;  // one a member, in the order of the names
  std::string last_;             // the last member's name, which the names may not hold yet
  TextWriter& writer_;
  bool finished_ = false;
  // Memory kept for the names of the ending, which may come because memory ran out.
  std::unique_ptr<char[]> reserve_;
  FileSet* next_ = nullptr;  // the next set that the ending abandons
};

}  // namespace brivel
