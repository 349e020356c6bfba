// DOS text files over host files, read and written in large blocks, and the registry of
// open files that the ending of a run closes.

#include "platform/text_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/console_io.h"
#include "platform/file_set.h"
#include "platform/interrupt.h"
#include "platform/text_scan.h"

namespace brivel {
namespace {

using host::kBlockSize;
using host::kWriteBlockSize;

OpenFile* first_open_file = nullptr;

/// How far the block of a writer reaches past a write block: half a reader's block, for a
/// read into lent room that passes the write block's end.
std::size_t lent_reach() { return kBlockSize / 2; }

}  // namespace

// The registry of open files.

OpenFile::~OpenFile() {
  if (is_open()) close_handle();
}

bool OpenFile::open_handle(std::string_view dos_path, host::Access access) {
  check_interrupt();
  host::FileFacts facts;
  const host::Handle handle = host::open_file(dos_path, access, facts);
  if (handle == host::kNoHandle) return false;
  adopt_handle(handle, facts);
  return true;
}

void OpenFile::adopt_handle(host::Handle handle, const host::FileFacts& facts) {
  handle_ = handle;
  may_block_ = !facts.regular;
  identity_ = facts.identity;
  changed_at_open_ = facts.changed;
  size_at_open_ = facts.size;
  next_ = first_open_file;
  if (next_ != nullptr) next_->previous_ = this;
  first_open_file = this;
}

bool OpenFile::close_handle() {
  if (previous_ != nullptr) previous_->next_ = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
  if (first_open_file == this) first_open_file = next_;
  next_ = previous_ = nullptr;
  const host::Handle handle = handle_;
  handle_ = host::kNoHandle;
  return host::close_file(handle);
}

NamedFile::NamedFile(std::string_view dos_path) {
  exists_ = host::identity_of(dos_path, identity_);
}

bool OpenFile::is_same_file(std::string_view dos_path) const {
  return is_open() && is_same_file(NamedFile(dos_path));
}

bool OpenFile::is_same_file(const NamedFile& named) const {
  return is_open() && named.exists_ && named.identity_ == identity_;
}

bool OpenFile::is_same_file(const OpenFile& other) const {
  return is_open() && other.is_open() && identity_ == other.identity_;
}

void close_all_files() {
  // A set removes what it made while its files are still open to it.
  FileSet::abandon_all();
  while (first_open_file != nullptr) first_open_file->close_for_ending();
}

// Reading.

TextReader::TextReader() : block_(new char[kBlockSize]) {}

TextReader::~TextReader() { close(); }

void TextReader::start_reading() {
  begin_ = end_ = 0;
  position_ = 0;
  at_end_ = failed_ = exhausted_ = continues_line_ = false;
}

bool TextReader::open(std::string_view dos_path) {
  close();
  start_reading();
  return open_handle(dos_path, host::Access::kRead);
}

bool TextReader::open_temporary(const host::Replacement& replacement) {
  close();
  start_reading();
  host::FileFacts facts;
  const host::Handle handle = host::open_temporary(replacement, host::Access::kRead, facts);
  if (handle == host::kNoHandle) return false;
  adopt_handle(handle, facts);
  return true;
}

bool TextReader::fill() {
  begin_ = 0;
  end_ = text_length(block_.get(), read_bytes(block_.get(), kBlockSize));
  return end_ > 0;
}

std::size_t TextReader::read_bytes(char* into, std::size_t size) {
  if (exhausted_) return 0;
  const std::ptrdiff_t got = host::read_file(handle(), into, size, may_block());
  if (got < 0 || (got == 0 && cut_short())) {
    failed_ = true;
    return 0;
  }
  position_ += static_cast<std::uint64_t>(got);
  exhausted_ = got == 0;
  return static_cast<std::size_t>(got);
}

std::size_t TextReader::text_length(const char* bytes, std::size_t size) {
  // A Ctrl-Z ends the text: nothing after it is ever read.
  const char* stop = static_cast<const char*>(std::memchr(bytes, host::kCtrlZ, size));
  if (stop == nullptr) return size;
  exhausted_ = true;
  return static_cast<std::size_t>(stop - bytes);
}

bool TextReader::cut_short() const {
  // Only a read that delivers nothing ends a file: the size at the open may be too small
  // (a /proc file tells 0) or grow. A regular file that ends before that size has lost
  // its end under the run, and what was read of it is neither its old text nor a new one.
  return !may_block() && position_ < size_at_open();
}

bool TextReader::has_data() {
  if (begin_ < end_ || fill()) return true;
  at_end_ = exhausted_;
  return false;
}

bool TextReader::read_line(std::string& line, std::size_t limit) {
  check_interrupt();
  if (!is_open() || limit == 0 || !has_data()) return false;
  line.clear();
  // Most lines end in the block at hand: the first piece is then the whole line.
  bool ended = take_piece(line, limit);
  while (!ended && line.size() < limit && has_data()) ended = take_piece(line, limit);
  continues_line_ = !ended && line.size() == limit;
  return true;
}

bool TextReader::take_piece(std::string& line, std::size_t limit) {
  // Only a CR right before an LF is dropped (a CR LF pair is one LF), so one search for
  // the LF finds the line end; one byte past the room finds the LF of a pair that fits.
  const char* start = block_.get() + begin_;
  const std::size_t room = limit - line.size();
  const std::size_t size = std::min(end_ - begin_, room + 1);
  if (const void* lf = std::memchr(start, '\n', size)) {
    const std::size_t before = static_cast<const char*>(lf) - start;
    const std::size_t kept = before > 0 && start[before - 1] == '\r' ? before - 1 : before;
    if (kept < room) {
      // The line and its LF in one copy; a CR LF pair loses its CR.
      line.append(start, kept + 1);
      line.back() = '\n';
      begin_ += before + 1;
      return true;
    }
  }
  const std::size_t take = std::min(size, room);
  begin_ += take;
  // A CR that ends the block may be the first half of a pair: the next block tells.
  const bool open_pair = begin_ == end_ && start[take - 1] == '\r';
  line.append(start, open_pair ? take - 1 : take);
  if (!open_pair) return false;
  fill();
  const bool pair = begin_ < end_ && block_[begin_] == '\n';
  begin_ += pair ? 1 : 0;
  line.push_back(pair ? '\n' : '\r');
  return pair;
}

std::string_view TextReader::stored_text() {
  check_interrupt();
  if (!is_open() || !has_data()) return {};
  return {block_.get() + begin_, end_ - begin_};
}

std::size_t TextReader::read_into(char* room, std::size_t size) {
  check_interrupt();
  if (!is_open()) return 0;
  // No more than a block, so that what is given back fits into the reader's own.
  size = std::min(size, kBlockSize);
  const std::size_t buffered = std::min(end_ - begin_, size);
  std::memcpy(room, block_.get() + begin_, buffered);
  begin_ += buffered;
  std::size_t delivered = buffered;
  if (delivered < size) delivered += read_bytes(room + delivered, size - delivered);
  if (delivered == 0) at_end_ = exhausted_;
  return delivered;
}

void TextReader::give_back(std::string_view text) {
  // What is still buffered was delivered from the block, which holds the text right
  // before it; otherwise the block is free for the text, whose bytes from the file may
  // hold the Ctrl-Z that ends it.
  if (begin_ < end_) {
    begin_ -= text.size();
    return;
  }
  std::copy(text.begin(), text.end(), block_.get());
  begin_ = 0;
  end_ = text_length(block_.get(), text.size());
}

bool TextReader::rewind() {
  check_interrupt();
  if (!is_open() || !host::rewind_file(handle())) return false;
  start_reading();
  return true;
}

bool TextReader::close() { return !is_open() || close_handle(); }

void TextReader::close_for_ending() { close(); }

// Writing.

TextWriter::TextWriter() : block_(new char[kWriteBlockSize + lent_reach()]) {}

TextWriter::~TextWriter() { close(); }

bool TextWriter::open(std::string_view dos_path) {
  close();
  start_ = WriterStart::kEmptied;
  return open_handle(dos_path, host::Access::kWriteEmptied);
}

WriterOpen TextWriter::open_new(std::string_view dos_path) {
  close();
  start_ = WriterStart::kMade;
  if (open_handle(dos_path, host::Access::kWriteNew)) return WriterOpen::kOpened;
  return host::open_found_file() ? WriterOpen::kExists : WriterOpen::kFailed;
}

WriterOpen TextWriter::open_sparing(std::string_view dos_path, const OpenFile& spared) {
  close();
  // Opened first without emptying it, so that the one open tells whether it is `spared`.
  if (!open_handle(dos_path, host::Access::kWrite)) return WriterOpen::kFailed;
  if (is_same_file(spared)) {
    close_handle();
    return WriterOpen::kSpared;
  }
  start_ = WriterStart::kAsItWas;
  if (!may_block() && size_at_open() > 0) {
    if (!host::empty_file(handle())) {
      close_handle();
      return WriterOpen::kFailed;
    }
    start_ = WriterStart::kEmptied;
  }
  return WriterOpen::kOpened;
}

WriterOpen TextWriter::open_replacing(std::string_view dos_path, const OpenFile& spared) {
  return open_through_host(dos_path, spared, replacement_, host::kNoSet);
}

WriterOpen TextWriter::open_member(std::string_view dos_path, const OpenFile& spared,
                                   host::SetNumber set) {
  // The member's temporary file is the set's to put in place: the writer forgets it.
  host::Replacement member;
  return open_through_host(dos_path, spared, member, set);
}

WriterOpen TextWriter::open_through_host(std::string_view dos_path, const OpenFile& spared,
                                         host::Replacement& replacement, host::SetNumber set) {
  close();
  if (spared.is_same_file(dos_path)) return WriterOpen::kSpared;
  check_interrupt();
  // The temporary file is the ending's to remove once the writer has it.
  const StopsHeld held;
  host::Handle handle = host::kNoHandle;
  host::FileFacts facts;
  const host::ReplacementOpen opened =
      host::open_replacement(dos_path, replacement, handle, facts, set);
  return take_replacement(opened, handle, facts, dos_path, spared);
}

WriterOpen TextWriter::take_replacement(host::ReplacementOpen opened, host::Handle handle,
                                        const host::FileFacts& facts, std::string_view dos_path,
                                        const OpenFile& spared) {
  switch (opened) {
    case host::ReplacementOpen::kOpened:
      adopt_handle(handle, facts);
      start_ = WriterStart::kMade;
      return WriterOpen::kOpened;
    case host::ReplacementOpen::kStream:
      adopt_handle(handle, facts);
      shares_stream_ = true;
      start_ = WriterStart::kAsItWas;
      return WriterOpen::kOpened;
    case host::ReplacementOpen::kInPlace:
      return open_sparing(dos_path, spared);
    case host::ReplacementOpen::kFailed:
      break;
  }
  return WriterOpen::kFailed;
}

bool TextWriter::open_temporary_again(const host::Replacement& replacement) {
  close();
  check_interrupt();
  host::FileFacts facts;
  const host::Handle handle = host::open_temporary(replacement, host::Access::kWriteEmptied, facts);
  if (handle == host::kNoHandle) return false;
  adopt_handle(handle, facts);
  start_ = WriterStart::kEmptied;
  return true;
}

void TextWriter::write_block(const char* data, std::size_t size) {
  if (failed_) return;
  // What the run wrote to the stream before goes out before this.
  if (shares_stream_) flush_output();
  if (!host::write_file(handle(), data, size, may_block())) failed_ = true;
}

bool TextWriter::write(std::string_view text) {
  check_interrupt();
  if (!is_open() || failed_) return false;
  put_with_crs(text, false);
  return !failed_;
}

void TextWriter::put_with_crs(std::string_view text, bool pairs_kept) {
  bool after_cr = false;  // the last byte put was a CR
  while (!text.empty()) {
    // Room for at least one byte and the CR before it.
    if (kWriteBlockSize - used_ < 2) flush();
    const CrCopy copy =
        copy_with_crs(text, block_.get() + used_, kWriteBlockSize - used_, pairs_kept, after_cr);
    used_ += copy.made;
    text.remove_prefix(copy.taken);
    after_cr = copy.after_cr;
  }
}

bool TextWriter::write_line(std::string_view line) {
  const bool ended = line.ends_with('\n');
  const std::size_t size = line.size() - (ended ? 1 : 0);
  // Room for the text and a CR LF; a text longer than a block takes the general way.
  if (size + 2 > kWriteBlockSize) return write(line);
  check_interrupt();
  if (!is_open() || failed_) return false;
  if (kWriteBlockSize - used_ < size + 2) flush();
  std::memcpy(block_.get() + used_, line.data(), size);
  used_ += size;
  if (ended) {
    block_[used_++] = '\r';
    block_[used_++] = '\n';
  }
  return !failed_;
}

bool TextWriter::write_lines(std::string_view text, bool lone_line_feeds) {
  check_interrupt();
  if (!is_open() || failed_) return false;
  if (lone_line_feeds) {
    put_with_crs(text, true);
  } else {
    put(text);
  }
  return !failed_;
}

bool TextWriter::write_whole_lines(std::string_view text, bool stars, std::size_t& taken) {
  check_interrupt();
  taken = 0;
  if (!is_open() || failed_) return false;
  for (;;) {
    const LinesCopy copy = copy_lines_with_crs(text.substr(taken), block_.get() + used_,
                                               kWriteBlockSize - used_, stars);
    used_ += copy.made;
    taken += copy.taken;
    // A line that an empty block cannot hold goes another way.
    if (copy.stopped || (copy.taken == 0 && used_ == 0)) return !failed_;
    if (!flush()) return false;
  }
}

void TextWriter::put(std::string_view text) {
  while (!text.empty()) {
    if (used_ == kWriteBlockSize) flush();
    const std::size_t take = std::min(text.size(), kWriteBlockSize - used_);
    std::memcpy(block_.get() + used_, text.data(), take);
    used_ += take;
    text.remove_prefix(take);
  }
}

std::span<char> TextWriter::lend_room() {
  if (failed_) return {};
  return {block_.get() + used_, kWriteBlockSize + lent_reach() - used_};
}

void TextWriter::commit_room(std::size_t count) {
  used_ += count;
  if (used_ < kWriteBlockSize) return;
  // Whole write blocks keep the writes aligned in the file, which the host's cache takes
  // in larger pieces than writes of any size. What follows the block is less than a block.
  const std::size_t rest = used_ - kWriteBlockSize;
  used_ = kWriteBlockSize;
  flush();
  std::memcpy(block_.get(), block_.get() + kWriteBlockSize, rest);
  used_ = rest;
}

bool TextWriter::flush() {
  // The block counts as written before its write starts: an interrupt during the write
  // ends the run, and the ending's flush must not write the block a second time.
  const std::size_t size = used_;
  used_ = 0;
  if (is_open() && size > 0) write_block(block_.get(), size);
  return !failed_;
}

bool TextWriter::flush_for_reading() {
  if (!flush()) return false;
  if (!is_open() || !replacement_.active()) return true;
  // Closed and opened again, the file stays in the registry of open files.
  if (!close_handle()) return false;
  host::FileFacts facts;
  const host::Handle handle = host::open_temporary(replacement_, host::Access::kWrite, facts);
  if (handle == host::kNoHandle) return false;
  adopt_handle(handle, facts);
  return true;
}

WriterCommit TextWriter::commit(CommitStep* before_rename) {
  if (!is_open()) return WriterCommit::kCommitted;
  if (!replacement_.active()) return close_in_place();
  if (!flush()) return discarded(WriterCommit::kWriteFailed);
  // Standard output goes out first: a run that fails at it replaces nothing.
  if (!flush_output()) return discarded(WriterCommit::kStandardOutputFailed);
  // The rename is the command's last step: a stop that came before it ends the run with
  // the old file as it was; one that comes from here on changes nothing any more.
  check_interrupt();
  ignore_interrupts();
  if (!close_handle()) return discarded(WriterCommit::kWriteFailed);
  if (before_rename != nullptr && !before_rename->take()) {
    return discarded(WriterCommit::kWriteFailed);
  }
  switch (host::commit_replacement(replacement_)) {
    case host::CommitResult::kCommitted:
      break;
    case host::CommitResult::kFailed:
      return discarded(WriterCommit::kWriteFailed);
    case host::CommitResult::kOnlyTemporaryLeft:
      // The old file is gone and the temporary file is the only copy: it stays.
      kept_copy_ = replacement_.temporary;
      replacement_ = {};
      return WriterCommit::kWriteFailed;
  }
  replacement_ = {};
  return WriterCommit::kCommitted;
}

bool TextWriter::close() {
  if (!replacement_.active()) return close_in_place() == WriterCommit::kCommitted;
  discard();
  return true;
}

WriterCommit TextWriter::close_in_place() {
  const bool flushed = flush();
  const bool closed = !is_open() || close_handle();
  failed_ = false;
  shares_stream_ = false;
  return flushed && closed ? WriterCommit::kCommitted : WriterCommit::kWriteFailed;
}

WriterCommit TextWriter::discarded(WriterCommit failure) {
  discard();
  return failure;
}

void TextWriter::discard() {
  // What was written is of no use: it is not flushed, only removed.
  used_ = 0;
  failed_ = false;
  if (is_open()) close_handle();
  host::remove_replacement(replacement_);
  replacement_ = {};
}

void TextWriter::close_for_ending() { close(); }

}  // namespace brivel
