// DOS names are case-blind; a POSIX file system's are not. A path that does not exist as
// spelt is looked up again with ASCII letters compared case-blind, one component at a
// time, through the entries of each directory on the way. A directory's entries are read
// at most once per run, into a set of name hashes that the run's own new files join, so
// that a name missing from the set is missing from the directory without a system call,
// and a lookup costs the same however many entries the directory holds. The POSIX host
// calls this at each file system call; Windows names are case-blind by themselves.
#pragma once

#include <string>

namespace brivel::case_blind {

/// Looks up the host path `path` and puts in its place the path as it stands on the
/// file system: as spelt when it exists so, else the spelling found case-blind (the first
/// in byte order where several match and none exactly); for a path that exists in no
/// spelling, its directories found so and its last name as spelt, which a new file gets.
/// True when a file or a directory stands there (through any symbolic links).
bool find(std::string& path);
/// As find, for a path whose open as spelt has found no entry: the case-blind search
/// alone.
bool find_other_spelling(std::string& path);
/// Tells the directories read so far that the run has made a file at `path` (a path as
/// find gave it).
void note_made(const std::string& path);
/// Forgets every directory read so far.
void forget();

}  // namespace brivel::case_blind
