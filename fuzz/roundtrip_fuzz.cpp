// Fuzzes the round trip: a menu file split into OUT (-gso, or -gmo, -gsio, -gmio) and
// built again (-bmo NEW.MNU -f OUT\<name>.str -d OUT), with standard input at its end.
// The first input byte picks the letters and where the menu file lies; the rest is the
// menu file. Both commands run in this process, so the fuzzer sees their coverage: the
// ending of a run (end_process) is replaced here by one that closes every file as the
// real one does and then throws back to this harness, which stands in for the exit.
// Every run must give what the model of the two commands predicts: the status, every
// file on disk byte for byte, nothing outside the scratch directory, and a run ended by
// the dialogue (a name it would have to ask about) ends with -901 and its message.
// Known shortfalls of a faithful round trip are counted and written out (see
// ROUNDTRIP_FAULTS below), not failed on: they are the rules of the commands themselves.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "generate/generate.h"
#include "menu_build/build.h"
#include "platform/console_io.h"
#include "platform/paths.h"
#include "platform/process_end.h"
#include "platform/text_file.h"
#include "roundtrip_model.h"

namespace fs = std::filesystem;

namespace {

/// The ending of a run, carried back to the harness.
struct RunEnded {
  brivel::Status status;
};

/// The harness's own places: the real standard error, and the directories of one
/// fuzzing process (the root holds nothing but the scratch directory of the input).
struct Places {
  int error = 2;
  int null = -1;
  fs::path root;
  fs::path scratch;
  fs::path captured;
  fs::path start;  // the working directory of the fuzzer, given back after each input
};
Places places;

[[noreturn]] void fail(const std::string& what) {
  const std::string text = "roundtrip_fuzz: " + what + "\n";
  (void)!::write(places.error, text.data(), text.size());
  std::abort();
}

void require(bool holds, const std::string& what) {
  if (!holds) fail(what);
}

/// `bytes` shown with C escapes, for the reports of a finding.
std::string escaped(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    char code[8];
    std::snprintf(code, sizeof code, c >= 32 && c < 127 && c != '\\' ? "%c" : "\\x%02x", c);
    text += code;
  }
  return text;
}

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_whole(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  require(out.good(), "cannot write " + path.string());
}

/// Every file below `top`, relative path -> bytes; false if a directory or anything else
/// but OUT and regular files stands there.
std::map<std::string, std::string> files_below(const fs::path& top) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    const std::string name = fs::relative(entry.path(), top).string();
    if (entry.is_directory() && name == "OUT") continue;
    require(entry.is_regular_file() && !entry.is_symlink(), "unexpected entry " + name);
    found[name] = read_whole(entry.path());
  }
  return found;
}

/// The variants that the first byte picks.
brivel::model::SplitRequest request_of(std::uint8_t choice) {
  static constexpr const char* kMenuNames[] = {"MENU.TXT", "OUT\\X.mnu", "OUT/MENU.str",
                                               "OUT\\MENU.mnh"};
  brivel::model::SplitRequest request;
  request.main_menus = (choice & 1) != 0;
  request.include = (choice & 2) != 0;
  // Mostly the menu file beside OUT; now and then inside it, where a piece may be it.
  request.menu_name = (choice & 0x1c) == 0x1c ? kMenuNames[1 + (choice >> 5) % 3] : kMenuNames[0];
  return request;
}

/// Runs `command` with standard output discarded and standard error captured; returns
/// its status, the one it returned or the one its ending carried.
template <typename Command>
int run_captured(Command command, std::string& errors) {
  const int saved_output = ::dup(1);
  const int saved_error = ::dup(2);
  const int capture = ::open(places.captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  require(saved_output >= 0 && saved_error >= 0 && capture >= 0, "cannot redirect");
  ::dup2(places.null, 1);
  ::dup2(capture, 2);
  int status;
  try {
    status = command();
  } catch (const RunEnded& ended) {
    status = ended.status;
  }
  brivel::flush_output();
  ::dup2(saved_output, 1);
  ::dup2(saved_error, 2);
  ::close(saved_output);
  ::close(saved_error);
  ::close(capture);
  errors = read_whole(places.captured);
  return status;
}

/// A fresh scratch directory holding the menu file and an empty OUT, as the working
/// directory. Each input is a run of its own: what the last one knew of its directories
/// is forgotten, for a new directory may come back under an old one's inode.
void prepare_scratch(const brivel::model::SplitRequest& request, std::string_view menu) {
  fs::current_path(places.root);
  fs::remove_all(places.scratch);
  fs::create_directories(places.scratch / "OUT");
  fs::current_path(places.scratch);
  write_whole(brivel::model::host_of(request.menu_name), menu);
  brivel::forget_directories();
}

void check_ending(int status, const std::string& errors) {
  if (status != brivel::model::kTerminated) return;
  require(errors.ends_with("\n\nbrivel: Program terminated; Invalid character entered.\n"),
          "-901 without its message: " + errors);
}

/// The files on disk must be the menu file and the model's files, each byte for byte: the
/// split's only when it succeeded (a failed split removes what it made), the built menu
/// file `built` only when the build did.
void check_files(const brivel::model::SplitRequest& request, std::string_view menu,
                 const brivel::model::Split& split, const std::string* built) {
  std::map<std::string, std::string> expected;
  if (split.status == 0) {
    for (const auto& [path, text] : split.files) expected[path] = brivel::model::on_disk(text);
  }
  expected[brivel::model::host_of(request.menu_name)] = std::string(menu);
  if (built != nullptr) expected["NEW.MNU"] = brivel::model::on_disk(*built);
  const auto found = files_below(places.scratch);
  for (const auto& [path, bytes] : expected) {
    const auto there = found.find(path);
    require(there != found.end(), "missing file " + path);
    require(there->second == bytes, "content of " + path + ": " + escaped(there->second) +
                                        " but the model says " + escaped(bytes));
  }
  for (const auto& [path, bytes] : found) {
    require(expected.count(path) != 0, "an extra file " + path);
  }
  // Nothing may appear beside the scratch directory.
  require(std::distance(fs::directory_iterator(places.root), fs::directory_iterator()) == 1,
          "a file outside the scratch directory");
}

/// Counts of what the known shortfalls of the round trip cost, written at exit.
struct Counts {
  long long inputs = 0;
  long long round_trips = 0;
  long long dropped_lines = 0;
  long long emptied_lines = 0;
};
Counts counts;

void write_counts() {
  const char* path = std::getenv("ROUNDTRIP_FAULTS");
  if (path == nullptr) return;
  std::FILE* out = std::fopen(path, "a");
  if (out == nullptr) return;
  std::fprintf(out, "inputs %lld round_trips %lld dropped_lines %lld emptied_lines %lld\n",
               counts.inputs, counts.round_trips, counts.dropped_lines, counts.emptied_lines);
  std::fclose(out);
}

void count(const brivel::model::Split& split) {
  ++counts.inputs;
  counts.dropped_lines += split.faults.dropped_line;
  counts.emptied_lines += split.faults.emptied_line;
}

}  // namespace

namespace brivel {

// The ending of a run, for this harness: the ending rule's closing and flushing, then
// back to the harness instead of out of the process.
[[noreturn]] void end_process(Status status) {
  close_all_files();
  flush_output();
  throw RunEnded{status};
}

}  // namespace brivel

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  places.start = fs::current_path();
  places.error = ::dup(2);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(places.error)));
  places.null = ::open("/dev/null", O_RDWR);
  // Standard input is at its end: every question of the dialogue ends the run.
  ::dup2(places.null, 0);
  std::string base = (fs::temp_directory_path() / "roundtrip_fuzz.XXXXXX").string();
  require(::mkdtemp(base.data()) != nullptr, "cannot make a scratch directory");
  places.root = fs::path(base) / "root";
  places.scratch = places.root / "scratch";
  places.captured = fs::path(base) / "stderr";
  fs::create_directories(places.root);
  std::atexit(write_counts);
  return 0;
}

namespace {

/// The split of the menu file: its status and the files it leaves must be the model's.
/// True when it succeeded, so that the build can follow.
bool split_as_modelled(const brivel::model::SplitRequest& request, std::string_view menu,
                       const brivel::model::Split& split) {
  std::string errors;
  std::string directory = "OUT";
  const auto mode =
      request.main_menus ? brivel::GenerateMode::kMainMenus : brivel::GenerateMode::kSubmenus;
  const int include = request.include ? 1 : 0;
  const int generated = run_captured(
      [&] { return brivel::run_generate(request.menu_name, directory, true, mode, include); },
      errors);
  require(generated == split.status,
          "split status " + std::to_string(generated) + ", model " + std::to_string(split.status));
  check_ending(generated, errors);
  if (generated != 0) check_files(request, menu, split, nullptr);
  return generated == 0;
}

/// The build from the split's structure file: its status and the output menu file must be
/// the model's, and for -gs the round trip must be faithful where the commands allow it.
void build_as_modelled(const brivel::model::SplitRequest& request, std::string_view menu,
                       const brivel::model::Split& split) {
  const brivel::model::Build model = brivel::model::build_from(split);
  std::string errors;
  std::string menu_name = "NEW.MNU";
  std::string structure_name = split.structure_path;
  std::replace(structure_name.begin(), structure_name.end(), '/', '\\');
  const int built = run_captured(
      [&] { return brivel::run_build(structure_name, menu_name, "OUT", true, false); }, errors);
  if (!model.known) return;
  require(built == model.status,
          "build status " + std::to_string(built) + ", model " + std::to_string(model.status));
  check_files(request, menu, split, model.status == 0 ? &model.text : nullptr);
  ++counts.round_trips;
  // By the rules of the two commands the round trip of -gs is faithful, but for the tail
  // of a header that begins with NUL.
  if (request.main_menus || split.faults.emptied_line) return;
  require(
      model.status == 0 && model.text == split.faithful,
      "the model is not faithful: " + escaped(model.text) + " against " + escaped(split.faithful));
}

void round_trip(const std::uint8_t* data, std::size_t size) {
  const brivel::model::SplitRequest request = request_of(data[0]);
  const std::string_view menu(reinterpret_cast<const char*>(data) + 1, size - 1);
  const brivel::model::Split split = brivel::model::SplitModel(request, menu).run();
  count(split);
  prepare_scratch(request, menu);
  if (split_as_modelled(request, menu, split)) build_as_modelled(request, menu, split);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  round_trip(data, size);
  fs::current_path(places.start);
  return 0;
}
