// The case-blind lookup on a POSIX host. Each directory that a lookup passes through has a
// record: where it was found and, once a name in it was missing as spelt, the hashes of
// its entries. A hash there only says that some spelling of a name may stand in the
// directory: the real check is a stat of that spelling, and where the spelling differs
// in more than the case of a whole name, one read of the directory that finds it.

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/case_blind.h"
#include "platform/interrupt.h"
#include "platform/name_table.h"

namespace brivel::case_blind {
namespace {

/// What the run knows of one directory, under whatever spelling it was reached.
struct Directory {
  enum class Entries { kUnread, kRead, kUnreadable };
  dev_t device = 0;
  ino_t inode = 0;
  Entries state = Entries::kUnread;
  HashSet entries;  // the hashes of every entry's name, once read
};

/// A directory as one spelling reaches it: its path as found, ending in "/" (empty for
/// the working directory), and its record.
struct Place {
  std::string path;
  Directory* directory = nullptr;
};

/// The directories of the run. One run has one view of the file system, so the records
/// live as long as the process, as the registry of open files does.
class Directories {
 public:
  /// The place of the directory spelt `spelling` (a path ending in "/", or empty); its
  /// directory is null when it exists in no spelling or is no directory.
  const Place& place_of(std::string_view spelling);
  /// The place that `spelling` was found at before, or null.
  const Place* known(std::string_view spelling) const;
  /// Forgets every directory.
  void clear() {
    places_.clear();
    records_.clear();
    last_ = nullptr;
  }

 private:
  Directory* record_of(const struct stat& status);
  const Place& remember(std::string_view spelling, const Place& place);

  std::vector<std::unique_ptr<Directory>> records_;
  std::unordered_map<std::string, Place> places_;
  // The place asked for last, with its spelling: a split asks for one directory over and
  // over.
  const std::pair<const std::string, Place>* last_ = nullptr;
};

Directories& directories() {
  static Directories store;
  return store;
}

/// The last lookup that found its name missing from the entries read, which made no
/// system call: the same spelling asked for again (the open that follows the existence
/// test) has the same answer without a second search, and the file that the run makes
/// there joins the entries by the hash already found. Forgotten as soon as the run makes
/// any file or forgets the directories, after which a search could answer otherwise.
struct Miss {
  bool known = false;
  std::string asked;  // the path as it was asked for
  std::string found;  // the path as the lookup gave it
  Directory* directory = nullptr;
  std::uint32_t hash = 0;  // the hash of the last name
};

Miss& last_miss() {
  static Miss miss;
  return miss;
}

void remember_miss(std::string_view asked, const std::string& found, Directory& directory,
                   std::uint32_t hash) {
  Miss& miss = last_miss();
  miss.asked.assign(asked);
  miss.found.assign(found);
  miss.directory = &directory;
  miss.hash = hash;
  miss.known = true;
}

/// True when `path` leads to a file or directory, as the existence test has it (a
/// symbolic link that leads nowhere does not), or is a link loop, which stands there as
/// well although it leads to nothing.
bool entry_exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.empty() ? "." : path.c_str(), &status) == 0 || errno == ELOOP;
}

/// `path` without the "/" that end it; `path` itself when it is nothing but "/".
std::string without_trailing_slashes(std::string_view path) {
  const std::size_t last = path.find_last_not_of('/');
  return std::string(last == std::string_view::npos ? path : path.substr(0, last + 1));
}

Directory* Directories::record_of(const struct stat& status) {
  for (const std::unique_ptr<Directory>& record : records_) {
    if (record->device == status.st_dev && record->inode == status.st_ino) return record.get();
  }
  records_.push_back(std::make_unique<Directory>());
  records_.back()->device = status.st_dev;
  records_.back()->inode = status.st_ino;
  return records_.back().get();
}

const Place* Directories::known(std::string_view spelling) const {
  if (last_ != nullptr && last_->first == spelling) return &last_->second;
  const auto found = places_.find(std::string(spelling));
  return found == places_.end() ? nullptr : &found->second;
}

const Place& Directories::remember(std::string_view spelling, const Place& place) {
  const auto [entry, added] = places_.emplace(std::string(spelling), place);
  last_ = &*entry;
  return entry->second;
}

const Place& Directories::place_of(std::string_view spelling) {
  static const Place nowhere;
  if (const Place* place = known(spelling)) return *place;
  Place place;
  std::string found = without_trailing_slashes(spelling);
  if (!found.empty() && found.back() != '/') {
    if (!find(found)) return nowhere;
    found.push_back('/');
  }
  // Otherwise the working directory, or the root.
  place.path = found;
  struct stat status {};
  if (::stat(place.path.empty() ? "." : place.path.c_str(), &status) != 0 ||
      !S_ISDIR(status.st_mode)) {
    return nowhere;
  }
  place.directory = record_of(status);
  // The run's own files are made under the spelling found.
  remember(place.path, place);
  return remember(spelling, place);
}

/// Reads the names of the entries of `place` into its record.
void read_entries(const Place& place) {
  Directory& directory = *place.directory;
  DIR* stream = ::opendir(place.path.empty() ? "." : place.path.c_str());
  if (stream == nullptr) {
    directory.state = Directory::Entries::kUnreadable;
    return;
  }
  while (const dirent* entry = ::readdir(stream)) {
    directory.entries.insert(dos_name_hash(entry->d_name));
  }
  ::closedir(stream);
  directory.state = Directory::Entries::kRead;
}

/// The first in byte order of the entries of `place` that are `name` to DOS, or nothing.
std::string first_match(const Place& place, std::string_view name) {
  check_interrupt();
  std::string first;
  DIR* stream = ::opendir(place.path.empty() ? "." : place.path.c_str());
  if (stream == nullptr) return first;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view entry_name(entry->d_name);
    if (same_dos_name(entry_name, name) && (first.empty() || entry_name < first)) {
      first = entry_name;
    }
  }
  ::closedir(stream);
  return first;
}

/// Looks for another spelling of the last name of `path` (in `place`, whose entries are
/// read), which it then takes.
bool take_other_spelling(const Place& place, std::string& path) {
  const std::string name = path.substr(place.path.size());
  // Upper case comes first in byte order: a name copied off a FAT disk is found without
  // reading the directory again.
  const std::string upper = upper_case(name);
  path.resize(place.path.size());
  if (upper != name && entry_exists(path + upper)) {
    path += upper;
    return true;
  }
  const std::string first = first_match(place, name);
  path += first.empty() ? name : first;
  return !first.empty() && entry_exists(path);
}

/// Looks up `path`, whose directory part is that of `place` and which was asked for as
/// `asked`; `spelt_missing` when it is known to be missing as spelt. A hash of the name
/// among the entries is checked by a stat of the spelling that it stands for.
bool find_in(const Place& place, std::string& path, std::string_view asked, bool spelt_missing) {
  Directory& directory = *place.directory;
  if (directory.state == Directory::Entries::kUnread) {
    if (!spelt_missing && entry_exists(path)) return true;
    read_entries(place);
    spelt_missing = true;
  }
  if (directory.state == Directory::Entries::kUnreadable) {
    return !spelt_missing && entry_exists(path);
  }
  const std::uint32_t hash = dos_name_hash(std::string_view(path).substr(place.path.size()));
  if (!directory.entries.contains(hash)) {
    remember_miss(asked, path, directory, hash);
    return false;
  }
  if (!spelt_missing && entry_exists(path)) return true;
  return take_other_spelling(place, path);
}

bool look_up(std::string& path, bool spelt_missing) {
  if (path.empty()) return false;
  if (const Miss& miss = last_miss(); miss.known && path == miss.asked) {
    path = miss.found;
    return false;
  }
  const std::size_t start = path.rfind('/') + 1;  // 0 when there is no "/"
  const std::string_view name = std::string_view(path).substr(start);
  // A path that ends in a directory's own names is taken as spelt.
  if (name.empty() || name == "." || name == "..") return entry_exists(path);
  const Place& place = directories().place_of(std::string_view(path).substr(0, start));
  if (place.directory == nullptr) return false;
  if (place.path.size() == start && path.compare(0, start, place.path) == 0) {
    return find_in(place, path, path, spelt_missing);
  }
  const std::string asked = path;
  path = place.path + path.substr(start);
  return find_in(place, path, asked, spelt_missing);
}

}  // namespace

bool find(std::string& path) { return look_up(path, false); }

bool find_other_spelling(std::string& path) { return look_up(path, true); }

void note_made(const std::string& path) {
  Miss& miss = last_miss();
  const bool missed_here = miss.known && path == miss.found;
  miss.known = false;
  // The entries that the miss was found missing from have been read.
  if (missed_here) {
    miss.directory->entries.insert(miss.hash);
    return;
  }
  const std::size_t start = path.rfind('/') + 1;  // 0 when there is no "/"
  const Place* place = directories().known(std::string_view(path).substr(0, start));
  if (place == nullptr || place->directory->state != Directory::Entries::kRead) return;
  place->directory->entries.insert(dos_name_hash(std::string_view(path).substr(start)));
}

void forget() {
  last_miss().known = false;
  directories().clear();
}

}  // namespace brivel::case_blind
