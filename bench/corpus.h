// The data of the micro-benchmarks: menu files and structure files of a few MiB, made
// from a fixed seed and written once into a scratch directory that goes away at exit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brivel::bench {

/// How the lines of a corpus file end on disk.
enum class LineEnd { kLf, kCrLf };

/// A corpus written to disk: its path and what it holds.
struct CorpusFile {
  std::string path;
  std::size_t bytes = 0;
  std::size_t lines = 0;
};

/// A menu file of item lines (20 to 120 characters), submenu headers and main menu
/// headers, with lines ending as `end` says. Made on first use.
const CorpusFile& menu_file(LineEnd end);

/// A structure file as generation writes it: comments, header lines and name lines.
const CorpusFile& structure_file();

/// The lines of the LF menu file, each with its line feed, as a text file reads them.
const std::vector<std::string>& menu_lines();

/// A path in the scratch directory for a file that a benchmark writes.
std::string scratch_path(const std::string& name);

}  // namespace brivel::bench
