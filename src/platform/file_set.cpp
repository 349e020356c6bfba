// The files of a set that is written whole or not at all.

#include "platform/file_set.h"

#include "platform/interrupt.h"

namespace brivel {
namespace {

/// The sets that the ending of a run abandons, the last one made first.
FileSet* first_set = nullptr;
/// The ending is abandoning the sets: a second ending meanwhile (memory that runs out)
/// leaves them as they are.
bool abandoning = false;
/// What a set keeps for the ending: enough for the few names that removing a member takes.
constexpr std::size_t kReserve = 1024;

}  // namespace

FileSet::FileSet(MemberNames& names, TextWriter& writer, bool direct)
    : names_(names),
      number_(host::random_number()),
      direct_(direct),
      writer_(writer),
      reserve_(new char[kReserve]) {
  // The number names the temporary files; kNoSet is no set's.
  if (number_ == host::kNoSet) number_ = 1;
  next_ = first_set;
  first_set = this;
}

FileSet::~FileSet() { abandon(); }

WriterOpen FileSet::open(std::string_view dos_path, bool is_new, bool own, const OpenFile& spared) {
  writer_.close();
  // The room for the member is taken before its file is made, so that memory which runs
  // out there ends the run with no file that the set does not know.
  if (members_.size() == members_.capacity()) members_.reserve(2 * members_.size() + 16);
  last_.reserve(dos_path.size());
  // A member's file is the ending's to remove once the set has it among its members.
  const StopsHeld held;
  Member member = Member::kAsItIs;
  WriterOpen opened = WriterOpen::kFailed;
  if (own) {
    opened = open_own(dos_path, spared);
  } else if (is_new && direct_) {
    opened = writer_.open_new(dos_path);
    member = Member::kMade;
  } else if (is_new && host::name_is_taken(dos_path)) {
    // Made meanwhile, or a link that leads nowhere yet: the dialogue asks about it.
    return WriterOpen::kExists;
  } else {
    opened = writer_.open_member(dos_path, spared, number_);
    if (writer_.start() == WriterStart::kMade) member = Member::kReplaced;
  }
  if (opened != WriterOpen::kOpened) return opened;
  members_.push_back(member);
  last_.assign(dos_path);
  return opened;
}

WriterOpen FileSet::open_own(std::string_view dos_path, const OpenFile& spared) {
  // A name that the set replaces already has its temporary file written anew; any other
  // file of the run's own (one that it made) is written where it stands.
  if (temporary_of(dos_path).found) {
    const bool opened = writer_.open_temporary_again(host::member_replacement(dos_path, number_));
    return opened ? WriterOpen::kOpened : WriterOpen::kFailed;
  }
  return writer_.open_sparing(dos_path, spared);
}

NameTarget FileSet::temporary_of(std::string_view dos_path, bool exists) const {
  NameTarget target;
  // A free name has no temporary file where members are made in place.
  if (!exists && direct_) return target;
  host::FileFacts facts;
  const host::Handle handle =
      host::open_temporary(host::member_replacement(dos_path, number_), host::Access::kRead, facts);
  if (handle == host::kNoHandle) return target;
  host::close_file(handle);
  target.found = true;
  target.identity = facts.identity;
  target.changed = facts.changed;
  return target;
}

SetCommit FileSet::commit() {
  SetCommit result;
  writer_.close();
  if (finished_) return result;
  finish();
  // Only a member written under its temporary name is put in place: the names are read
  // as far as the last such member, and not at all where there is none.
  const std::size_t reach = names_reaching(0, false);
  if (reach == 0) return result;
  if (!names_.restart()) {
    result.committed = false;
    remove_files(0);
    return result;
  }
  std::string name;
  for (std::size_t index = 0; index < reach && names_.next(name); ++index) {
    if (members_[index] != Member::kReplaced) continue;
    const host::Replacement member = host::member_replacement(name, number_);
    const host::CommitResult committed = host::commit_replacement(member);
    if (committed == host::CommitResult::kCommitted) continue;
    result.committed = false;
    result.failed = name;
    if (committed == host::CommitResult::kOnlyTemporaryLeft) {
      // The temporary file is the only copy of the member now: it stays.
      result.kept = member.temporary;
      members_[index] = Member::kAsItIs;
    }
    // The set is not whole; what the rest made is of no use.
    names_.stop();
    remove_files(index);
    break;
  }
  names_.stop();
  return result;
}

void FileSet::abandon() {
  writer_.close();
  if (finished_) return;
  finish();
  remove_files(0);
}

void FileSet::remove_files(std::size_t first) {
  const std::size_t reach = names_reaching(first, true);
  std::size_t index = 0;
  std::string name;
  if (reach > 0 && names_.restart()) {
    for (; index < reach && names_.next(name); ++index) {
      if (index >= first) remove_member(index, name);
    }
    names_.stop();
  }
  // The last member opened may not be named yet, and where the names could not all be
  // read (the structure file could not be written) it is the only other one known.
  if (index < reach) remove_member(members_.size() - 1, last_);
}

std::size_t FileSet::names_reaching(std::size_t first, bool made_too) const {
  for (std::size_t count = members_.size(); count > first; --count) {
    const Member member = members_[count - 1];
    if (member == Member::kReplaced || (made_too && member == Member::kMade)) return count;
  }
  return 0;
}

void FileSet::remove_member(std::size_t index, std::string_view dos_path) {
  switch (members_[index]) {
    case Member::kMade:
      host::remove_file(dos_path);
      break;
    case Member::kReplaced:
      host::remove_replacement(host::member_replacement(dos_path, number_));
      break;
    case Member::kAsItIs:
      break;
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
  for (FileSet* set = first_set; set != nullptr; set = set->next_) set->reserve_.reset();
  while (first_set != nullptr) first_set->abandon();
  abandoning = false;
}

}  // namespace brivel
