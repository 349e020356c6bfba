// The record of the files of a run: hashes of identities, checked against the change time
// of the file that a hash is found for, and a few identities and places kept whole.

#include "console/created_files.h"

#include <algorithm>

#include "platform/paths.h"

namespace brivel {
namespace {

std::uint32_t identity_hash(const FileIdentity& identity) {
  const std::uint64_t mixed =
      (identity.index ^ (identity.volume * 0x9E3779B97F4A7C15ULL)) * 0xC2B2AE3D27D4EB4FULL;
  return static_cast<std::uint32_t>(mixed >> 32);
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

/// The last name of `place`, a host path.
std::string_view last_name(std::string_view place) {
  std::size_t start = place.size();
  while (start > 0 && !is_separator(place[start - 1])) --start;
  return place.substr(start);
}

/// True when the last name of `place` is `name` (a name without separators) to DOS: the
/// end of the place is compared, where the lengths allow, without a search for its start.
bool has_last_name(std::string_view place, std::string_view name) {
  if (place.size() < name.size()) return false;
  const std::size_t start = place.size() - name.size();
  return (start == 0 || is_separator(place[start - 1])) && same_dos_name(place.substr(start), name);
}

}  // namespace

void CreatedFiles::record(const TextWriter& file) {
  const WriterStart start = file.start();
  if (start == WriterStart::kMade && !started_) {
    started_ = true;
    start_ = file.changed_at_open();
  }
  // An emptied file changed at the open, after the first file that the run made.
  if (start == WriterStart::kMade || (start == WriterStart::kEmptied && started_)) {
    written_.insert(identity_hash(file.identity()));
  } else {
    kept_.push_back(file.identity());
  }
}

void CreatedFiles::hold(std::string_view dos_path) {
  const NameTarget target = look_up_name(dos_path);
  if (target.found) {
    kept_.push_back(target.identity);
  } else if (!target.place.empty()) {
    held_.push_back(target.place);
  }
}

bool CreatedFiles::holds_file(const NameTarget& target) const {
  if (std::find(kept_.begin(), kept_.end(), target.identity) != kept_.end()) return true;
  return started_ && target.changed >= start_ && written_.contains(identity_hash(target.identity));
}

bool CreatedFiles::holds_place(const std::string& place) const {
  return !place.empty() && std::find(held_.begin(), held_.end(), place) != held_.end();
}

bool CreatedFiles::contains(std::string_view dos_path, bool exists) const {
  // A file that the set writes under a temporary name is the run's through that file.
  if (pieces_ != nullptr && holds_temporary(dos_path, exists)) return true;
  if (!exists) {
    // Where no entry stands, only a held place can be meant, and it would have this name.
    const std::string_view name = last_name(dos_path);
    const bool named = std::any_of(held_.begin(), held_.end(), [&](const std::string& place) {
      return has_last_name(place, name);
    });
    return named && holds_place(look_up_name(dos_path).place);
  }
  const NameTarget target = look_up_name(dos_path);
  return target.found ? holds_file(target) : holds_place(target.place);
}

bool CreatedFiles::holds_temporary(std::string_view dos_path, bool exists) const {
  const NameTarget temporary = pieces_->temporary_of(dos_path, exists);
  return temporary.found && holds_file(temporary);
}

}  // namespace brivel
