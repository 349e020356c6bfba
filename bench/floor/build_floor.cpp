// The floor of a build: makes exactly the file that a build makes, from a plan made
// beforehand, parsing nothing of the pieces. The plan holds one line a step: "=TEXT"
// writes the header line TEXT with CR LF, any other line is the path of a piece, copied
// whole. The way of the copy is the first argument:
//   read     one open, one read into a 1 MiB buffer (a short count is the end of the
//            piece) and one close a piece; the buffer is written when it is full;
//   checked  as read, with the two calls a piece that a build which may not trust a
//            file's size needs: the facts of the open file (fstat, for its identity and
//            its size at the open), and reads until one delivers nothing, the end of a
//            file that may grow; opened as brivel opens, without waiting;
//   copy     the kernel's own copy: one copy_file_range() a piece (a short count is the
//            end), the header lines before it written at once.
//
// Usage: build_floor read|checked|copy PLAN OUTPUT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// More than any piece holds: one call copies a piece whole.
constexpr std::size_t kCopyRequest = std::size_t{1} << 30;

int fail(const char* what) {
  std::perror(what);
  return 1;
}

class Output {
 public:
  explicit Output(int file) : file_(file), buffer_(new char[kBufferSize]) {}

  bool flush() {
    const bool written = used_ == 0 || ::write(file_, buffer_.get(), used_) == ssize_t(used_);
    used_ = 0;
    return written;
  }
  bool add_text(const std::string& text) {
    if (kBufferSize - used_ < text.size() && !flush()) return false;
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
    return true;
  }
  /// Reads the piece `in` into the buffer, writing it out each time it is full; with
  /// `to_nothing`, until a read delivers nothing, else until a short count.
  bool read_piece(int in, bool to_nothing) {
    for (;;) {
      const std::size_t room = kBufferSize - used_;
      const ssize_t got = ::read(in, buffer_.get() + used_, room);
      if (got < 0) return false;
      used_ += static_cast<std::size_t>(got);
      if (got == 0 || (!to_nothing && static_cast<std::size_t>(got) < room)) return true;
      if (used_ == kBufferSize && !flush()) return false;
    }
  }
  /// Copies the piece `in` by the kernel, after what is buffered.
  bool copy_piece(int in) {
    if (!flush()) return false;
    for (;;) {
      const ssize_t got = ::copy_file_range(in, nullptr, file_, nullptr, kCopyRequest, 0);
      if (got < 0) return false;
      if (static_cast<std::size_t>(got) < kCopyRequest) return true;
    }
  }

 private:
  int file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace

enum class Way { kRead, kChecked, kCopy };

/// Opens the piece `path` as `way` wants it; -1 on a failure.
int open_piece(const char* path, Way way) {
  if (way != Way::kChecked) return ::open(path, O_RDONLY);
  const int in = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat status {};
  if (in >= 0 && ::fstat(in, &status) != 0) {
    ::close(in);
    return -1;
  }
  return in;
}

int main(int argc, char** argv) {
  // In the order of Way.
  const char* const ways[] = {"read", "checked", "copy"};
  std::size_t chosen = 0;
  while (argc == 4 && chosen < std::size(ways) && std::strcmp(argv[1], ways[chosen]) != 0) {
    ++chosen;
  }
  if (argc != 4 || chosen == std::size(ways)) {
    std::fputs("usage: build_floor read|checked|copy PLAN OUTPUT\n", stderr);
    return 2;
  }
  const auto way = static_cast<Way>(chosen);
  std::FILE* plan = std::fopen(argv[2], "r");
  const int file = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (plan == nullptr || file < 0) return fail("build_floor");
  Output output(file);
  char step[1024];
  while (std::fgets(step, sizeof step, plan) != nullptr) {
    step[std::strcspn(step, "\n")] = '\0';
    if (step[0] == '=') {
      if (!output.add_text(std::string(step + 1) + "\r\n")) return fail("write");
      continue;
    }
    const int in = open_piece(step, way);
    if (in < 0) return fail(step);
    const bool copied =
        way == Way::kCopy ? output.copy_piece(in) : output.read_piece(in, way == Way::kChecked);
    if (!copied) return fail(step);
    if (::close(in) != 0) return fail("close");
  }
  if (!output.flush() || ::close(file) != 0) return fail("write");
  return 0;
}
