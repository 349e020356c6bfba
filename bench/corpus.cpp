// Makes the corpora of the micro-benchmarks. The lines come from a fixed-seed engine, so
// every run measures the same bytes; the files live in one scratch directory below the
// host's temporary directory, removed when the program ends.

#include "corpus.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>

namespace brivel::bench {
namespace {

namespace fs = std::filesystem;

/// The size of each corpus file, about.
constexpr std::size_t kCorpusBytes = 16 * 1024 * 1024;

/// The scratch directory, made on first use and removed at exit.
class Scratch {
 public:
  Scratch() {
    std::random_device seed;
    path_ = fs::temp_directory_path() / ("brivel-micro-" + std::to_string(seed()));
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

/// Draws the lines of the corpora from a fixed seed.
class LineSource {
 public:
  /// A number from `low` to `high`, both included.
  std::size_t between(std::size_t low, std::size_t high) {
    return low + static_cast<std::size_t>(engine_() % (high - low + 1));
  }

  /// An item line of 20 to 120 characters: words of letters with blanks between.
  std::string item() {
    std::string line(between(20, 120), ' ');
    for (std::size_t i = 0; i < line.size(); i += between(3, 9)) {
      const std::size_t word_end = std::min(line.size(), i + between(2, 8));
      for (std::size_t j = i; j < word_end; ++j) line[j] = static_cast<char>('a' + engine_() % 26);
    }
    line.back() = '.';
    return line;
  }

  /// A header of `stars` asterisks with a unique name and a title.
  std::string header(std::string_view stars) {
    ++names_;
    return std::string(stars) + name() + " Title of the menu";
  }

  /// The file name of the last header, as generation would name its file.
  std::string last_file_name() const { return name() + ".mnu"; }

 private:
  /// The name of the last header.
  std::string name() const {
    // Appended rather than added to a literal, which GCC 12 misreads as an overlap.
    std::string text(1, 'N');
    text += std::to_string(names_);
    return text;
  }

  std::mt19937_64 engine_{20240601};
  std::size_t names_ = 0;
};

/// The lines of a menu file, without line ends: a main menu every 20 submenus, each
/// submenu with 4 to 60 items and a blank line now and then.
std::vector<std::string> make_menu_lines() {
  LineSource source;
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  for (std::size_t menus = 0; bytes < kCorpusBytes; ++menus) {
    lines.push_back(source.header(menus % 20 == 0 ? "***" : "**"));
    for (std::size_t items = source.between(4, 60); items > 0; --items) {
      lines.push_back(source.between(0, 19) == 0 ? "" : source.item());
      bytes += lines.back().size() + 1;
    }
  }
  return lines;
}

/// The lines of a structure file that generation writes with option i.
std::vector<std::string> make_structure_lines() {
  LineSource source;
  std::vector<std::string> lines = {"; Header file - MENU.mnh", "    MENU.mnh"};
  std::size_t bytes = 0;
  for (std::size_t menus = 0; bytes < kCorpusBytes; ++menus) {
    const bool main_menu = menus % 20 == 0;
    const std::string header = source.header(main_menu ? "***" : "**");
    lines.push_back(main_menu ? header : ";  " + header);
    lines.push_back("    " + source.last_file_name());
    bytes += lines[lines.size() - 2].size() + lines.back().size() + 2;
  }
  return lines;
}

/// Writes `lines` to `name` in the scratch directory, each ended as `end` says.
CorpusFile write_corpus(const std::string& name, const std::vector<std::string>& lines,
                        LineEnd end) {
  CorpusFile file{scratch_path(name), 0, lines.size()};
  std::ofstream out(file.path, std::ios::binary);
  const std::string_view line_end = end == LineEnd::kCrLf ? "\r\n" : "\n";
  for (const std::string& line : lines) {
    out << line << line_end;
    file.bytes += line.size() + line_end.size();
  }
  return file;
}

const std::vector<std::string>& menu_lines_without_ends() {
  static const std::vector<std::string> lines = make_menu_lines();
  return lines;
}

}  // namespace

std::string scratch_path(const std::string& name) {
  static const Scratch scratch;
  return (scratch.path() / name).string();
}

const CorpusFile& menu_file(LineEnd end) {
  static const CorpusFile lf = write_corpus("menu-lf.mnu", menu_lines_without_ends(), LineEnd::kLf);
  static const CorpusFile crlf =
      write_corpus("menu-crlf.mnu", menu_lines_without_ends(), LineEnd::kCrLf);
  return end == LineEnd::kLf ? lf : crlf;
}

const CorpusFile& structure_file() {
  static const CorpusFile file = write_corpus("menu.str", make_structure_lines(), LineEnd::kCrLf);
  return file;
}

const std::vector<std::string>& menu_lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> ended = menu_lines_without_ends();
    for (std::string& line : ended) line.push_back('\n');
    return ended;
  }();
  return lines;
}

}  // namespace brivel::bench
