// The floor of a split: makes exactly the files that a split makes, and nothing else,
// parsing nothing of the menu file. The plan, made beforehand, lists the files in the
// order that the split makes them, one line "SIZE NAME" each; the data file holds their
// bytes one file after another. The data file is mapped once, its pages read in at the
// mapping; each file then costs one open, one write and one close.
//
// Usage: split_floor PLAN DATA DIRECTORY
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

int fail(const char* what) {
  std::perror(what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: split_floor PLAN DATA DIRECTORY\n", stderr);
    return 2;
  }
  std::FILE* plan = std::fopen(argv[1], "r");
  const int data = ::open(argv[2], O_RDONLY);
  struct stat status {};
  if (plan == nullptr || data < 0 || ::fstat(data, &status) != 0) return fail("split_floor");
  const auto size = static_cast<std::size_t>(status.st_size);
  void* map =
      size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, data, 0);
  if (map == MAP_FAILED) return fail("mmap");
  const char* next = static_cast<const char*>(map);
  const std::string directory = std::string(argv[3]) + "/";
  unsigned long long length = 0;
  char name[256];
  while (std::fscanf(plan, "%llu %255s", &length, name) == 2) {
    const std::string path = directory + name;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0) return fail(path.c_str());
    if (::write(file, next, length) != static_cast<ssize_t>(length)) return fail("write");
    if (::close(file) != 0) return fail("close");
    next += length;
  }
  return 0;
}
