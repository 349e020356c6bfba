// Fuzzes the three readers. The input bytes are a file on disk; each reader reads it to
// the end on its own, and one more pass changes reader at every call (the readers keep
// no state between calls). Every call must give what the text model predicts: the same
// result and the same line buffer, so that no call reads past its budget of 49 lines
// and no byte is lost, moved or invented. The plainer promises are checked on their own
// as well: results only -1 to -4 or a length of 1 to 511, the header prefixes, and the
// raw pieces joined giving back the translated text. Last, the raw and the menu reader
// read as the build and the split copy a file, with whole lines in bulk where they need
// no change, and LineCopy copies the file as both commands do.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "readers/readers.h"
#include "text_model.h"

namespace {

using brivel::model::Rule;
using brivel::model::Stream;

/// The scratch file that holds the input, one per fuzzing process.
std::string scratch_path;

void fail(const char* what) {
  std::fprintf(stderr, "readers_fuzz: %s\n", what);
  std::abort();
}

void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

void write_scratch_file(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(scratch_path.c_str(), "wb");
  require(file != nullptr, "cannot create the scratch file");
  require(std::fwrite(data, 1, size, file) == size, "cannot write the scratch file");
  require(std::fclose(file) == 0, "cannot close the scratch file");
}

/// A reader of the product and the rule that models it.
struct Reader {
  brivel::ReaderResult (*read)(brivel::TextReader&, std::string&);
  Rule rule;
  bool tells_headers;
};

constexpr Reader kReaders[] = {
    {brivel::read_structure_line, brivel::model::structure_rule, true},
    {brivel::read_menu_line, brivel::model::menu_rule, true},
    {brivel::read_raw_line, brivel::model::raw_rule, false},
};

/// The promises that hold for any result, whatever the model says.
void check_result(const Reader& reader, int result, const std::string& line) {
  if (result < 0) {
    require(result >= -4, "a result below -4");
    require(reader.tells_headers || result <= -3, "the raw reader told a header");
    if (result == -1) require(line.starts_with("***"), "a main menu header without ***");
    if (result == -2) {
      require(line.starts_with("**") && !line.starts_with("***"), "a bad submenu header");
    }
    return;
  }
  require(result >= 1 && result <= 511, "a length outside 1 to 511");
  require(static_cast<std::size_t>(result) == line.size(), "a length that is not the line's");
  require(!line.starts_with("**") || !reader.tells_headers, "a header handed over as a line");
  if (reader.rule == brivel::model::structure_rule) {
    require(line.find_first_of(" \t") == std::string::npos, "a blank in a first word");
    require(!line.ends_with('\n'), "a line feed left on a first word");
  }
}

/// Reads the whole file, choosing the reader of each call with `choose`; every call must
/// match the model. Returns the lines that the raw reader handed over, joined.
template <typename Choose>
std::string read_through(const std::uint8_t* data, std::size_t size, Choose choose) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Stream model(bytes);
  brivel::TextReader file;
  require(file.open(scratch_path), "cannot open the scratch file");
  std::string line;
  std::string raw_text;
  // Each call takes at least one piece unless it ends the file: this bounds the loop.
  const std::size_t most_calls = model.piece_count() + 2;
  for (std::size_t call = 0;; ++call) {
    require(call < most_calls, "more calls than pieces: a reader does not advance");
    const Reader& reader = kReaders[choose(call)];
    const int result = reader.read(file, line);
    const int expected = model.call(reader.rule);
    check_result(reader, result, line);
    require(result == expected, "a result other than the model's");
    require(line == model.line(), "a line other than the model's");
    if (result > 0 && reader.rule == brivel::model::raw_rule) raw_text += line;
    if (result == brivel::kEndOfFile) break;
  }
  require(file.close(), "cannot close the scratch file");
  return raw_text;
}

/// True when `lines` are whole lines and, with `lone_line_feeds` cleared, each ends with
/// CR LF.
bool whole_lines(const brivel::RawLines& lines) {
  for (std::size_t lf = lines.text.find('\n'); lf != std::string_view::npos;
       lf = lines.text.find('\n', lf + 1)) {
    if (!lines.lone_line_feeds && (lf == 0 || lines.text[lf - 1] != '\r')) return false;
  }
  return lines.text.ends_with('\n');
}

/// A reader of whole lines in bulk, the reader of single lines that it stands for and the
/// rule that models that one.
struct BulkReader {
  brivel::RawLines (*bulk)(brivel::TextReader&, std::string&);
  brivel::ReaderResult (*single)(brivel::TextReader&, std::string&);
  Rule rule;
};

constexpr BulkReader kBulkReaders[] = {
    {brivel::read_raw_lines, brivel::read_raw_line, brivel::model::raw_rule},
    {brivel::read_menu_lines, brivel::read_menu_line, brivel::model::menu_rule},
};

/// Reads the whole file as the build and the split copy one: where a line begins, the
/// lines that come in bulk, otherwise single lines. A bulk run must be whole lines that
/// are the model's next pieces, none a header, with the line buffer the last of them;
/// every other call must match the model.
void read_in_bulk(const BulkReader& reader, const std::uint8_t* data, std::size_t size) {
  Stream model(std::string_view(reinterpret_cast<const char*>(data), size));
  brivel::TextReader file;
  require(file.open(scratch_path), "cannot open the scratch file");
  std::string line;
  bool at_line_start = true;
  // Each turn takes at least one piece unless it ends the file: this bounds the loop.
  for (std::size_t turn = 0;; ++turn) {
    require(turn < model.piece_count() + 2, "more turns than pieces: a read does not advance");
    const brivel::RawLines lines = at_line_start ? reader.bulk(file, line) : brivel::RawLines{};
    if (!lines.text.empty()) {
      require(whole_lines(lines), "a bulk run of no whole lines, or a lone LF unannounced");
      require(model.take_text(brivel::model::translated(lines.text), reader.rule),
              "a bulk run other than the model's pieces");
      require(line == model.line(), "a line after a bulk run other than the model's");
      continue;
    }
    const int result = reader.single(file, line);
    require(result == model.call(reader.rule), "a result other than the model's");
    require(line == model.line(), "a line other than the model's");
    if (result == brivel::kEndOfFile) break;
    at_line_start = result != brivel::kReadFailure && line.ends_with('\n');
  }
  require(file.close(), "cannot close the scratch file");
}

/// The translated text without the pieces that read as empty (NUL first in a line).
std::string text_without_empty_pieces(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  for (const auto& piece : brivel::model::pieces_of(brivel::model::translated(bytes))) {
    if (!piece.reads_as_empty()) text += piece.text;
  }
  return text;
}

/// The bytes of the file at `path`.
std::string file_bytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  require(file != nullptr, "cannot open the copy");
  std::string bytes;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    bytes.append(block, got);
  }
  require(std::fclose(file) == 0, "cannot close the copy");
  return bytes;
}

/// Copies the scratch file to `copy_path` line by line through `single`, as the copy
/// stands for; returns whether it read to the end (not to a read failure).
bool copy_line_by_line(brivel::ReaderResult (*single)(brivel::TextReader&, std::string&),
                       const std::string& copy_path) {
  brivel::TextReader file;
  brivel::TextWriter output;
  require(file.open(scratch_path) && output.open(copy_path), "cannot open the copy's files");
  std::string line;
  brivel::ReaderResult result;
  while ((result = single(file, line)) != brivel::kEndOfFile && result != brivel::kReadFailure) {
    output.write_line(line);
  }
  require(file.close() && output.close(), "cannot close the copy's files");
  return result == brivel::kEndOfFile;
}

/// Copies the file with LineCopy as the build copies a source (to the end) and as the
/// split does (up to each header, which is then written on its own): either way the copy
/// must stop as the reader of single lines does and hold the bytes it writes.
void copy_with_line_copy() {
  const std::string copy_path = scratch_path + ".copy";
  const std::string reference_path = scratch_path + ".reference";
  for (const brivel::CopyUntil until :
       {brivel::CopyUntil::kEndOfFile, brivel::CopyUntil::kHeader}) {
    const bool to_the_end = copy_line_by_line(
        until == brivel::CopyUntil::kHeader ? brivel::read_menu_line : brivel::read_raw_line,
        reference_path);
    brivel::TextReader file;
    brivel::TextWriter output;
    require(file.open(scratch_path) && output.open(copy_path), "cannot open the copy's files");
    std::string line;
    brivel::LineCopy copy(file, line, until);
    brivel::CopyEnd end;
    while ((end = copy.copy_to(output)).stop == brivel::CopyStop::kHeader) output.write_line(line);
    require(file.close() && output.close(), "cannot close the copy's files");
    require((end.stop == brivel::CopyStop::kEndOfFile) == to_the_end,
            "a copy that stopped other than line by line");
    require(file_bytes(copy_path) == file_bytes(reference_path), "a copy other than line by line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string directory =
      std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/readers_fuzz.XXXXXX";
  if (mkdtemp(directory.data()) == nullptr) fail("cannot make a scratch directory");
  scratch_path = directory + "/input.mnu";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_scratch_file(data, size);
  for (std::size_t which = 0; which < 3; ++which) {
    const std::string raw = read_through(data, size, [which](std::size_t) { return which; });
    if (which == 2) {
      require(raw == text_without_empty_pieces(data, size), "raw pieces lost or moved a byte");
      const std::string_view bytes(reinterpret_cast<const char*>(data), size);
      const std::string text = brivel::model::translated(bytes);
      if (text.find('\0') == std::string::npos) require(raw == text, "raw pieces differ");
    }
  }
  // The readers keep no state of their own: changing reader at every call changes nothing.
  read_through(data, size, [](std::size_t call) { return (call * 7 + call / 3) % 3; });
  for (const BulkReader& reader : kBulkReaders) read_in_bulk(reader, data, size);
  copy_with_line_copy();
  return 0;
}
