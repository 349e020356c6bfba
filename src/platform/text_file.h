// DOS text files on the host. A file read in text mode turns each CR LF pair into one
// LF and ends at a Ctrl-Z byte (a lone CR is kept); a file written in text mode turns
// each LF into CR LF. Both are buffered in large blocks and are RAII objects, with an
// explicit close() that reports its result. Every open file is in a registry, so that
// the ending of a run can flush and close them all (close_all_files).
//
// A file that the run replaces whole or not at all (the built menu file, the structure
// file) is written under a temporary name beside the file that it becomes and renamed
// onto it by commit(); until then the file of that name stays as it was, and every other
// way out (a failure, the destructor, the ending of a run) removes the temporary file.
// The commit is the last step of a command: standard output is flushed before it, and
// from just before the rename a stop of the run changes nothing any more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace brivel {

/// The file that a name named when it was looked at, or none, so that an open file can
/// be compared with it again and again without a query of the name each time.
class NamedFile {
 public:
  /// Looks at the file that `dos_path` names now.
  explicit NamedFile(std::string_view dos_path);

 private:
  friend class OpenFile;
  bool exists_ = false;
  host::FileIdentity identity_;
};

/// An open host file, known to the registry of open files while it is open.
class OpenFile {
 public:
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  /// True while a file is open.
  bool is_open() const { return handle_ != host::kNoHandle; }
  /// True when the open file is `dos_path` itself (the same file, by any name).
  bool is_same_file(std::string_view dos_path) const;
  /// True when the open file is the file that `named` found.
  bool is_same_file(const NamedFile& named) const;
  /// True when both files are open and are the same file.
  bool is_same_file(const OpenFile& other) const;
  /// The identity of the open file, whatever name it was opened by.
  const FileIdentity& identity() const { return identity_; }
  /// When the file's data or status last changed before the open, in the host's units.
  std::int64_t changed_at_open() const { return changed_at_open_; }

 protected:
  OpenFile() = default;
  ~OpenFile();
  /// Opens the host file of `dos_path` for `access`; false if it cannot be.
  bool open_handle(std::string_view dos_path, host::Access access);
  /// Takes the open host file `handle` in and enters the registry.
  void adopt_handle(host::Handle handle, const host::FileFacts& facts);
  /// Closes the host file and leaves the registry; false if the host's close failed.
  bool close_handle();
  host::Handle handle() const { return handle_; }
  /// True when the file is no regular file (a FIFO, a device), whose reads and writes
  /// may have to wait.
  bool may_block() const { return may_block_; }
  /// The size that the file had when it was opened.
  std::uint64_t size_at_open() const { return size_at_open_; }

 private:
  friend void close_all_files();
  /// Flushes what is pending and closes, as the ending of a run does.
  virtual void close_for_ending() = 0;

  host::Handle handle_ = host::kNoHandle;
  bool may_block_ = false;
  // The identity of the open file, kept from the open so that the identity test needs
  // one query of the named file only.
  host::FileIdentity identity_;
  std::int64_t changed_at_open_ = 0;
  std::uint64_t size_at_open_ = 0;
  OpenFile* next_ = nullptr;
  OpenFile* previous_ = nullptr;
};

/// A DOS text file open for reading (mode "rt").
class TextReader final : public OpenFile {
 public:
  TextReader();
  ~TextReader();

  /// Opens `dos_path` for reading; false if it cannot be opened or is a directory.
  bool open(std::string_view dos_path);
  /// Opens the temporary file of `replacement` for reading; false if it cannot.
  bool open_temporary(const host::Replacement& replacement);
  /// Reads the next line as a text-mode fgets would: up to `limit` characters, through
  /// and including its line feed, replace `line`. Returns false, with `line` left as it
  /// was, when nothing could be read (end of file, or a read failure).
  bool read_line(std::string& line, std::size_t limit);
  /// True when the last line read was cut at its limit, so that the next read continues
  /// that line of the file; false at the start and after a read that ended its line.
  bool continues_line() const { return continues_line_; }
  /// The text that is buffered and not yet read, as the file stores it (a CR LF pair
  /// still two bytes), up to a Ctrl-Z; the next block is read when none is buffered.
  /// Empty at the end of the text or on a read failure, which the indicators then tell
  /// as after read_line. A caller that takes bulk text this way reads it with skip_stored.
  std::string_view stored_text();
  /// Counts the first `count` bytes of stored_text() as read: whole lines, taken where a
  /// line begins.
  void skip_stored(std::size_t count) { begin_ += count; }
  /// Puts the text that follows into `room`, as the file stores it, at most `size` bytes
  /// and a block: first what is buffered, then, while room is left, the file's next bytes,
  /// read there straight from the host file and not looked at, so that they may run on
  /// past a Ctrl-Z. The count, 0 at the end of the text or on a read failure, which the
  /// indicators then tell as after read_line; on a failure after buffered text, that text
  /// is delivered. Call it where a line begins. The caller takes nothing from a Ctrl-Z on,
  /// counts what it takes as read and always hands the rest back with give_back.
  std::size_t read_into(char* room, std::size_t size);
  /// Makes `text`, the end of what the last read_into put into its room, the text that is
  /// read next, as if it had not been delivered; a Ctrl-Z in it ends the text.
  void give_back(std::string_view text);
  /// The end-of-file indicator: set once a read has run into the end of the file (or a
  /// Ctrl-Z). A last line that ends with a line feed does not set it; one without does.
  bool at_end() const { return at_end_; }
  /// The error indicator: set when a read of the host file failed, or when a regular file
  /// ended before the size that it had at the open (it was cut short while it was read).
  bool failed() const { return failed_; }
  /// Goes back to the start of the file and clears both indicators; false if it cannot.
  bool rewind();
  /// Closes the file; false if the host's close failed. Closing a closed file is true.
  bool close();

 private:
  void close_for_ending() override;
  /// Empties the buffer and clears the indicators, for a read from the start of the file.
  void start_reading();
  /// Reads the next block of the file; false at the end of the text or on a failure.
  bool fill();
  /// Reads the file's next bytes into `into`, at most `size`; the count, 0 at the end of
  /// the file or on a failure.
  std::size_t read_bytes(char* into, std::size_t size);
  /// The length of the text in the `size` bytes of the file at `bytes`: up to a Ctrl-Z,
  /// which exhausts the file.
  std::size_t text_length(const char* bytes, std::size_t size);
  /// True, at a read that delivered nothing, when the file is a regular one that ended
  /// before the size that it had at the open.
  bool cut_short() const;
  /// True when a byte is buffered or could be read; at the end sets the indicator.
  bool has_data();
  /// Moves the buffered text up to the next line end into `line`, within `limit`
  /// characters; true when the line has ended.
  bool take_piece(std::string& line, std::size_t limit);

  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  bool exhausted_ = false;      // the end of the file or a Ctrl-Z was read
  std::uint64_t position_ = 0;  // the bytes read from the file so far
  // The last line read was cut at its limit: the next read continues it.
  bool continues_line_ = false;
};

/// What TextWriter::open_sparing found; kExists only where a new file was wanted.
enum class WriterOpen { kOpened, kFailed, kSpared, kExists };

/// What opening a file for writing did to the file of its name: made it new, emptied
/// it, or left it as it was (an empty file, a device).
enum class WriterStart { kMade, kEmptied, kAsItWas };

/// What TextWriter::commit did: the file is in place, or a write, the close or the
/// replacement failed, or (before a replacement) standard output could not be written.
enum class WriterCommit { kCommitted, kWriteFailed, kStandardOutputFailed };

/// What the commit of a replacement does right before its rename, with the stops held:
/// put the files in place that must come before it (a split's pieces, before its
/// structure file).
class CommitStep {
 public:
  /// False when the commit is to stop, the file of the replacement's name as it was.
  virtual bool take() = 0;

 protected:
  ~CommitStep() = default;
};

/// A DOS text file open for writing (mode "wt": created, or emptied when it exists).
class TextWriter final : public OpenFile {
 public:
  TextWriter();
  ~TextWriter();

  /// Creates or empties `dos_path` and opens it for writing; false if it cannot be.
  bool open(std::string_view dos_path);
  /// Creates `dos_path` as a new file and opens it for writing; kExists, with nothing
  /// open, when a file (or a symbolic link) stands at that name.
  WriterOpen open_new(std::string_view dos_path);
  /// As open, unless `dos_path` is the open file `spared` (a file that the run reads):
  /// then nothing is emptied, nothing stays open and the result is kSpared.
  WriterOpen open_sparing(std::string_view dos_path, const OpenFile& spared);
  /// As open_sparing, for a file that is to replace `dos_path` only when commit() says so:
  /// it is written under a new temporary name in the directory of the file that it
  /// becomes (through any symbolic links). kFailed, with nothing touched, when no new
  /// file can be made there. A name that is no regular file (a device, a FIFO) is written
  /// in place, and a name of the run's standard output or standard error through that
  /// stream as it is open (appended where it appends), after what the run wrote to
  /// standard output before.
  WriterOpen open_replacing(std::string_view dos_path, const OpenFile& spared);
  /// As open_replacing, for a member of the set `set` (a piece of a split): the temporary
  /// file has the member's own name, and it stays when the file is closed, for the set to
  /// put in place or remove. start() tells kMade for it, anything else where the name is
  /// written where it stands.
  WriterOpen open_member(std::string_view dos_path, const OpenFile& spared, host::SetNumber set);
  /// Opens the temporary file of `replacement`, which stands, to write it anew.
  bool open_temporary_again(const host::Replacement& replacement);
  /// The temporary file and the file that it becomes, while a replacement is open.
  const host::Replacement& replacement() const { return replacement_; }
  /// What the last open did to the file of its name.
  WriterStart start() const { return start_; }
  /// Writes `text`, each LF as CR LF. False once any write to this file has failed;
  /// what could not be written is dropped.
  bool write(std::string_view text);
  /// Writes `line`, a line as a reader hands it over: no LF but perhaps as its last
  /// character, which is written as CR LF. As write, without searching the text.
  bool write_line(std::string_view line);
  /// Writes `text`, whole lines as a file stores them: a line that ends with CR LF
  /// unchanged, one that ends with a lone LF with CR LF. With `lone_line_feeds` cleared no
  /// line ends with a lone LF, and the text is copied as it is.
  bool write_lines(std::string_view text, bool lone_line_feeds);
  /// Writes the whole lines at the start of `text`, which begins where a line begins, that
  /// stand before its first stop as copy_lines_with_crs finds it, each line end as CR LF,
  /// and counts the bytes of `text` taken in `taken`: none where the first line does not
  /// end before the stop or is longer than a block. False once any write has failed.
  bool write_whole_lines(std::string_view text, bool stars, std::size_t& taken);
  /// The free room of the block, for text that the caller puts there itself (as the file
  /// stores it, each line end CR LF) and then counts with commit_room: at least half a
  /// reader's block, as the block reaches that far past a write block. Empty once a write
  /// has failed. Only for a file that is open.
  std::span<char> lend_room();
  /// Counts the first `count` bytes of the room that lend_room lent last as written. Once a
  /// whole write block is held, it is written out, and what follows it is kept.
  void commit_room(std::size_t count);
  /// Writes what is buffered to the host file; false once any write has failed.
  bool flush();
  /// As flush, and what was written is then seen by a TextReader that opens the file's
  /// temporary file, as DOS and its emulators show a second open only once the file has
  /// been closed. Nothing is written to the file after it.
  bool flush_for_reading();
  /// Flushes and closes; a file opened by open_replacing then takes the place of the file
  /// of its name, which keeps its permission bits (and its owner and group where the host
  /// lets it), once standard output is flushed. The replacement is the last step of a
  /// command: from just before it, a stop no longer ends the run. Any result but
  /// kCommitted leaves the file of that name as it was. A closed file gives kCommitted.
  /// `before_rename`, where there is one, is taken right before the rename; kWriteFailed
  /// when it fails.
  WriterCommit commit(CommitStep* before_rename = nullptr);
  /// Flushes and closes a file written in place; false if a write or the close failed. A
  /// replacement that was not committed is closed and removed, and the file of its name
  /// stays as it was. A closed file gives true.
  bool close();

 private:
  void close_for_ending() override;
  void write_block(const char* data, std::size_t size);
  /// Adds `text` to the block as it is, writing the block out each time it is full.
  void put(std::string_view text);
  /// As put, with a CR before each LF; with `pairs_kept` not before an LF that already
  /// follows a CR.
  void put_with_crs(std::string_view text, bool pairs_kept);
  /// Flushes and closes a file that is no replacement.
  WriterCommit close_in_place();
  /// Discards the replacement and returns `failure`.
  WriterCommit discarded(WriterCommit failure);
  /// Closes the file and removes the temporary file of an uncommitted replacement.
  void discard();
  /// Opens a replacement of `dos_path` through the host, its temporary file named for the
  /// member of `set` or freshly (kNoSet), into `replacement`.
  WriterOpen open_through_host(std::string_view dos_path, const OpenFile& spared,
                               host::Replacement& replacement, host::SetNumber set);
  /// Takes in a file opened by open_replacement as `opened` says.
  WriterOpen take_replacement(host::ReplacementOpen opened, host::Handle handle,
                              const host::FileFacts& facts, std::string_view dos_path,
                              const OpenFile& spared);

  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  bool failed_ = false;
  WriterStart start_ = WriterStart::kAsItWas;
  // For a replacement: the temporary file and the file that it becomes.
  host::Replacement replacement_;
  // The file is written through a standard stream, after what the console wrote to it.
  bool shares_stream_ = false;

 public:
  /// After a commit that failed once the old file was deleted (a host that deletes
  /// before it renames): the temporary file, which holds the only copy and stays. Empty
  /// otherwise.
  const std::string& kept_copy() const { return kept_copy_; }

 private:
  std::string kept_copy_;
};

/// Flushes and closes every file that is still open. The ending of a run calls it.
void close_all_files();

}  // namespace brivel
