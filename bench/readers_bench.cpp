// Lines per second of the three readers over whole files: read_menu_line and
// read_raw_line over a menu file with CR LF line ends, read_structure_line over a
// structure file as generation writes it.

#include <benchmark/benchmark.h>

#include <string>

#include "corpus.h"
#include "platform/text_file.h"
#include "readers/readers.h"

namespace brivel::bench {
namespace {

using Reader = ReaderResult (*)(TextReader&, std::string&);

/// Calls `reader` over `file` until the end (or a failure); the lines handed over count.
void read_with(benchmark::State& state, Reader reader, const CorpusFile& file) {
  TextReader text;
  std::string line;
  std::size_t handed_over = 0;
  for (auto _ : state) {
    if (!text.open(file.path)) state.SkipWithError("cannot open the corpus");
    while (reader(text, line) > kEndOfFile) ++handed_over;
    text.close();
  }
  state.SetItemsProcessed(static_cast<int64_t>(handed_over));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}

void menu_reader(benchmark::State& state) {
  read_with(state, read_menu_line, menu_file(LineEnd::kCrLf));
}
void raw_reader(benchmark::State& state) {
  read_with(state, read_raw_line, menu_file(LineEnd::kCrLf));
}
void structure_reader(benchmark::State& state) {
  read_with(state, read_structure_line, structure_file());
}
BENCHMARK(menu_reader)->Unit(benchmark::kMillisecond);
BENCHMARK(raw_reader)->Unit(benchmark::kMillisecond);
BENCHMARK(structure_reader)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brivel::bench
