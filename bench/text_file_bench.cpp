// Throughput of the DOS text files, in MB/s of the bytes on disk: TextReader::read_line
// over a whole menu file with LF and with CR LF line ends, TextWriter::write of menu
// lines one at a time, into a file and into /dev/null (the translation alone, without
// the file system's share), and the copies of lines of the build and the split.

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

/// Writes lines of the menu corpus to `path`, one write a line, as many as the corpus
/// holds; the bytes that reach the file (CR LF line ends) count. The lines come from a
/// small pool that stays in the cache, as a line just read does.
void write_line_by_line(benchmark::State& state, const std::string& path) {
  const std::vector<std::string>& lines = menu_lines();
  const std::size_t pool = 1024;
  const std::size_t bytes = menu_file(LineEnd::kCrLf).bytes;
  TextWriter writer;
  for (auto _ : state) {
    if (!writer.open(path)) state.SkipWithError("cannot create the output");
    for (std::size_t i = 0; i < lines.size(); ++i) writer.write(lines[i % pool]);
    if (!writer.close()) state.SkipWithError("cannot write the output");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK_CAPTURE(write_line_by_line, ToFile, scratch_path("written.mnu"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_line_by_line, ToDevNull, std::string("/dev/null"))
    ->Unit(benchmark::kMillisecond);

/// The copy of the build (every line to the end) or of the split (the ordinary lines up to
/// each header, which is then written on its own) over a menu file with line ends `end`,
/// written to /dev/null.
void copy_in_bulk(benchmark::State& state, LineEnd end, CopyUntil until) {
  const CorpusFile& file = menu_file(end);
  TextReader reader;
  TextWriter writer;
  std::string line;
  for (auto _ : state) {
    if (!reader.open(file.path) || !writer.open("/dev/null")) state.SkipWithError("cannot open");
    LineCopy copy(reader, line, until);
    while (copy.copy_to(writer).stop == CopyStop::kHeader) writer.write_line(line);
    reader.close();
    writer.close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.lines));
}
BENCHMARK_CAPTURE(copy_in_bulk, build_LF, LineEnd::kLf, CopyUntil::kEndOfFile)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy_in_bulk, build_CRLF, LineEnd::kCrLf, CopyUntil::kEndOfFile)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy_in_bulk, split_LF, LineEnd::kLf, CopyUntil::kHeader)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy_in_bulk, split_CRLF, LineEnd::kCrLf, CopyUntil::kHeader)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brivel::bench
