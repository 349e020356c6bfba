// The floor of a split: makes exactly the files that a split makes, and nothing else,
// parsing nothing of the menu file. The plan, made beforehand, lists the files in the
// order that the split makes them, one line "SIZE NAME" each; the data file holds their
// bytes one file after another. Each file costs one open and one close, and its bytes
// come from the data file in one of two ways, the first argument:
//   map   the data file is mapped once, its pages read in at the mapping; one write a
//         file;
//   read  the data file is read block by block, as a program that looks at every byte
//         must read it when it may not map it, in blocks of the size a careful reader
//         chooses on this host (128 KiB, as cat reads); each file is written from the
//         blocks that hold it.
//
// Usage: split_floor map|read PLAN DATA DIRECTORY
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kBlockSize = std::size_t{128} * 1024;

int fail(const char* what) {
  std::perror(what);
  return 1;
}

/// The bytes of the data file, one file's worth after another.
class Data {
 public:
  virtual ~Data() = default;
  /// Writes the next `length` bytes to `file`; false on a failure.
  virtual bool write_next(int file, std::size_t length) = 0;
};

/// The data file mapped whole.
class MappedData final : public Data {
 public:
  explicit MappedData(const char* bytes) : next_(bytes) {}
  bool write_next(int file, std::size_t length) override {
    const bool written = ::write(file, next_, length) == static_cast<ssize_t>(length);
    next_ += length;
    return written;
  }

 private:
  const char* next_;
};

/// The data file read block by block.
class ReadData final : public Data {
 public:
  explicit ReadData(int data) : data_(data), block_(new char[kBlockSize]) {}
  bool write_next(int file, std::size_t length) override {
    while (length > 0) {
      if (begin_ == end_ && !fill()) return false;
      const std::size_t take = std::min(length, end_ - begin_);
      if (::write(file, block_.get() + begin_, take) != static_cast<ssize_t>(take)) return false;
      begin_ += take;
      length -= take;
    }
    return true;
  }

 private:
  bool fill() {
    const ssize_t got = ::read(data_, block_.get(), kBlockSize);
    begin_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return got > 0;
  }

  int data_;
  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

std::unique_ptr<Data> open_data(bool mapped, int data) {
  if (!mapped) return std::make_unique<ReadData>(data);
  struct stat status {};
  if (::fstat(data, &status) != 0) return nullptr;
  const auto size = static_cast<std::size_t>(status.st_size);
  void* map =
      size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, data, 0);
  if (map == MAP_FAILED) return nullptr;
  return std::make_unique<MappedData>(static_cast<const char*>(map));
}

}  // namespace

int main(int argc, char** argv) {
  const bool mapped = argc == 5 && std::strcmp(argv[1], "map") == 0;
  if (argc != 5 || (!mapped && std::strcmp(argv[1], "read") != 0)) {
    std::fputs("usage: split_floor map|read PLAN DATA DIRECTORY\n", stderr);
    return 2;
  }
  std::FILE* plan = std::fopen(argv[2], "r");
  const int data_file = ::open(argv[3], O_RDONLY);
  if (plan == nullptr || data_file < 0) return fail("split_floor");
  const std::unique_ptr<Data> data = open_data(mapped, data_file);
  if (data == nullptr) return fail("mmap");
  const std::string directory = std::string(argv[4]) + "/";
  unsigned long long length = 0;
  char name[256];
  while (std::fscanf(plan, "%llu %255s", &length, name) == 2) {
    const std::string path = directory + name;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0) return fail(path.c_str());
    if (!data->write_next(file, length)) return fail("write");
    if (::close(file) != 0) return fail("close");
  }
  return 0;
}
