// Throughput of the DOS text files, in MB/s of the bytes on disk: TextReader::read_line
// over a whole menu file with LF and with CR LF line ends, and TextWriter::write of the
// lines of a menu file one at a time, into a file and into /dev/null (the translation
// alone, without the file system's share).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corpus.h"
#include "platform/text_file.h"
#include "readers/readers.h"

namespace brivel::bench {
namespace {

void read_whole_file(benchmark::State& state, LineEnd end) {
  const CorpusFile& file = menu_file(end);
  TextReader reader;
  std::string line;
  for (auto _ : state) {
    if (!reader.open(file.path)) state.SkipWithError("cannot open the corpus");
    while (reader.read_line(line, kReadLimit)) benchmark::DoNotOptimize(line.data());
    reader.close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.lines));
}
BENCHMARK_CAPTURE(read_whole_file, LF, LineEnd::kLf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_whole_file, CRLF, LineEnd::kCrLf)->Unit(benchmark::kMillisecond);

/// Writes every line of the menu corpus to `path`, one write a line; the bytes that
/// reach the file (CR LF line ends) count.
void write_line_by_line(benchmark::State& state, const std::string& path) {
  const std::vector<std::string>& lines = menu_lines();
  const std::size_t bytes = menu_file(LineEnd::kCrLf).bytes;
  TextWriter writer;
  for (auto _ : state) {
    if (!writer.open(path)) state.SkipWithError("cannot create the output");
    for (const std::string& line : lines) writer.write(line);
    if (!writer.close()) state.SkipWithError("cannot write the output");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK_CAPTURE(write_line_by_line, ToFile, scratch_path("written.mnu"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_line_by_line, ToDevNull, std::string("/dev/null"))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brivel::bench
