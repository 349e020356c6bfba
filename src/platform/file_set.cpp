// The files of a set that is written whole or not at all.

#include "platform/file_set.h"

#include "platform/interrupt.h"

namespace brivel {
namespace {

/// The sets that the ending of a run abandons, the last one made first.
FileSet* first_set = nullptr;
/// The ending is abandoning the sets: a second ending (memory that runs out meanwhile)
/// leaves them as they are.
bool abandoning = false;

}  // namespace

FileSet::FileSet(MemberNames& names) : names_(names), number_(host::random_number()) {
  // The number names the temporary files; kNoSet is no set's.
  if (number_ == host::kNoSet) number_ = 1;
  next_ = first_set;
  first_set = this;
}

FileSet::~FileSet() { abandon(); }

WriterOpen FileSet::open(TextWriter& writer, std::string_view dos_path, bool is_new,
                         const OpenFile& spared) {
  close_writer();
  writer_ = &writer;
  Member member = Member::kAsItIs;
  WriterOpen opened = WriterOpen::kFailed;
  if (is_new) {
    opened = writer.open_new(dos_path);
    member = Member::kMade;
  } else if (const host::Replacement own = host::member_replacement(dos_path, number_);
             temporary_of(dos_path).found) {
    // A name that the set replaces already: its temporary file is written anew.
    opened = writer.open_temporary_again(own) ? WriterOpen::kOpened : WriterOpen::kFailed;
  } else {
    opened = open_replacing(writer, dos_path, spared, member);
  }
  if (opened != WriterOpen::kOpened) return opened;
  members_.push_back(member);
  last_.assign(dos_path);
  return opened;
}

WriterOpen FileSet::open_replacing(TextWriter& writer, std::string_view dos_path,
                                   const OpenFile& spared, Member& member) {
  const WriterOpen opened = writer.open_member(dos_path, spared, number_);
  member = writer.start() == WriterStart::kMade ? Member::kReplaced : Member::kAsItIs;
  return opened;
}

NameTarget FileSet::temporary_of(std::string_view dos_path) const {
  NameTarget target;
  const host::Replacement member = host::member_replacement(dos_path, number_);
  host::FileFacts facts;
  const host::Handle handle = host::open_temporary(member, host::Access::kRead, facts);
  if (handle == host::kNoHandle) return target;
  host::close_file(handle);
  target.found = true;
  target.identity = facts.identity;
  target.changed = facts.changed;
  return target;
}

void FileSet::close_writer() {
  if (writer_ != nullptr) writer_->close();
  writer_ = nullptr;
}

SetCommit FileSet::commit() {
  SetCommit result;
  close_writer();
  if (finished_) return result;
  finish();
  if (!names_.restart()) {
    result.committed = false;
    return result;
  }
  std::string name;
  for (std::size_t index = 0; index < members_.size() && names_.next(name); ++index) {
    if (members_[index] != Member::kReplaced) continue;
    const host::Replacement member = host::member_replacement(name, number_);
    switch (host::commit_replacement(member)) {
      case host::CommitResult::kCommitted:
        continue;
      case host::CommitResult::kOnlyTemporaryLeft:
        result.kept = member.temporary;
        break;
      case host::CommitResult::kFailed:
        break;
    }
    result.committed = false;
    result.failed = name;
    break;
  }
  return result;
}

void FileSet::abandon() {
  close_writer();
  if (finished_) return;
  finish();
  remove_made_files();
}

void FileSet::remove_made_files() {
  // Where the names cannot be read (the structure file could not be written), only the
  // last member is known.
  std::size_t index = 0;
  std::string name;
  if (names_.restart()) {
    for (; index < members_.size() && names_.next(name); ++index) {
      if (members_[index] == Member::kMade) host::remove_file(name);
      if (members_[index] == Member::kReplaced) {
        host::remove_replacement(host::member_replacement(name, number_));
      }
    }
  }
  // The last member opened may not be named yet.
  if (index < members_.size()) {
    const Member last = members_.back();
    if (last == Member::kMade) host::remove_file(last_);
    if (last == Member::kReplaced) host::remove_replacement(host::member_replacement(last_, number_));
  }
}

void FileSet::finish() {
  finished_ = true;
  for (FileSet** at = &first_set; *at != nullptr; at = &(*at)->next_) {
    if (*at == this) {
      *at = next_;
      break;
    }
  }
}

void FileSet::abandon_all() {
  if (abandoning) return;
  abandoning = true;
  while (first_set != nullptr) first_set->abandon();
}

}  // namespace brivel
