// The floor of a build: makes exactly the file that a build makes, from a plan made
// beforehand, parsing nothing of the pieces. The plan holds one line a step: "=TEXT"
// writes the header line TEXT with CR LF, any other line is the path of a piece, copied
// whole. The way of the copy is the first argument:
//   read  one open, one read into a 1 MiB buffer (a short count is the end of the piece)
//         and one close a piece; the buffer is written when it is full;
//   copy  the kernel's own copy: one copy_file_range() a piece (a short count is the
//         end), the header lines before it written at once.
//
// Usage: build_floor read|copy PLAN OUTPUT
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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
  /// Reads the piece `in` into the buffer, writing it out each time it is full.
  bool read_piece(int in) {
    for (;;) {
      const std::size_t room = kBufferSize - used_;
      const ssize_t got = ::read(in, buffer_.get() + used_, room);
      if (got < 0) return false;
      used_ += static_cast<std::size_t>(got);
      if (static_cast<std::size_t>(got) < room) return true;
      if (!flush()) return false;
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

int main(int argc, char** argv) {
  const bool copy = argc == 4 && std::strcmp(argv[1], "copy") == 0;
  if (argc != 4 || (!copy && std::strcmp(argv[1], "read") != 0)) {
    std::fputs("usage: build_floor read|copy PLAN OUTPUT\n", stderr);
    return 2;
  }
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
    const int in = ::open(step, O_RDONLY);
    if (in < 0) return fail(step);
    if (!(copy ? output.copy_piece(in) : output.read_piece(in))) return fail(step);
    if (::close(in) != 0) return fail("close");
  }
  if (!output.flush() || ::close(file) != 0) return fail("write");
  return 0;
}
