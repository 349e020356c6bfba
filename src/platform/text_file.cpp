// DOS text files over host descriptors, read and written in large blocks, and the
// registry of open files that the ending of a run closes.

#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/host_io.h"
#include "platform/interrupt.h"

namespace brivel {
namespace {

constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

// How many symbolic links a replacement follows before it takes the name as it stands.
constexpr int kLinkLimit = 40;

OpenFile* first_open_file = nullptr;

/// The host path of the directory part of `host`, with its last "/"; empty for none.
std::string directory_of(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

/// The path that `host` finally names through its symbolic links, so that a replacement
/// replaces the file that a link points to and leaves the link as it is.
std::string resolve_links(std::string host) {
  for (int depth = 0; depth < kLinkLimit; ++depth) {
    struct stat status {};
    if (::lstat(host.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t size = ::readlink(host.c_str(), target.data(), target.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= target.size()) break;
    target.resize(static_cast<std::size_t>(size));
    if (target.front() != '/') target.insert(0, directory_of(host));
    host = std::move(target);
  }
  return host;
}

/// The name of the `attempt`th temporary file for `final_path`: beside it, and named
/// after it and the run, so that one left by a killed run tells what it was.
std::string temporary_name(const std::string& final_path, unsigned attempt) {
  return final_path + ".brivel-unfinished-" + std::to_string(::getpid()) + "-" +
         std::to_string(attempt);
}

}  // namespace

// The registry of open files.

OpenFile::~OpenFile() {
  if (is_open()) close_descriptor();
}

bool OpenFile::open_descriptor(std::string_view dos_path, int flags) {
  std::string host;
  return to_host_path(dos_path, host) && open_host_descriptor(host, flags);
}

bool OpenFile::open_host_descriptor(const std::string& host, int flags) {
  check_interrupt();
  // Opening never waits: a FIFO without a writer opens at once, and its reads wait
  // (interruptibly) for data instead.
  const int descriptor = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor < 0) return false;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return false;
  }
  descriptor_ = descriptor;
  may_block_ = !S_ISREG(status.st_mode);
  device_ = status.st_dev;
  inode_ = status.st_ino;
  size_at_open_ = static_cast<std::uint64_t>(status.st_size);
  next_ = first_open_file;
  if (next_ != nullptr) next_->previous_ = this;
  first_open_file = this;
  return true;
}

bool OpenFile::close_descriptor() {
  if (previous_ != nullptr) previous_->next_ = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
  if (first_open_file == this) first_open_file = next_;
  next_ = previous_ = nullptr;
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return ::close(descriptor) == 0;
}

bool OpenFile::is_same_file(std::string_view dos_path) const {
  std::string host;
  struct stat named {};
  return is_open() && to_host_path(dos_path, host) && ::stat(host.c_str(), &named) == 0 &&
         named.st_dev == device_ && named.st_ino == inode_;
}

bool OpenFile::is_same_file(const OpenFile& other) const {
  return is_open() && other.is_open() && device_ == other.device_ && inode_ == other.inode_;
}

void close_all_files() {
  while (first_open_file != nullptr) first_open_file->close_for_ending();
}

// Reading.

TextReader::TextReader() : block_(new char[kBlockSize]) {}

TextReader::~TextReader() { close(); }

bool TextReader::open(std::string_view dos_path) {
  close();
  begin_ = end_ = 0;
  position_ = 0;
  at_end_ = failed_ = exhausted_ = false;
  return open_descriptor(dos_path, O_RDONLY);
}

bool TextReader::fill() {
  if (exhausted_) return false;
  for (;;) {
    check_interrupt();
    if (may_block()) wait_until_ready(descriptor(), false);
    const ssize_t got = ::read(descriptor(), block_.get(), kBlockSize);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) {
      failed_ = true;
      return false;
    }
    position_ += static_cast<std::uint64_t>(got);
    // The end of the file or a Ctrl-Z ends the text: nothing after it is ever read.
    const char* stop = static_cast<const char*>(std::memchr(block_.get(), kCtrlZ, got));
    exhausted_ = got == 0 || stop != nullptr || ends_regular_file(static_cast<std::size_t>(got));
    begin_ = 0;
    end_ = stop ? static_cast<std::size_t>(stop - block_.get()) : static_cast<std::size_t>(got);
    return end_ > 0;
  }
}

bool TextReader::ends_regular_file(std::size_t got) const {
  // A short read that reaches the size of a regular file at its open has read it all: a
  // further read would only confirm the end, at the price of one system call per file.
  return !may_block() && got < kBlockSize && position_ >= size_at_open();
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
  while (!take_piece(line, limit) && line.size() < limit && has_data()) {
  }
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

bool TextReader::rewind() {
  check_interrupt();
  if (!is_open() || ::lseek(descriptor(), 0, SEEK_SET) != 0) return false;
  begin_ = end_ = 0;
  position_ = 0;
  at_end_ = failed_ = exhausted_ = false;
  return true;
}

bool TextReader::close() { return !is_open() || close_descriptor(); }

void TextReader::close_for_ending() { close(); }

// Writing.

TextWriter::TextWriter() : block_(new char[kBlockSize]) {}

TextWriter::~TextWriter() { close(); }

bool TextWriter::open(std::string_view dos_path) {
  close();
  return open_descriptor(dos_path, O_WRONLY | O_CREAT | O_TRUNC);
}

WriterOpen TextWriter::open_sparing(std::string_view dos_path, const OpenFile& spared) {
  close();
  // Opened first without emptying it, so that the one open tells whether it is `spared`.
  if (!open_descriptor(dos_path, O_WRONLY | O_CREAT)) return WriterOpen::kFailed;
  if (is_same_file(spared)) {
    close_descriptor();
    return WriterOpen::kSpared;
  }
  if (!may_block() && size_at_open() > 0 && ::ftruncate(descriptor(), 0) != 0) {
    close_descriptor();
    return WriterOpen::kFailed;
  }
  return WriterOpen::kOpened;
}

WriterOpen TextWriter::open_replacing(std::string_view dos_path, const OpenFile& spared) {
  close();
  if (spared.is_same_file(dos_path)) return WriterOpen::kSpared;
  std::string host;
  // An empty name names no file, here as at an open in place.
  if (!to_host_path(dos_path, host) || host.empty()) return WriterOpen::kFailed;
  struct stat status {};
  const bool exists = ::stat(host.c_str(), &status) == 0;
  // Devices and FIFOs are written as they are; a directory fails at the open.
  if (exists && !S_ISREG(status.st_mode)) return open_sparing(dos_path, spared);
  const int mode = exists ? static_cast<int>(status.st_mode & 07777) : -1;
  if (open_temporary(resolve_links(host), mode)) return WriterOpen::kOpened;
  return open_sparing(dos_path, spared);
}

bool TextWriter::open_temporary(const std::string& final_path, int mode) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporary_name(final_path, attempt);
    if (open_host_descriptor(temporary, O_WRONLY | O_CREAT | O_EXCL)) {
      temporary_path_ = temporary;
      final_path_ = final_path;
      if (mode >= 0) ::fchmod(descriptor(), static_cast<mode_t>(mode));
      return true;
    }
    // Any failure but a name taken means that no new file can be made there.
    if (errno != EEXIST) return false;
  }
  return false;
}

void TextWriter::write_block(const char* data, std::size_t size) {
  if (!failed_ && !write_fully(descriptor(), data, size, may_block())) failed_ = true;
}

bool TextWriter::write(std::string_view text) {
  check_interrupt();
  if (!is_open() || failed_) return false;
  while (!text.empty()) {
    // Room for the longest run that fits, plus the CR of its line end.
    if (kBlockSize - used_ < 2) flush();
    const std::size_t room = kBlockSize - used_ - 1;
    const std::size_t take = std::min(text.size(), room);
    const void* lf = std::memchr(text.data(), '\n', take);
    const std::size_t run = lf ? static_cast<const char*>(lf) - text.data() : take;
    std::memcpy(block_.get() + used_, text.data(), run);
    used_ += run;
    text.remove_prefix(run);
    if (lf != nullptr) {
      block_[used_++] = '\r';
      block_[used_++] = '\n';
      text.remove_prefix(1);
    }
  }
  return !failed_;
}

bool TextWriter::write_line(std::string_view line) {
  const bool ended = line.ends_with('\n');
  const std::size_t size = line.size() - (ended ? 1 : 0);
  // Room for the text and a CR LF; a text longer than a block takes the general way.
  if (size + 2 > kBlockSize) return write(line);
  check_interrupt();
  if (!is_open() || failed_) return false;
  if (kBlockSize - used_ < size + 2) flush();
  std::memcpy(block_.get() + used_, line.data(), size);
  used_ += size;
  if (ended) {
    block_[used_++] = '\r';
    block_[used_++] = '\n';
  }
  return !failed_;
}

bool TextWriter::write_lines(std::string_view text, bool dos_line_ends) {
  if (!dos_line_ends) return write(text);
  check_interrupt();
  if (!is_open() || failed_) return false;
  // Lines in DOS form already: copied as they are.
  while (!text.empty()) {
    if (used_ == kBlockSize) flush();
    const std::size_t take = std::min(text.size(), kBlockSize - used_);
    std::memcpy(block_.get() + used_, text.data(), take);
    used_ += take;
    text.remove_prefix(take);
  }
  return !failed_;
}

bool TextWriter::flush() {
  // The block counts as written before its write starts: an interrupt during the write
  // ends the run, and the ending's flush must not write the block a second time.
  const std::size_t size = used_;
  used_ = 0;
  if (is_open() && size > 0) write_block(block_.get(), size);
  return !failed_;
}

bool TextWriter::commit() {
  if (!is_open()) return true;
  const bool flushed = flush();
  const bool closed = close_descriptor();
  failed_ = false;
  const std::string temporary = std::move(temporary_path_);
  temporary_path_.clear();
  if (temporary.empty()) return flushed && closed;
  if (flushed && closed && ::rename(temporary.c_str(), final_path_.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

bool TextWriter::close() {
  if (temporary_path_.empty()) return commit();
  discard();
  return true;
}

void TextWriter::discard() {
  // What was written is of no use: it is not flushed, only removed.
  used_ = 0;
  failed_ = false;
  if (is_open()) close_descriptor();
  ::unlink(temporary_path_.c_str());
  temporary_path_.clear();
}

void TextWriter::close_for_ending() { close(); }

}  // namespace brivel
