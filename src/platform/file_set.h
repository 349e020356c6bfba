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
  /// A set whose members' names `names` gives; it takes part in the ending of a run,
  /// which abandons it.
  explicit FileSet(MemberNames& names);
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  /// Abandons the set unless it has been committed.
  ~FileSet();

  /// Opens `writer` to write the member `dos_path`, closing what it had open: as a new
  /// file where the existence test found none (`is_new`); where the set already wrote
  /// that name, anew where the set wrote it; otherwise under its temporary name, or in
  /// place where the name is no regular file. kSpared when it is the file `spared`.
  WriterOpen open(TextWriter& writer, std::string_view dos_path, bool is_new,
                  const OpenFile& spared);
  /// The member's temporary file that `dos_path` leads to, where the set replaces the
  /// file of that name (by any name): found when it stands.
  NameTarget temporary_of(std::string_view dos_path) const;
  /// Closes the last member's writer and puts every replacement in place in the order of the members. The stops must be held.
  /// After a failure the replacements before it stay in place.
  SetCommit commit();
  /// Closes the last member's writer and removes every file that the set made new and every temporary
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
  /// Opens `writer` on the member's temporary file; kAsItIs when it writes in place.
  WriterOpen open_replacing(TextWriter& writer, std::string_view dos_path, const OpenFile& spared,
                            Member& member);
  /// Closes the writer of the last member, if it is open.
  void close_writer();
  /// Removes the files that the set made; false where the names could not be read.
  void remove_made_files();
  /// Ends the set's part in the ending of a run.
  void finish();

  MemberNames& names_;
  host::SetNumber number_;
  std::vector<Member> members_;  // one a member, in the order of the names
  std::string last_;             // the last member's name, which the names may not hold yet
  TextWriter* writer_ = nullptr;  // the writer of the last member opened
  bool finished_ = false;
  FileSet* next_ = nullptr;       // the next set that the ending abandons
};

}  // namespace brivel
